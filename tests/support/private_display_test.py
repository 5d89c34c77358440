#!/usr/bin/env python3
"""A display of private_display.py keeps serving the program whatever other displays and other
processes do beside it.

   private_display_test.py PROGRAM UNSHARE_FLAGS   (UNSHARE_FLAGS: "-m -n", or "-r -m -n")

The test runs in a mount and a network namespace of its own, with an empty /tmp of its own
(a tmpfs; the sources and the build bound back in place where they lie under /tmp): whatever it
removes or replaces in /tmp/.X11-unix is only its own view, never a real session's socket.

Cases, each on a display of its own:
- a client connects; what happens beside it (the socket files removed from outside; another
  display started and ended in another network namespace); the client leaves; then the program
  starts and must answer its page's first call (its log line `bridge: <command> answered`, with
  TAMROK_VOSTREL_TEST_LOG_LEVEL=debug). A server that shared its socket file with the other one,
  or that reset after the file was gone, accepted that start's connection and never read it.
- sessions already on the machine (a socket file at :0 and at the first number the helper tries,
  a live lock at the next): the display takes none of those numbers, leaves those files as they
  were, and makes no socket file.
- the command-line form runs its command with DISPLAY set to a display that answers, and exits
  with the command's exit code.
Every wait is bounded; one that runs out is a failure that says what did not come.
"""
import ctypes
import ctypes.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402  (processes in their own group, bounded waits)
import private_display  # noqa: E402

BUS_CONF = os.path.join(HERE, "session-bus.conf")
HELPER = os.path.join(HERE, "private_display.py")
REPLY_WAIT_S = 90
INSIDE = "KV_PRIVATE_DISPLAY_TEST_INSIDE"

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def run_helper(*command, timeout=60):
    """The command-line form, in a network namespace of its own: (exit code, output)."""
    done = subprocess.run(["unshare", "-n", sys.executable, HELPER, "run", "--", *command], capture_output=True,
                          text=True, timeout=timeout)
    return done.returncode, done.stdout.strip() + done.stderr.strip()


def remove_socket_files(display):
    for name in os.listdir(private_display.SOCKET_DIR) if os.path.isdir(private_display.SOCKET_DIR) else ():
        os.unlink(os.path.join(private_display.SOCKET_DIR, name))
    return []


def other_display_beside(display):
    """Another display in another network namespace, started and ended; the faults it shows."""
    rc, name = run_helper("sh", "-c", 'echo "$DISPLAY"')
    if rc != 0 or not name.startswith(":"):
        raise AssertionError(f"the other display did not run its command: {rc} {name!r}")
    return [f"the other display took the same number {name}"] if name == display.name else []


