#!/usr/bin/env python3
"""The program's tray where it is not the usual desktop, on a virtual display and a D-Bus session,
with Debian's status-notifier-watcher (and gtk-sni-tray-standalone as the host that draws).

   tray_cases_test.py no-host      PROGRAM CLOSE_WINDOW
       A watcher with no host registered draws nothing: the program's icons register with it, yet
       closing the window ends the program with exit code 0, as it does with no tray at all.
   tray_cases_test.py x11-tray     PROGRAM CLOSE_WINDOW X11_TRAY
       No watcher: the icons fall back to the X11 system tray. Where the tray embeds them, closing
       the window hides it; where a tray owns the selection but embeds nothing, closing ends the
       program with 0.
   tray_cases_test.py icon-folders PROGRAM
       The icons' image files go to the first folder where they can be written: the runtime
       folder, the cache folder, then a private folder of the run's own in the temporary folder
       (removed at the end); a folder passed over is told in a warning. With runtime and cache
       folders that cannot be written (a regular file in their place) the program starts and
       shows both icons, and "Quit" ends it with 0; only where no folder at all can be written
       does it stop at start with exit code 101 and "cannot write the tray icon".
"""
import glob
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

from tray_test import (WATCHER, check_icon_images, choose, end, prop, registered_icons, sandbox_env, start_tray,
                       wait_for)


def start(program, env, home):
    with open(f"{home}/program.err", "w") as err:
        return subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=err)


def wait_mapped(app):
    wait_for("the window to be mapped", lambda: main_window_state() == "IsViewable" or app.poll() is not None, 120)
    assert app.poll() is None, f"the program ended before its window was mapped ({app.returncode})"


def log_lines(home):
    path = f"{home}/state/tamrok-vostrel/tamrok-vostrel.log"
    if not os.path.exists(path):
        return []
    with open(path, errors="replace") as f:
        return f.read().splitlines()


def no_host(program, close_window, home):
    env = sandbox_env(home)
    assert prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "IsStatusNotifierHostRegistered") is False
    app = start(program, env, home)
    try:
        wait_mapped(app)
        registered_icons()  # the indicators are connected to the watcher
        assert subprocess.run([close_window, "Tamrok Vostrel"]).returncode == 0
        try:
            code = app.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"closing the window left the program running (window: {main_window_state()!r})")
        assert code == 0, code
        print("ok: a watcher without a host: closing the window ends the program with 0")
    finally:
        end([app])


def x11_tray(program, close_window, tray_program, home):
    for mode, hides in (("embed", True), ("ignore", False)):
        env = sandbox_env(tempfile.mkdtemp(prefix=f"{mode}-", dir=home))
        tray = subprocess.Popen([tray_program, mode], stdout=subprocess.PIPE, text=True)
        app = None
        try:
            ready, tray_window = tray.stdout.readline().split()
            assert ready == "ready", ready
            app = start(program, env, env["HOME"])
            wait_mapped(app)
            # Both icons have asked to dock; with "embed", both are in the tray's window (an icon
            # may ask again with a new window while it is being set up; the tray reparents a
            # window before it says so, so the program knows of its embedding before the close).
            asked = [tray.stdout.readline().split()[0] for _ in range(2)]
            assert asked == [{"embed": "docked", "ignore": "ignored"}[mode]] * 2, (mode, asked)
            if hides:
                wait_for("two icons in the tray", lambda: viewable_children(tray_window), 30, until=lambda n: n == 2)
            assert subprocess.run([close_window, "Tamrok Vostrel"]).returncode == 0
            if hides:
                wait_for("the window to hide", lambda: main_window_state() == "IsUnMapped" or app.poll() is not None, 60)
                assert app.poll() is None, f"closing the window ended the program though the X11 tray shows the icon"
            else:
                try:
                    code = app.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    raise AssertionError("closing the window left the program running with no icon shown")
                assert code == 0, code
            print(f"ok: an X11 tray that does {'' if hides else 'not '}embed the icons: closing "
                  f"{'hides the window' if hides else 'ends the program with 0'}")
        finally:
            end([app, tray])


def viewable_children(window):
    """How many of the window's children are viewable."""
    tree = subprocess.run(["xwininfo", "-children", "-id", window], capture_output=True, text=True).stdout
    ids = re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M)
    states = [subprocess.run(["xwininfo", "-id", i], capture_output=True, text=True).stdout for i in ids]
    return sum("Map State: IsViewable" in state for state in states)


