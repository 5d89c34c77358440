#!/usr/bin/env python3
"""A virtual X display that belongs to one test or one benchmark run, and to nothing else.

Every test, every benchmark run and every script starts its Xvfb through this module:

    from private_display import Display
    with Display(size="1400x900x24") as display:      # or display = Display(...); display.stop()
        env["DISPLAY"] = display.name                  # ":<number>"

    python3 tests/support/private_display.py run [--size WxHxD] [--log FILE] -- CMD ARGS...
        starts a display, runs CMD with DISPLAY set to it, stops the display and exits with CMD's
        exit code (128 + the signal's number when CMD was killed by one).

What makes the display its own:
- It listens on the abstract socket `@/tmp/.X11-unix/X<n>` alone (`-nolisten unix -nolisten
  tcp`): there is no socket file that another server could replace or delete. Every X client
  (libxcb, hence Xlib, GTK, WebKit, xprop, xwininfo, ImageMagick's import) tries that abstract
  name first. An abstract name belongs to one network namespace: a test in a namespace of its own
  (`unshare -n`) has its display to itself, and its clients are the processes inside it.
- It takes a number of its own: the server is started with an explicit number, so that it holds
  the lock file `/tmp/.X<n>-lock` (`-displayfd` makes none) and so that no two displays started
  here, in whatever namespaces, ever share a number. A number whose socket file exists, or whose
  lock is held by a live process, is passed over: it may be a real session, which its clients
  still reach through that file. A number that another server takes between that look and the
  start is passed over as well.
- It never resets (`-noreset`): the server keeps its state when its last client leaves.

The display is ready once the server started here answers an X connection set-up on it (the
socket's owner tells which server answered). The server ends with the process
that started it (the parent-death signal; start it from the thread that lives as long as the
display, the main thread in practice), so that a test killed by its time-out leaves no server
behind.
"""
import argparse
import ctypes
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

FIRST = 200  # away from the numbers of real sessions and of `xvfb-run -a` (99 and up)
COUNT = 1000
STARTS = 64  # servers started before giving up: each one that ends at once lost its number to another
SOCKET_DIR = "/tmp/.X11-unix"
_SETUP = b"l\0" + (11).to_bytes(2, "little") + bytes(8)  # protocol 11.0, no authorisation
_PR_SET_PDEATHSIG = 1
_prctl = ctypes.CDLL(None, use_errno=True).prctl


def _end_with_parent():
    _prctl(_PR_SET_PDEATHSIG, int(signal.SIGTERM), 0, 0, 0)


def _lock_held(number):
    try:
        with open(f"/tmp/.X{number}-lock") as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return os.path.lexists(f"/tmp/.X{number}-lock")  # present but unreadable: someone's
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False  # stale: the server clears it itself
    except PermissionError:
        pass
    return True


def _server(number, timeout=5.0):
    """The id of the process whose server at `number` accepts an X connection set-up on the abstract
    socket (the socket's owner, SO_PEERCRED), or None."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        try:
            s.connect(f"\0{SOCKET_DIR}/X{number}")
            s.sendall(_SETUP)
            if s.recv(1) != b"\x01":
                return None
            pid, _uid, _gid = struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))
            return pid
        except OSError:
            return None


def _taken(number):
    return (os.path.lexists(f"{SOCKET_DIR}/X{number}") or _lock_held(number)
            or _server(number, 1.0) is not None)


class Display:
    """Xvfb on a number and a socket of its own; see the module's text. `name` is ":<number>"."""

    def __init__(self, size="1400x900x24", log_path=None, env=None, timeout=30.0):
        self.size = size
        self.proc = None
        self.number = None
        self.name = None
        self._own_log = log_path is None
        if log_path is None:
            fd, log_path = tempfile.mkstemp(prefix="kv-xvfb-", suffix=".log")
            os.close(fd)
        self.log_path = log_path
        deadline = time.monotonic() + timeout
        starts = 0
        try:
            for number in range(FIRST, FIRST + COUNT):
                if time.monotonic() > deadline or starts == STARTS:
                    break
                if _taken(number):
                    continue
                starts += 1
                if self._start(number, env, deadline):
                    return
            raise RuntimeError(f"no virtual display could be started ({starts} servers started in "
                               f"{time.monotonic() - deadline + timeout:.0f} s); the last one's log: {self._log_tail()}")
        except BaseException:
            self.stop()
            raise

    def _start(self, number, env, deadline):
        """Starts Xvfb at `number`; True once it answers, False when it ended (the number was taken)."""
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", self.size, "-nolisten", "tcp", "-nolisten", "unix",
                 "-noreset"], stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env, start_new_session=True,
                preexec_fn=_end_with_parent)
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.proc = None
                return False
            owner = _server(number)
            if owner == self.proc.pid:
                self.number, self.name = number, f":{number}"
                return True
            if owner is not None:  # another server took the number first; ours ends without it
                self._end_server()
                return False
            time.sleep(0.05)
        raise RuntimeError(f"Xvfb :{number} did not answer within the time given; its log: {self._log_tail()}")

    def _log_tail(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()[-2000:].strip() or "(empty)"
        except OSError:
            return "(none)"

    def stop(self):
        self._end_server()
        if self._own_log:
            try:
                os.unlink(self.log_path)
            except OSError:
                pass
            self._own_log = False

    def _end_server(self):
        proc, self.proc = self.proc, None
        if proc is not None and proc.poll() is None:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    proc.wait(timeout=10)
                    break
                except subprocess.TimeoutExpired:
                    continue

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def run(command, size, log_path):
    """Runs `command` on a display of its own; returns its exit code."""
    with Display(size=size, log_path=log_path) as display:
        child = subprocess.Popen(command, env=dict(os.environ, DISPLAY=display.name))

        def forward(sig, _frame):
            try:
                child.send_signal(sig)
            except OSError:
                pass
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, forward)
        rc = child.wait()
    return rc if rc >= 0 else 128 - rc


def main(argv):
    parser = argparse.ArgumentParser(description="Runs a command on a virtual X display of its own.")
    sub = parser.add_subparsers(dest="action", required=True)
    p = sub.add_parser("run", help="start a display, run CMD with DISPLAY set, stop the display")
    p.add_argument("--size", default="1400x900x24", help="the screen, WIDTHxHEIGHTxDEPTH")
    p.add_argument("--log", help="keep the server's output in this file")
    p.add_argument("command", nargs=argparse.REMAINDER, help="-- CMD ARGS...")
    opts = parser.parse_args(argv)
    command = opts.command[1:] if opts.command[:1] == ["--"] else opts.command
    if not command:
        parser.error("no command given")
    return run(command, opts.size, opts.log)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
