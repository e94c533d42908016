"""The service under Wine's service control manager: the commands with their
messages and exit codes, what the service reports, and how it ends."""
import os
import re
import time
import unittest

from java_bed import JavaCase, scm_tool
from wine_run import run


def starts_auto(name):
    """The second line of `status` for a service installed with the defaults."""
    return "%s starts auto and depends on no other service." % name


def status_of(name):
    """The fields that scm_tool prints for the service, as numbers."""
    line = scm_tool("query", name).output.strip()
    return {key: int(value) for key, value in re.findall(r"(\w+)=(\d+)", line)}


class ServiceCase(JavaCase):
    service = None  # one name per test class: the tests run in parallel

    def setUp(self):
        super().setUp()
        self.settings_lines = "service_name=%s\nstop_timeout_secs=20\n" % self.service
        self.write_java_settings()
        self.addCleanup(self.remove_service)

    def remove_service(self):
        if os.path.exists(self.settings_path()):
            self.launch("uninstall")

    def command(self, *words, timeout=120):
        return run(self.exe, *words, cwd=self.folder, timeout=timeout)

    def wait_stopped(self, timeout=90):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status = status_of(self.service)
            if status.get("state") == 1:
                return status
            time.sleep(0.5)
        self.fail("%s did not stop: %r" % (self.service, status))


class ServiceLifecycle(ServiceCase):
    service = "MvtLifecycle"

    def test_full_lifecycle(self):
        name = self.service
        exe = self.win("service_launcher.exe")
        self.java_does("out up\nwait_stdin\nout bye\nexit 0\n")

        result = self.command("install")
        self.assertEqual((0, ['%s installed: "%s"' % (name, exe)]), (result.code, result.lines))
        result = self.command("install")
        self.assertEqual((0, ['%s was already installed; updated it: "%s"' % (name, exe)]),
                         (result.code, result.lines))
        config = scm_tool("config", name).output
        self.assertIn('binary="%s"\r\n' % exe, config)
        self.assertIn("start=2\r\n", config)
        self.assertIn("preshutdown=600000\r\n", config)
        # With neither display_name nor description set, both are the name.
        self.assertIn("display=%s\r\n" % name, config)
        self.assertIn("description=%s\r\n" % name, config)
        # Wine's SCM cannot report failure actions (ERROR_INVALID_LEVEL), so the
        # recovery settings are set but not read back here.

        result = self.command("start")
        self.assertEqual(0, result.code, result)
        pid = int(re.fullmatch(r"%s started \(pid (\d+)\)\." % name, result.lines[0]).group(1))
        self.assertEqual((0, ["%s is running (pid %d)." % (name, pid), starts_auto(name)]),
                         (lambda r: (r.code, r.lines))(self.command("status")))
        self.assertEqual((0, ["%s is already running." % name]),
                         (lambda r: (r.code, r.lines))(self.command("start")))

        status = status_of(name)
        # STOP (0x1) and PRESHUTDOWN (0x100) while running.
        self.assertEqual((4, 0x101, 0), (status["state"], status["controls"], status["checkpoint"]))
        # PAUSE (2) and CONTINUE (3) are not accepted, so the SCM refuses them
        # itself (ERROR_INVALID_SERVICE_CONTROL); INTERROGATE (4) is answered.
        self.assertEqual("error 1052", scm_tool("control", name, "2").output.strip())
        self.assertEqual("error 1052", scm_tool("control", name, "3").output.strip())
        self.assertEqual("ok", scm_tool("control", name, "4").output.strip())

        result = self.command("stop")
        self.assertEqual((0, ["Stopping %s..." % name, "%s stopped." % name]),
                         (result.code, result.lines))
        self.assertEqual((0, 0), (status_of(name)["win32"], status_of(name)["specific"]))
        self.assertEqual((0, ["%s is not running." % name]),
                         (lambda r: (r.code, r.lines))(self.command("stop")))
        self.assertEqual((0, ["%s is stopped." % name, starts_auto(name)]),
                         (lambda r: (r.code, r.lines))(self.command("status")))
        log = self.launcher_lines()
        self.assertIn("Service %s starting (launcher 1.0, %s)" % (name, exe), log)
        self.assertIn("Java stopped, exit code 0", log)
        self.assertEqual("Service stopped", log[-1])

        result = self.command("restart")
        self.assertEqual(0, result.code, result)
        self.assertEqual("%s is not running." % name, result.lines[0])
        self.assertRegex(result.lines[1], r"^%s started \(pid \d+\)\.$" % name)

        result = self.command("uninstall")
        self.assertEqual((0, ["Stopping %s..." % name, "%s stopped." % name, "%s removed." % name]),
                         (result.code, result.lines))
        result = self.command("uninstall")
        self.assertEqual((0, ["%s is not installed." % name]), (result.code, result.lines))
        for word in ("start", "stop", "restart", "status"):
            with self.subTest(word=word):
                result = self.command(word)
                self.assertEqual((3, ["%s is not installed." % name]),
                                 (result.code, result.lines))


