#pragma once
// The note tree's image list: our own SVG pictures compiled into the program,
// drawn at whatever size the widget asks (crisp at any scale).
#include <QIcon>
#include <QList>

namespace TreeIcons {

// Index 0 closed folder, 1 open folder, 2 closed book, 3 open book.
QList<QIcon> ImageList();
// The same picture with a link mark (a small arrow at its lower left), for an
// entry that is a symbolic link.
QIcon WithLinkMark(const QIcon& base);

}  // namespace TreeIcons
