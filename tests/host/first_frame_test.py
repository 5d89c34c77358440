#!/usr/bin/env python3
"""From the moment the window maps until the page has painted, the window never shows a light
frame: the view and the window are painted in the interface's base colour from the start.

   first_frame_test.py PROGRAM      (under dbus-run-session; starts a display of its own)

The screen is read with XGetImage as fast as it goes from start-up until the page has painted
and a second more; every frame's mean brightness must stay dark (the interface is dark, a white
flash is bright everywhere).
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_display import Display  # noqa: E402

WIDTH, HEIGHT = 1280, 820


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="kv-first-frame-")
    children = []
    screen = None
    try:
        env = dict(os.environ, HOME=os.path.join(root, "home"), GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                   GTK_A11Y="none")
        for key, name in (("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache"),
                          ("XDG_CONFIG_HOME", "config")):
            env[key] = os.path.join(root, name)
            os.makedirs(env[key])
        env.pop("WAYLAND_DISPLAY", None)
        screen = Display(size=f"{WIDTH}x{HEIGHT}x24")
        env["DISPLAY"] = screen.name

        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(env["DISPLAY"].encode())
        if not display:
            raise SystemExit("FAIL: cannot open the test display")
        window = x11.XDefaultRootWindow(display)

        log = open(os.path.join(root, "program.log"), "wb")
        children.append(subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log))

        def frame():
            """Mean and maximum brightness (0..255) of every 8th pixel of every 8th row."""
            image = x11.XGetImage(display, window, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)  # ZPixmap
            img = image.contents
            raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            x11.XFree(img.data)
            x11.XFree(image)
            values = [max(raw[off], raw[off + 1], raw[off + 2])
                      for y in range(0, HEIGHT, 8) for off in range(y * img.bytes_per_line, y * img.bytes_per_line +
                                                                     WIDTH * 4, 32)]
            return sum(values) / len(values), max(values)

        frames, painted_at = 0, None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            mean, peak = frame()
            frames += 1
            if mean > 50:
                raise SystemExit(f"FAIL: frame {frames} is light (mean brightness {mean:.0f} of 255)")
            if painted_at is None and peak > 128:  # the page's texts show: it has painted
                painted_at = (frames, time.monotonic())
            if painted_at and time.monotonic() - painted_at[1] > 1:
                print(f"ok: {frames} frames, the page painted at frame {painted_at[0]}, none light")
                return 0
            if children[-1].poll() is not None:
                raise SystemExit(f"FAIL: the program ended with {children[-1].returncode}")
        raise SystemExit("FAIL: the page never painted")
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
        if screen is not None:
            screen.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
