#pragma once
// The one place where the program's byte strings meet Qt's QString. Two kinds
// of bytes cross: text (notes, messages, captions), always UTF-8 inside the
// program, and file names handed to or taken from Qt's own file functions
// (dialogs, URLs, titles), decoded and encoded as Qt does it for files
// (QFile::decodeName). The note tree does not go through here: its labels keep
// a name's undecodable bytes (TreeLabel.h).
#include <QString>
#include <string>
#include <string_view>

namespace qtbytes {

// UTF-8 text to QString. A U+FEFF at the start is a character of the text (a
// file's own byte-order mark is taken off when the file is decoded), so it is
// kept, not skipped.
QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);

QString FromPath(std::string_view path);
std::string ToPath(const QString& path);

}  // namespace qtbytes
