#include "app/ScreenPlace.h"

#include <algorithm>

namespace ScreenPlace {

QRect OnScreens(const QRect& stored, const QList<QRect>& screens, const QRect& primary) {
  for (const QRect& screen : screens) {
    if (screen.intersects(stored)) return stored;
  }
  if (primary.isEmpty()) return stored;
  // Nowhere the user could reach it: onto the primary screen, keeping the size
  // where it fits.
  const QSize size(std::min(stored.width(), primary.width()),
                   std::min(stored.height(), primary.height()));
  return QRect(primary.topLeft(), size);
}

QRect FitInto(const QRect& wanted, const QRect& available) {
  if (available.isEmpty() ||
      (wanted.width() <= available.width() && wanted.height() <= available.height()))
    return wanted;
  // Larger than the screen (a stored size from a larger screen or a lower
  // scale): as large as the screen allows, wholly on it.
  QRect fitted(wanted.topLeft(), wanted.size().boundedTo(available.size()));
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
  return fitted;
}

}  // namespace ScreenPlace
