import java.util.Arrays;

/** A small application to start through the macOS launcher's app bundle. */
public class MavroTestDemo {
    public static void main(String[] args) {
        String bundle = System.getProperty("mavrotest.mac_app");
        System.out.println("MavroTest demo is running.");
        System.out.println("  started by:   " + (bundle == null ? "java directly" : bundle));
        System.out.println("  Java:         " + System.getProperty("java.vendor") + " "
                + System.getProperty("java.version") + " in " + System.getProperty("java.home"));
        System.out.println("  working dir:  " + System.getProperty("user.dir"));
        System.out.println("  arguments:    " + Arrays.toString(args));
        System.out.println("  max heap:     " + Runtime.getRuntime().maxMemory() / (1024 * 1024) + " MB");
        System.out.println("  thread:       " + Thread.currentThread().getName());
    }
}
