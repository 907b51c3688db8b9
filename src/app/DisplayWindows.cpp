/*
 * Asks the X server, over Qt's own xcb connection, for the visible main windows that share this
 * window's WM_CLASS, and gives their framed outlines in Qt pixels. Find does the asking, Others
 * keeps only the rectangles, and StepAsideWhenShown calls Find from timers and moves its window to
 * the corner SingleWindow::ClearOf returns. Each request waits for its reply at once, and a window
 * whose attributes or position do not come back, perhaps closed meanwhile, is left out. Without an
 * X11 connection the list is empty and nothing moves.
 */
#include "app/DisplayWindows.h"

#include "app/SingleWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What xcb hands over is the caller's to free.
struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  // The 1 asks for existing atoms only: a name nobody has registered gives XCB_ATOM_NONE, which
  // Property answers with an empty string.
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property's value as bytes (empty when the window has none).
std::string Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type, std::uint32_t longs = 64) {
  if (property == XCB_ATOM_NONE) return {};
  // The length is counted in units of 4 bytes, so the default of 64 reads at most 256 bytes and
  // cuts a longer value there.
  const Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, longs), nullptr));
  // A property of another type than the one asked for comes back with its real type but no bytes,
  // so it ends as an empty string too.
  if (!reply || reply->type == XCB_ATOM_NONE) return {};
  const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return std::string(data, data + (length > 0 ? length : 0));
}

// The windows the window manager manages (its client list), or, without
// one, the top-level windows themselves.
std::vector<xcb_window_t> Candidates(xcb_connection_t* c, xcb_window_t root) {
  std::vector<xcb_window_t> windows;
  const std::string list = Property(c, root, Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
  if (!list.empty()) {
    windows.resize(list.size() / sizeof(xcb_window_t));
    // Copied rather than cast, since the string's bytes need not be aligned for window ids. 12
    // bytes give 3 windows.
    std::memcpy(windows.data(), list.data(), windows.size() * sizeof(xcb_window_t));
    return windows;
  }
  const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return windows;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
  return windows;
}

}  // namespace

QList<DisplayWindows::Window> DisplayWindows::Find(QWidget& own) {
  QList<Window> found;
  const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return found;
  // The window's own class (Qt sets WM_CLASS when it makes the window).
  const auto self = static_cast<xcb_window_t>(own.winId());
  const std::string ownClass = Property(c, self, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  // A window without a class also reads as empty, so going on with an empty class would match all
  // such windows.
  if (ownClass.empty()) return found;
  const xcb_atom_t extentsAtom = Atom(c, "_NET_FRAME_EXTENTS");
  // X counts device pixels, the program's rectangles are Qt's.
  const qreal ratio = own.devicePixelRatioF() > 0 ? own.devicePixelRatioF() : 1.0;

  for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem > 0;
       xcb_screen_next(&screen)) {
    const xcb_window_t root = screen.data->root;
    for (const xcb_window_t window : Candidates(c, root)) {
      // WM_CLASS holds the instance name and the class name, each ended by a zero byte. The whole
      // value is compared, so both must match.
      if (window == self || Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING) != ownClass)
        continue;
      // Dialogs and message boxes belong to a main window: only those count.
      if (!Property(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).empty()) continue;
      const Reply<xcb_get_window_attributes_reply_t> attributes(
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
      if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      const Reply<xcb_get_geometry_reply_t> geometry(
          xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
      // The geometry's own x and y are relative to the parent, often the window manager's frame.
      // Translating the window's 0,0 to the root gives its place on the screen.
      const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
          c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
      if (!geometry || !at) continue;
      // The frame the window manager put around it: left, right, top, bottom.
      std::uint32_t frame[4] = {0, 0, 0, 0};
      const std::string extents = Property(c, window, extentsAtom, XCB_ATOM_CARDINAL, 4);
      // Four 32-bit values are expected. Otherwise the frame stays zero and the client area counts
      // as the whole window.
      if (extents.size() == sizeof frame) std::memcpy(frame, extents.data(), sizeof frame);
      // A client area at 100,130 of 800 x 600 with a frame of 4, 4, 30, 4 gives 96,100 and 808 x
      // 634; at a ratio of 2 that becomes 48,50 and 404 x 317.
      const QRect outer(int(at->dst_x) - int(frame[0]), int(at->dst_y) - int(frame[2]),
                        int(geometry->width + frame[0] + frame[1]),
                        int(geometry->height + frame[2] + frame[3]));
      found.append({QRect(qRound(outer.x() / ratio), qRound(outer.y() / ratio),
                          qRound(outer.width() / ratio), qRound(outer.height() / ratio)),
                    window});
    }
  }
  return found;
}

QList<QRect> DisplayWindows::Others(QWidget& own) {
  QList<QRect> rectangles;
  for (const Window& window : Find(own)) rectangles.append(window.outer);
  return rectangles;
}

void DisplayWindows::StepAsideWhenShown(QWidget& own, int step, int last) {
  QPointer<QWidget> window(&own);
  // With step 300 and last 1000 the checks run after 300, 600 and 900 ms. The step must be above
  // zero for the loop to end.
  for (int after = step; after <= last; after += step) {
    QTimer::singleShot(after, &own, [window] {
      if (!window || !window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
      const unsigned long self = static_cast<unsigned long>(window->winId());
      QList<QRect> lower;
      // The window with the lowest number gets an empty list here and stays where it is.
      for (const Window& other : Find(*window))
        if (other.id < self) lower.append(other.outer);
      const QScreen* screen = window->screen();
      if (lower.isEmpty() || screen == nullptr) return;
      const QPoint corner =
          SingleWindow::ClearOf(window->frameGeometry(), lower, screen->availableGeometry());
      if (corner != window->frameGeometry().topLeft()) window->move(corner);
    });
  }
}
