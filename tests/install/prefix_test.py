#!/usr/bin/python3
"""The desktop entry of `cmake --install` starts the program wherever it was installed: its Exec
is the program's absolute path under the install's prefix (quoted where the path needs it), never
a path under the DESTDIR the files were staged in. Where the program is installed at that path,
GLib, with which the desktop's menu reads entries, loads the entry and finds the program with a
PATH that does not hold it.
  prefix_test.py CMAKE BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PROGRAM = "bin/tamrok-vostrel"
ENTRY = "share/applications/tamrok-vostrel.desktop"


def check(cmake, build, tmp, prefix, destdir, installed):
    """Installs with --prefix PREFIX (and DESTDIR) from the folder TMP; the program's prefix is then
    INSTALLED. Returns what is wrong, or None."""
    env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
    if destdir:
        env["DESTDIR"] = destdir
    run = subprocess.run([cmake, "--install", build, "--prefix", prefix], cwd=tmp, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        return f"the install failed:\n{run.stdout}"
    root = (destdir or "") + installed
    entry = os.path.join(root, ENTRY)
    if not os.path.isfile(entry):
        return f"no desktop entry at {entry}"
    validate = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    if validate.returncode != 0 or validate.stdout:
        return f"desktop-file-validate: {validate.stdout}"
    keys = GLib.KeyFile()
    keys.load_from_file(entry, GLib.KeyFileFlags.NONE)
    exec_line = keys.get_string("Desktop Entry", "Exec")
    program = os.path.join(installed, PROGRAM)
    if GLib.shell_parse_argv(exec_line)[1] != [program]:
        return f"Exec {exec_line!r} does not name {program!r}"
    if not os.access(os.path.join(root, PROGRAM), os.X_OK):
        return f"no program at {os.path.join(root, PROGRAM)}"
    if not destdir:
        os.environ["PATH"] = "/usr/bin:/bin"
        try:
            Gio.DesktopAppInfo.new_from_filename(entry)
        except TypeError:  # no info: GLib does not find the program that Exec names
            return f"GLib does not take the entry with Exec {exec_line!r}"
    return None


def main():
    cmake, build = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory(prefix="kv-prefix-") as tmp:
        spaced = os.path.join(tmp, "my programs")
        # (case, --prefix, DESTDIR, the prefix that the entry names)
        cases = [
            ("a prefix with a space", spaced, None, spaced),
            ("a relative prefix", "relative", None, os.path.join(tmp, "relative")),
            ("a staged install", "/opt/tamrok-vostrel", os.path.join(tmp, "stage"), "/opt/tamrok-vostrel"),
        ]
        for case, prefix, destdir, installed in cases:
            wrong = check(cmake, build, tmp, prefix, destdir, installed)
            if wrong:
                failures.append(f"{case}: {wrong}")
            else:
                print(f"ok: {case}")
            shutil.rmtree(destdir or installed)
    for f in failures:
        print(f"FAIL: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
