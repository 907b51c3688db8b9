/*
 * Packs and unpacks drag data laid out as process id, space, address of the origin object, space,
 * path: process 12 and address 4096 with "/n/a" give "12 4096 /n/a".
 */
#include "tree/TreeDrag.h"

#include <unistd.h>

#include <QByteArray>
#include <QMimeData>
#include <QObject>

namespace treedrag {
namespace {

constexpr char kFormat[] = "application/x-quillery-entry";

// What the data begins with: the process and the tree.
QByteArray Origin(const QObject& origin) {
  return QByteArray::number(static_cast<qint64>(::getpid())) + ' ' +
         QByteArray::number(reinterpret_cast<quintptr>(&origin)) + ' ';
}

}  // namespace

QMimeData* Data(const QObject& origin, const std::string& path) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kFormat), Origin(origin) + QByteArray::fromStdString(path));
  return data;
}

std::string PathOf(const QObject& origin, const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(QString::fromLatin1(kFormat))) return {};
  const QByteArray bytes = data->data(QString::fromLatin1(kFormat));
  const QByteArray mark = Origin(origin);
  // The mark ends in a space, so address 409 cannot match 4096. A mark with no path after it
  // counts as foreign data.
  if (!bytes.startsWith(mark) || bytes.size() == mark.size()) return {};
  return bytes.mid(mark.size()).toStdString();
}

}  // namespace treedrag
