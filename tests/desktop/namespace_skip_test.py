#!/usr/bin/python3
"""Where unshare cannot make a desktop test's namespaces, as in a chroot, the test reports itself
skipped in one line that names what it needs. An unshare that fails as util-linux's does in a
chroot stands in for the real one.

  namespace_skip_test.py DESKTOP_TEST SCENARIO OPTIONS...
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

SKIP = 77
CHROOT_FAILURE = "unshare: cannot change root filesystem propagation: Invalid argument"

with tempfile.TemporaryDirectory() as folder:
    stand_in = Path(folder) / "unshare"
    stand_in.write_text(f"#!/bin/sh\necho '{CHROOT_FAILURE}' >&2\nexit 1\n")
    stand_in.chmod(0o755)
    done = subprocess.run([sys.executable, *sys.argv[1:]], capture_output=True, text=True,
                          timeout=60, env=dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}"))
lines = (done.stdout + done.stderr).splitlines()
if done.returncode != SKIP or len(lines) != 1 or not lines[0].startswith("SKIP: ") or \
        CHROOT_FAILURE not in lines[0]:
    sys.exit(f"exit {done.returncode}, not a one-line skip that names unshare's failure:\n"
             f"{done.stdout}{done.stderr}")
print(lines[0])