class ServiceStartFailures(ServiceCase):
    service = "MvtStartFailures"

    def test_java_that_cannot_start(self):
        self.write_java_settings("java=missing\\java.exe\n")
        self.assertEqual(0, self.command("install").code)
        result = self.command("start")
        self.assertEqual((1, ["%s did not start (stopped); see %s"
                              % (self.service, self.win("wrapper.log"))]),
                         (result.code, result.lines))
        status = status_of(self.service)
        self.assertEqual((1066, 1), (status["win32"], status["specific"]))
        self.assertEqual((0, ["%s is stopped (last Java exit code 1)." % self.service,
                              starts_auto(self.service)]),
                         (lambda r: (r.code, r.lines))(self.command("status")))
        self.assertTrue(any(line.startswith("Can't start Java: ")
                            for line in self.launcher_lines()))

    def test_status_without_a_service_name_is_not_installed_silently(self):
        self.write_settings("display_name=x\n")
        result = self.command("status")
        self.assertEqual((3, []), (result.code, result.lines))

    def test_missing_settings_file_stops_with_file_not_found(self):
        self.assertEqual(0, self.command("install").code)
        settings = self.settings_path()
        with open(settings, "rb") as f:
            kept = f.read()
        os.remove(settings)
        try:
            self.assertEqual("ok", scm_tool("start", self.service).output.strip())
            status = self.wait_stopped(30)
        finally:
            with open(settings, "wb") as f:
                f.write(kept)
        self.assertEqual(2, status["win32"])
        self.assertEqual("Missing %s; can't start" % self.win("service_launcher.conf"),
                         self.launcher_lines()[-1])

    def test_fips_failure_stops_cleanly(self):
        self.java_does("out FIPS mode can not start: no provider\nexit 78\n")
        self.assertEqual(0, self.command("install").code)
        self.command("start")
        status = self.wait_stopped(30)
        self.assertEqual((0, 0), (status["win32"], status["specific"]))
        lines = self.launcher_lines()
        self.assertTrue(any(line.endswith("then start the service again.") for line in lines),
                        lines)
        self.assertEqual("Service stopped", lines[-1])


class ServiceGivesUp(ServiceCase):
    service = "MvtGivesUp"

    def test_status_after_giving_up_shows_the_last_java_exit_code(self):
        self.java_does("exits 9,9,9,9,42\n")
        self.assertEqual(0, self.command("install").code)
        result = self.command("start")
        self.assertEqual(0, result.code, result)
        status = self.wait_stopped(120)
        self.assertEqual((1066, 42), (status["win32"], status["specific"]))
        self.assertEqual((0, ["%s is stopped (last Java exit code 42)." % self.service,
                              starts_auto(self.service)]),
                         (lambda r: (r.code, r.lines))(self.command("status")))
        self.assertEqual(5, self.java_runs())


if __name__ == "__main__":
    unittest.main()
