#pragma once
// Where a window whose outer rectangle was stored goes on today's screens.
#include <QList>
#include <QRect>

namespace ScreenPlace {
// A stored outer rectangle that lies on no screen, moved onto the primary one.
QRect OnScreens(const QRect& stored, const QList<QRect>& screens, const QRect& primary);
// A rectangle larger than a screen's available area, made to fit into it;
// any other stays as it is.
QRect FitInto(const QRect& wanted, const QRect& available);
}  // namespace ScreenPlace