def main_window_state():
    """The map state of the program's window (1280 x 820), not of its X11 tray icons, whose
    windows have the icons' titles."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"Tamrok Vostrel": (' in line and "1280x820" in line:
            info = subprocess.run(["xwininfo", "-id", line.split()[0]], capture_output=True, text=True).stdout
            return next((l.split(":", 1)[1].strip() for l in info.splitlines() if "Map State:" in l), "")
    return ""


def a_file(path):
    with open(path, "w"):
        pass
    return path


def icon_folders(program, home):
    # case | runtime folder (None: unset) | cache folder | the icons' folder expected ("temporary":
    # one of the run's own in TMPDIR) | warnings naming "Not a directory"
    cases = [
        ("the cache folder is a file", "dir", "file", "runtime", 0),
        ("no runtime folder", None, "dir", "cache", 0),
        ("no runtime folder, the cache folder is a file", None, "file", "temporary", 2),
        ("the runtime and cache folders are files", "file", "file", "temporary", 2),
    ]
    for name, runtime, cache, expected, warnings in cases:
        case_home = tempfile.mkdtemp(prefix="case-", dir=home)
        env = sandbox_env(case_home)
        tmp = f"{case_home}/tmp"
        os.makedirs(tmp)
        env["TMPDIR"] = tmp
        if runtime is None:
            del env["XDG_RUNTIME_DIR"]
        elif runtime == "file":
            os.rmdir(env["XDG_RUNTIME_DIR"])
            a_file(env["XDG_RUNTIME_DIR"])
        if cache == "file":
            a_file(env["XDG_CACHE_HOME"])
        app = start(program, env, case_home)
        try:
            wait_mapped(app)
            icons = registered_icons()
            check_icon_images(icons)
            folders = {props["IconThemePath"] for _service, _path, props in icons.values()}
            assert len(folders) == 1, (name, folders)
            folder = folders.pop()
            if expected == "temporary":
                assert os.path.dirname(folder) == tmp and os.path.basename(folder).startswith("tamrok-vostrel-icons-"), \
                    (name, folder)
            else:
                base = env["XDG_RUNTIME_DIR"] if expected == "runtime" else env["XDG_CACHE_HOME"]
                assert folder == f"{base}/tamrok-vostrel/icons", (name, folder)
            assert stat.S_IMODE(os.stat(folder).st_mode) == 0o700, (name, oct(os.stat(folder).st_mode))
            choose(icons, "Quit")
            assert app.wait(timeout=60) == 0, (name, app.returncode)
            got = [line for line in log_lines(case_home) if "[WARN]" in line and "tray: " in line]
            assert len(got) == warnings and all("Not a directory" in line and folder in line for line in got), \
                (name, got)
            # The run's own folder goes with the program.
            assert glob.glob(f"{tmp}/tamrok-vostrel-icons-*") == [], (name, os.listdir(tmp))
            print(f"ok: {name}: icons shown from {expected} folder, Quit -> 0")
        except BaseException:
            with open(f"{case_home}/program.err", errors="replace") as f:
                print(f"--- {name}: program.err\n" + "".join(f.readlines()[-40:]), file=sys.stderr)
            raise
        finally:
            end([app])
        wait_for("the icons to go", lambda: prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredSNIEntries"),
                 60, until=lambda v: len(v) == 0)

    # Nowhere to write: the manifest's icon, the first made, cannot be made.
    case_home = tempfile.mkdtemp(prefix="case-", dir=home)
    env = sandbox_env(case_home)
    os.rmdir(env["XDG_RUNTIME_DIR"])
    for variable in ("XDG_RUNTIME_DIR", "XDG_CACHE_HOME"):
        a_file(env[variable])
    env["TMPDIR"] = a_file(f"{case_home}/tmp")
    run = subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)
    last = [line for line in run.stderr.splitlines() if line][-1:]
    assert run.returncode == 101, (run.returncode, run.stderr)
    assert last and last[0].startswith("running the application failed: cannot write the tray icon: "), last
    assert last[0].count("Not a directory") == 3, last
    print("ok: no folder can be written -> 101, " + last[0])


def main():
    mode, program = sys.argv[1:3]
    home = tempfile.mkdtemp(prefix="kv-tray-cases-")
    helpers = []
    try:
        if mode == "no-host":
            start_tray(helpers, host=False)
            no_host(program, sys.argv[3], home)
        elif mode == "x11-tray":
            x11_tray(program, sys.argv[3], sys.argv[4], home)
        elif mode == "icon-folders":
            start_tray(helpers)
            icon_folders(program, home)
        else:
            raise SystemExit(f"unknown mode {mode}")
    finally:
        end(helpers)
        shutil.rmtree(home, ignore_errors=True)

if __name__ == "__main__":
    main()