def program_answers(display, root, name):
    """Starts the program on the display with fresh folders and a bus of its own, and waits for its
    page's first reply."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND_"))}
    home = os.path.join(root, "home")
    env.update(HOME=home, DISPLAY=display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1", GTK_A11Y="none",
               LANG="C.UTF-8", TAMROK_VOSTREL_TEST_LOG_LEVEL="debug")
    for key, folder in (("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache"),
                        ("XDG_CONFIG_HOME", "config")):
        env[key] = os.path.join(home, folder)
        os.makedirs(env[key], exist_ok=True)
    log = os.path.join(env["XDG_STATE_HOME"], "tamrok-vostrel", "tamrok-vostrel.log")
    program = harness.Process(name, ["dbus-run-session", f"--config-file={BUS_CONF}", "--", PROGRAM], root,
                              env=env, stdin=subprocess.DEVNULL)
    try:
        def answered():
            if program.proc.poll() is not None:
                raise AssertionError(f"the program ended with {program.proc.returncode}; see {program.log_path}")
            try:
                with open(log, errors="replace") as f:
                    return any("] bridge: " in line and " answered" in line for line in f)
            except FileNotFoundError:
                return False
        try:
            harness.poll(answered, f"the program's first bridge reply on display {display.name}",
                         timeout=REPLY_WAIT_S, step=0.2)
        except harness.WaitTimeout as e:
            raise AssertionError(f"{e}: it never answered its page (it waits in its first call to the display)")
    finally:
        program.stop()


def client_leaves_after(beside):
    def case(root):
        with private_display.Display() as display:
            client = _x11.XOpenDisplay(display.name.encode())
            if not client:
                raise AssertionError(f"a client could not open {display.name}")
            faults = beside(display)
            _x11.XCloseDisplay(client)
            program_answers(display, root, "program")
            if faults:
                raise AssertionError("; ".join(faults))
    return case


def listening_file(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    s.listen(4)
    return s


def sessions_already_there(root):
    os.makedirs(private_display.SOCKET_DIR, mode=0o1777, exist_ok=True)
    first = private_display.FIRST
    sessions = {n: listening_file(f"{private_display.SOCKET_DIR}/X{n}") for n in (0, first)}
    lock = f"/tmp/.X{first + 1}-lock"
    with open(lock, "w") as f:
        f.write(f"{os.getpid():10d}\n")
    try:
        before = {n: os.stat(s.getsockname()).st_ino for n, s in sessions.items()}
        with private_display.Display() as display:
            if display.number in (0, first, first + 1):
                raise AssertionError(f"the display took {display.name}, a number already in use")
            files = sorted(os.listdir(private_display.SOCKET_DIR))
            if files != sorted(f"X{n}" for n in sessions):
                raise AssertionError(f"socket files now: {files}")
        for n, s in sessions.items():
            path = s.getsockname()
            if not os.path.exists(path) or os.stat(path).st_ino != before[n]:
                raise AssertionError(f"the session's socket file {path} was replaced or removed")
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as c:
                c.connect(path)  # still the session's own listener
    finally:
        for path in [s.getsockname() for s in sessions.values()] + [lock]:
            if os.path.lexists(path):
                os.unlink(path)
        for s in sessions.values():
            s.close()


def command_line_form(root):
    rc, out = run_helper("sh", "-c", 'xdpyinfo >/dev/null && echo "on $DISPLAY" && exit 3')
    if rc != 3 or not out.startswith("on :"):
        raise AssertionError(f"the command's exit code {rc}, expected 3; output {out!r}")


CASES = {
    "the socket files removed from outside while a client is connected": client_leaves_after(remove_socket_files),
    "another display started and ended beside it": client_leaves_after(other_display_beside),
    "sessions already on the machine keep their numbers and files": sessions_already_there,
    "the command-line form": command_line_form,
}


def private_tmp(keep):
    """An empty /tmp of this mount namespace's own (a tmpfs), with the folders of `keep` that lie in
    the machine's /tmp (the sources, the build: a checkout may live there) bound back in place."""
    folders = sorted({os.path.realpath(k) for k in keep if os.path.realpath(k).startswith("/tmp/")})
    folders = [f for f in folders if not any(f.startswith(other + "/") for other in folders)]
    held = [os.open(f, os.O_PATH | os.O_DIRECTORY) for f in folders]  # reachable once /tmp is covered
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "kv-display-test-tmp", "/tmp"], check=True)
    for folder, fd in zip(folders, held):
        os.makedirs(folder)
        # Not canonicalized: the link names the folder as it was, and that path is now the tmpfs's.
        subprocess.run(["mount", "--no-canonicalize", "--bind", f"/proc/self/fd/{fd}", folder], check=True,
                       pass_fds=(fd,))
        os.close(fd)


def main():
    global PROGRAM
    PROGRAM, flags = sys.argv[1], sys.argv[2]
    if os.environ.get(INSIDE) != "1":
        os.environ[INSIDE] = "1"
        os.execvp("unshare", ["unshare", *flags.split(), "--propagation", "private", sys.executable,
                              os.path.abspath(__file__), PROGRAM, flags])
    private_tmp(keep=(os.path.join(HERE, "..", ".."), os.path.dirname(os.path.dirname(PROGRAM))))
    failed = 0
    for name, case in CASES.items():
        root = tempfile.mkdtemp(prefix="kv-display-")
        try:
            case(root)
            print(f"ok: {name}", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL: {name}", flush=True)
            traceback.print_exc()
            for log in sorted(os.listdir(root)):
                if log.endswith(".log"):
                    with open(os.path.join(root, log), errors="replace") as f:
                        print(f"----- {log} (end) -----\n{f.read()[-3000:]}")
        finally:
            shutil.rmtree(root, ignore_errors=True)
    print(f"{failed} of {len(CASES)} cases failed" if failed else f"all {len(CASES)} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
