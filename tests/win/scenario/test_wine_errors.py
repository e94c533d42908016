"""Which failed runs the harness starts again: only those where Wine's loader
says it gave up before the program ran, with the texts Wine 8 printed here."""
import unittest

from wine_errors import start_failure

DLL_INIT = ('04b8:err:module:LdrInitializeThunk "ws2_32.dll" failed to initialize, aborting\n'
            '04b8:err:module:LdrInitializeThunk Initializing dlls for '
            'L"Z:\\\\tmp\\\\stress-_dm2u3xp\\\\service_launcher.exe" failed, status c0000142\n')
SHARED_DATA = ("err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: "
               "c0000018\n")
WINDOW = ("0670:err:winediag:nodrv_CreateWindow Application tried to create a window, but no "
          "driver could be loaded.\n")


class StartFailures(unittest.TestCase):
    def test_only_the_loaders_own_failures_count(self):
        cases = [
            (66, b"", DLL_INIT, '"ws2_32.dll" failed to initialize'),
            (66, b"", WINDOW + DLL_INIT, '"ws2_32.dll" failed to initialize'),
            (1, b"", SHARED_DATA, "failed to map the shared user data: c0000018"),
            # The program wrote something, so it ran.
            (66, b"1.0\r\n", DLL_INIT, None),
            (1, b"Missing x.conf.\r\n", SHARED_DATA, None),
            # Another exit code than the failure gives.
            (1, b"", DLL_INIT, None),
            (3, b"", SHARED_DATA, None),
            # A program's own exit code without Wine's word for it.
            (66, b"", "", None),
            (1, b"", WINDOW, None),
            # Only one of the loader's two lines.
            (66, b"", DLL_INIT.splitlines()[0] + "\n", None),
        ]
        for code, output, errors, failure in cases:
            with self.subTest(code=code, output=output, errors=errors):
                found = start_failure(code, output, errors)
                if failure is None:
                    self.assertIsNone(found)
                else:
                    self.assertIn(failure, found)


if __name__ == "__main__":
    unittest.main()
