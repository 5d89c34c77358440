// Test helper: an X11 system tray (the freedesktop.org system tray protocol) on the display of
// $DISPLAY. It owns the screen's _NET_SYSTEM_TRAY_S<n> selection and announces itself; with
// "embed" it embeds each icon that asks to dock (reparented into its window, XEMBED's embedded
// notice sent), with "ignore" it embeds none, as a tray that shows nothing. It prints one line for
// each request, "docked <window>" or "ignored <window>", after "ready <its own window>", and runs
// until it is killed.
//   x11_tray embed | ignore

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "embed") != 0 && std::strcmp(argv[1], "ignore") != 0)) return 2;
  const bool embed = std::strcmp(argv[1], "embed") == 0;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // an icon window that went meanwhile
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  const Window tray = XCreateSimpleWindow(d, root, 0, 0, 200, 32, 0, 0, 0);
  XMapWindow(d, tray);
  char name[64];
  std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen);
  const Atom selection = XInternAtom(d, name, False);
  const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom xembed = XInternAtom(d, "_XEMBED", False);
  XSetSelectionOwner(d, selection, tray, CurrentTime);
  if (XGetSelectionOwner(d, selection) != tray) return 1;

  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(selection);
  manager.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(d, root, False, StructureNotifyMask, &manager);
  XFlush(d);
  std::printf("ready %lu\n", tray);
  std::fflush(stdout);

  constexpr long kRequestDock = 0;
  constexpr long kEmbeddedNotify = 0;
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type != ClientMessage || ev.xclient.message_type != opcode || ev.xclient.data.l[1] != kRequestDock) continue;
    const Window icon = static_cast<Window>(ev.xclient.data.l[2]);
    if (embed) {
      XReparentWindow(d, icon, tray, 0, 0);
      XMapWindow(d, icon);
      XEvent notice{};
      notice.xclient.type = ClientMessage;
      notice.xclient.window = icon;
      notice.xclient.message_type = xembed;
      notice.xclient.format = 32;
      notice.xclient.data.l[0] = CurrentTime;
      notice.xclient.data.l[1] = kEmbeddedNotify;
      notice.xclient.data.l[3] = static_cast<long>(tray);
      XSendEvent(d, icon, False, NoEventMask, &notice);
      XFlush(d);
    }
    std::printf("%s %lu\n", embed ? "docked" : "ignored", icon);
    std::fflush(stdout);
  }
}
