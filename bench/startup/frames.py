"""Frames drawn in a window, counted from outside through the X DAMAGE extension.

Every frame that reaches the window (for a web view: each frame the compositor hands to GTK, which
draws it into its X window) damages the window; the drawing requests of one frame come within a
few milliseconds of each other, frames at least a display refresh apart. `FrameCounter` watches
the windows of one process (by _NET_WM_PID) and counts bursts of damage.
"""
import ctypes
import ctypes.util
import select
import threading
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

_Window = ctypes.c_ulong
_Atom = ctypes.c_ulong
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = _Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = _Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window), ctypes.POINTER(_Window),
                            ctypes.POINTER(ctypes.POINTER(_Window)), ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, _Window, _Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                    _Atom, ctypes.POINTER(_Atom), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_xdamage.XDamageCreate.restype = ctypes.c_ulong
_xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int]
_xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]



class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", _Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_WindowAttributes)]
_INPUT_OUTPUT, _IS_VIEWABLE = 1, 2
_REPORT_NON_EMPTY = 3
_BURST_GAP = 0.004  # seconds: damage closer than this to the previous one belongs to the same frame


def _windows_of(dpy, root, pid):
    wm_pid = _x11.XInternAtom(dpy, b"_NET_WM_PID", 0)
    found, todo = [], [root]
    while todo:
        w = todo.pop()
        actual, fmt, n, after, data = _Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if _x11.XGetWindowProperty(dpy, w, wm_pid, 0, 1, 0, 0, ctypes.byref(actual), ctypes.byref(fmt),
                                   ctypes.byref(n), ctypes.byref(after), ctypes.byref(data)) == 0 and data.value:
            attrs = _WindowAttributes()
            if (n.value == 1 and ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] == pid
                    and _x11.XGetWindowAttributes(dpy, w, ctypes.byref(attrs))
                    and attrs.class_ == _INPUT_OUTPUT and attrs.map_state == _IS_VIEWABLE):
                found.append(w)
            _x11.XFree(data)
        r, p, children, count = _Window(), _Window(), ctypes.POINTER(_Window)(), ctypes.c_uint()
        if _x11.XQueryTree(dpy, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(count)):
            todo.extend(children[i] for i in range(count.value))
            if children:
                _x11.XFree(children)
    return found


class FrameCounter:
    """Counts the frames drawn into the windows of process `pid` on `display` from start() to stop()."""

    def __init__(self, display, pid):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not _xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.notify = event_base.value  # XDamageNotify is the first event of the extension
        windows = _windows_of(self.dpy, _x11.XDefaultRootWindow(self.dpy), pid)
        if not windows:
            raise RuntimeError(f"no window of process {pid}")
        self.damages = [_xdamage.XDamageCreate(self.dpy, w, _REPORT_NON_EMPTY) for w in windows]
        _x11.XFlush(self.dpy)
        self.frames = []  # monotonic time of each frame's first damage
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def _watch(self):
        fd = _x11.XConnectionNumber(self.dpy)
        event = ctypes.create_string_buffer(192)  # an XEvent
        last = None
        while not self._stop.is_set():
            if not _x11.XPending(self.dpy):
                select.select([fd], [], [], 0.05)
                continue
            _x11.XNextEvent(self.dpy, event)
            if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] != self.notify:
                continue
            now = time.monotonic()
            for d in self.damages:
                _xdamage.XDamageSubtract(self.dpy, d, 0, 0)
            if last is None or now - last > _BURST_GAP:
                self.frames.append(now)
            last = now

    def start(self):
        self.started = time.monotonic()
        self._thread.start()
        return self

    def stop(self):
        """Stops counting; returns the frame times, in seconds from start()."""
        self._stop.set()
        self._thread.join()
        _x11.XCloseDisplay(self.dpy)
        return [t - self.started for t in self.frames]
