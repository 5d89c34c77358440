// Test helper: asks the top-level X11 window with the given title to close, as a window manager
// does (WM_DELETE_WINDOW). Windows embedded in another program's (XEmbed plugs, as the icons in an
// X11 system tray) are passed over. Exit code 0 when the window was found and asked, 1 otherwise.
//   close_window "Tamrok Vostrel"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

bool embedded(Display* d, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom info = XInternAtom(d, "_XEMBED_INFO", False);
  const bool found = XGetWindowProperty(d, w, info, 0, 2, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
                         Success &&
                     type != None;
  if (data != nullptr) XFree(data);
  return found;
}

Window find(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) {
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same && !embedded(d, w)) return w;
  }
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root_return, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = find(d, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window that went during the search
  const Window w = find(d, DefaultRootWindow(d), argv[1]);
  if (w == 0) {
    std::fprintf(stderr, "no window titled %s\n", argv[1]);
    return 1;
  }
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
  XCloseDisplay(d);
  return 0;
}
