import java.lang.management.ManagementFactory;

// The application that the scenario tests start: it shows what it was given
// and ends with the code in PROBE_EXIT.
public class ProbeApp {
    public static void main(String[] args) {
        for (String option : ManagementFactory.getRuntimeMXBean().getInputArguments())
            System.out.println("opt:" + option);
        for (String arg : args)
            System.out.println("arg:" + arg);
        System.out.println("prop:" + System.getProperty("mavrotest.mac_app"));
        System.out.println("own:" + System.getProperty("mavrotest.own_java_folder"));
        System.out.println("dir:" + System.getProperty("user.dir"));
        System.out.println("java:" + System.getProperty("java.home"));
        System.out.flush();
        String code = System.getenv("PROBE_EXIT");
        System.exit(code == null ? 0 : Integer.parseInt(code));
    }
}
