/*
 * Carries byte strings into QString and back by two separate routes, UTF-8 for text and Qt's file
 * name coding for paths.
 */
#include "platform/QtBytes.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace qtbytes {

QString FromUtf8(std::string_view text) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  // The length is passed explicitly, so zero bytes inside the text survive and no terminator is
  // needed.
  return decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

std::string ToUtf8(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), std::size_t(utf8.size()));
}

QString FromPath(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

std::string ToPath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace qtbytes
