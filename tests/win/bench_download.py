"""Downloads one archive from the loopback Adoptium double with the
launcher's client (https_probe under Wine, file mode with SHA-256) and with
curl, several rounds each, and prints the times and their ratio; then times
the signature check's digest of the archive in memory (crypto_probe).

    LAUNCHER_TOOLS=build/windows/tools WINEPREFIX=build/windows/wineprefix \
        python3 tests/win/bench_download.py [megabytes] [rounds]

The Wine start-up of each probe run is measured separately (a GET that the
scheme rule refuses at once) and subtracted, so the figures compare the
transfers themselves.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "scenario"))
import adoptium_double  # noqa: E402
from provisioning_probes import run_probe, windows_path  # noqa: E402


def timed(action, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    megabytes = int(sys.argv[1]) if len(sys.argv) > 1 else 50
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    os.environ.setdefault("WINEDEBUG", "-all")
    folder = tempfile.mkdtemp(prefix="bench_download_")
    target = os.path.join(folder, "Java.download")
    archive = os.urandom(megabytes * 1000000)
    with adoptium_double.AdoptiumDouble() as double:
        double.add_file("archive.zip", data=archive)
        url = double.file_url("archive.zip")

        def launcher():
            answer = run_probe("https_probe", "get", url, "file", windows_path(target))
            assert answer["ok"] == "1", answer

        def wine_start():
            run_probe("https_probe", "get", "http://example.invalid/", "memory")

        def curl():
            subprocess.run(["curl", "-sS", "-o", target, url], check=True)

        launcher()  # warm the page cache and Wine's DLLs
        start_up = timed(wine_start, rounds)
        client = timed(launcher, rounds) - start_up
        curl_time = timed(curl, rounds)

        def digest():
            answer = run_probe("crypto_probe", "digest", 8, windows_path(target), "04ff0000000c")
            assert answer["ok"] == "1", answer

        digest_time = timed(digest, rounds) - start_up
    os.remove(target)
    os.rmdir(folder)
    print("archive: %d MB, median of %d rounds" % (megabytes, rounds))
    print("wine start-up of the probe: %.3f s" % start_up)
    print("launcher client (WinHTTP under Wine, with SHA-256): %.3f s, %.0f MB/s"
          % (client, megabytes / client))
    print("curl: %.3f s, %.0f MB/s" % (curl_time, megabytes / curl_time))
    print("ratio launcher / curl: %.2f" % (client / curl_time))
    print("signature digest (SHA-256 by CNG) of the archive, read from the file first: %.3f s"
          % digest_time)


if __name__ == "__main__":
    main()
