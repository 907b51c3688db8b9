#pragma once
// What a drag from a tree carries: the dragged entry's path, marked with the
// process and the tree it comes from, so that only that tree takes the drop
// (another window or program cannot drop into it with a path of its own).
#include <string>

class QMimeData;
class QObject;

namespace treedrag {

// The data of a drag of the entry at path from origin (the caller owns it).
QMimeData* Data(const QObject& origin, const std::string& path);
// The path a drag from origin carries, or "" for any other data.
std::string PathOf(const QObject& origin, const QMimeData* data);

}  // namespace treedrag
