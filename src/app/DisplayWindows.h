#pragma once
// The program's other windows on this display, as the window system knows
// them. Nothing is asked of the other windows: one that is busy loading a
// large note, stopped, or still starting up and not listening yet is found as
// soon as it is on the screen.
#include <QList>
#include <QRect>

class QWidget;

namespace DisplayWindows {

struct Window {
  QRect outer;       // frame included, in Qt's pixels
  unsigned long id;  // the X server's number for it
};

// The main windows of this program (the same window class as own, no
// dialogs) shown on own's X display, own excluded; none off X11 (Wayland
// places windows itself).
QList<Window> Find(QWidget& own);
QList<QRect> Others(QWidget& own);

// Two windows that started at the same moment may each have looked before
// the other was on the screen. Once own is shown, and again a little later,
// it steps aside (SingleWindow::ClearOf) from a window with a lower number
// at its corner: of two, one always moves and the other stays. The start is
// not delayed.
void StepAsideWhenShown(QWidget& own, int step, int last);

}  // namespace DisplayWindows
