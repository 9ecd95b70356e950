// Drops files on an X window as a file manager does, by the XDND protocol: the
// Windows dialog's test drops a file on karvex.exe's dialog under Wine, which hands
// it to the program as WM_DROPFILES.
//
//   xdnd-drop WINDOW X Y FILE...   WINDOW: the X window id; X, Y: where on the screen
//
// Exits 0 once the window has accepted and finished the drop, 1 when it refused it
// or gave no answer in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Wine takes versions up to 5; 4 is what most file managers send.
constexpr long kXdndVersion = 4;
constexpr auto kPatience = std::chrono::seconds(20);

struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, copy, uriList;
};

Atoms FindAtoms(Display* display) {
  auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  return {atom("XdndAware"),     atom("XdndEnter"),      atom("XdndPosition"),
          atom("XdndStatus"),    atom("XdndDrop"),       atom("XdndFinished"),
          atom("XdndSelection"), atom("XdndActionCopy"), atom("text/uri-list")};
}

void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// The file list as text/uri-list: one file: URL a line, each byte outside the
// unreserved ones escaped.
std::string UriList(int count, char** files) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += "file://";
    for (const char* c = files[i]; *c != '\0'; ++c) {
      const auto byte = static_cast<unsigned char>(*c);
      if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
          (byte >= '0' && byte <= '9') || std::string("/-._~").find(*c) != std::string::npos) {
        list += *c;
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

// Hands the file list to whoever asks for the drag's selection.
void AnswerSelection(Display* display, const Atoms& atoms, const XSelectionRequestEvent& request,
                     const std::string& list) {
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  if (request.selection == atoms.selection && request.target == atoms.uriList) {
    const Atom property = request.property != None ? request.property : request.target;
    XChangeProperty(display, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
    reply.xselection.property = property;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd-drop WINDOW X Y FILE...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdnd-drop: cannot open the display\n");
    return 1;
  }
  const Atoms atoms = FindAtoms(display);
  const auto target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const long x = std::strtol(argv[2], nullptr, 10);
  const long y = std::strtol(argv[3], nullptr, 10);
  const std::string list = UriList(argc - 4, argv + 4);

  const Window source =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
  const auto source_id = static_cast<long>(source);
  Send(display, target, atoms.enter, source_id, kXdndVersion << 24,
       static_cast<long>(atoms.uriList), None, None);
  Send(display, target, atoms.position, source_id, 0, (x << 16) | y, CurrentTime,
       static_cast<long>(atoms.copy));

  bool dropped = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (XPending(display) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) {
      AnswerSelection(display, atoms, event.xselectionrequest, list);
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status &&
               !dropped) {
      if ((event.xclient.data.l[1] & 1) == 0) {
        std::fprintf(stderr, "xdnd-drop: the window refuses the drop\n");
        return 1;
      }
      Send(display, target, atoms.drop, source_id, 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
      XCloseDisplay(display);
      return 0;
    }
  }
  std::fprintf(stderr, "xdnd-drop: no answer from window 0x%lx\n",
               static_cast<unsigned long>(target));
  return 1;
}
