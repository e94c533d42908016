"""The Event Log: the message table read back from both programs, and the
event source that install registers and uninstall removes, read back from
Wine's registry. Which events the service writes with which strings is shown
by the unit test of the calls (Wine's event log keeps nothing to read)."""
import os
import re
import unittest

from pe_file import RT_MESSAGETABLE, PeFile, message_table
from wine_run import BIN, LauncherCase, run

SOURCE_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application"

# Each event's number, and the insertion strings its text takes.
EVENTS = {
    1: ("started", 2),
    2: ("stopped", 1),
    3: ("ended unexpectedly", 6),
    4: ("gave up", 4),
    5: ("could not provide its own Java", 2),
    78: ("", 1),
}


class MessageTable(unittest.TestCase):
    def test_both_programs_carry_every_event_text(self):
        for name in ("service_launcher.exe", "gui_launcher.exe"):
            with self.subTest(program=name):
                table = message_table(PeFile(os.path.join(BIN, name)).resource(RT_MESSAGETABLE, 1))
                self.assertEqual(sorted(EVENTS), sorted(table))
                for ident, (words, inserts) in EVENTS.items():
                    text, unicode = table[ident]
                    self.assertTrue(unicode, ident)
                    self.assertIn(words, text)
                    self.assertTrue(text.endswith("\n"), repr(text))
                    found = sorted({int(n) for n in re.findall(r"%(\d+)", text)})
                    self.assertEqual(list(range(1, inserts + 1)), found, text)
                # The FIPS refusal is its message, whole.
                self.assertEqual("%1", table[78][0].rstrip("\r\n"))


class EventSource(LauncherCase):
    service = "MvtEventSource"  # of this test alone: the tests share one Wine prefix

    def query(self):
        return run("reg", "query", SOURCE_KEY + "\\" + self.service)

    def test_install_registers_the_source_and_uninstall_removes_it(self):
        self.write_settings("service_name=%s\n" % self.service)
        self.addCleanup(self.launch, "uninstall")
        self.assertNotEqual(0, self.query().code)
        result = self.launch("install")
        self.assertEqual(0, result.code, result)
        values = self.query()
        self.assertEqual(0, values.code, values)
        self.assertRegex(values.output, r"EventMessageFile\s+REG_EXPAND_SZ\s+%s\r\n"
                         % re.escape(self.win("service_launcher.exe")))
        self.assertRegex(values.output, r"TypesSupported\s+REG_DWORD\s+0x7\r\n")

        result = self.launch("uninstall")
        self.assertEqual(0, result.code, result)
        self.assertNotEqual(0, self.query().code)
        # With the service gone, uninstall still leaves no source behind.
        self.assertEqual((0, ["%s is not installed." % self.service]),
                         (lambda r: (r.code, r.lines))(self.launch("uninstall")))

    def test_a_source_of_another_program_stays(self):
        self.service = "MvtOtherSource"
        key = SOURCE_KEY + "\\" + self.service
        added = run("reg", "add", key, "/v", "EventMessageFile", "/t", "REG_EXPAND_SZ", "/d",
                    "C:\\other\\program.exe", "/f")
        self.assertEqual(0, added.code, added)
        self.addCleanup(run, "reg", "delete", key, "/f")
        self.write_settings("service_name=%s\n" % self.service)
        self.assertEqual((0, ["%s is not installed." % self.service]),
                         (lambda r: (r.code, r.lines))(self.launch("uninstall")))
        self.assertIn("C:\\other\\program.exe", self.query().output)


if __name__ == "__main__":
    unittest.main()
