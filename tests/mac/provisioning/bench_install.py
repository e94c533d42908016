#!/usr/bin/python3
"""Makes a signed archive of about 50 MB, serves it from the Adoptium double
on the loopback host and runs bench_install against it.

    python3 bench_install.py <bench_install program> [megabytes]
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "win"))
from adoptium_double import AdoptiumDouble  # noqa: E402
from archives import Signer, make_archive  # noqa: E402

program = sys.argv[1]
megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 50
work = tempfile.mkdtemp(prefix="bench_install_")
signer = Signer()
try:
    archive = make_archive(os.path.join(work, "jre.tar.gz"), payload=1)
    # Fill up to the size with incompressible bytes.
    size = os.path.getsize(archive)
    archive = make_archive(os.path.join(work, "jre.tar.gz"),
                           payload=max(1, megabytes * 1000000 - size))
    double = AdoptiumDouble().start()
    with open(archive, "rb") as f:
        double.add_file("jre.tar.gz", data=f.read())
    double.add_file("jre.tar.gz.sig", data=signer.sign(archive))
    double.set_package("jre.tar.gz")
    sys.exit(subprocess.run([program, double.api_base, os.path.join(work, "app")]).returncode)
finally:
    signer.cleanup()
    shutil.rmtree(work, ignore_errors=True)
