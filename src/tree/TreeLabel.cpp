#include "tree/TreeLabel.h"

#include <cstddef>

#include "fs/CodePage.h"

namespace {

int HexValue(QChar c) {
  ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

// The byte of a \xNN escape at i of a text, or -1; only bytes 80-FF are escaped.
int EscapedByte(const QString& text, qsizetype i) {
  if (i + 3 >= text.size() || text[i] != u'\\' || text[i + 1] != u'x') return -1;
  int hi = HexValue(text[i + 2]);
  int lo = HexValue(text[i + 3]);
  if (hi < 0 || lo < 0) return -1;
  int value = hi * 16 + lo;
  return value >= 0x80 ? value : -1;
}

}  // namespace

namespace TreeLabel {

QString Display(std::string_view raw) {
  bool valid = true;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t n = codepage::Utf8SequenceLength(raw, i);
    if (n == 0) {
      valid = false;
      break;
    }
    i += n;
  }
  if (valid) return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));

  static const char kHex[] = "0123456789ABCDEF";
  QString shown;
  std::size_t run = 0;  // start of the pending run of well-formed text
  auto flush = [&](std::size_t end) {
    if (end > run) shown += QString::fromUtf8(raw.data() + run, static_cast<qsizetype>(end - run));
  };
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t n = codepage::Utf8SequenceLength(raw, i);
    if (n == 1 && raw[i] == '\\') {
      flush(i);
      shown += QStringLiteral("\\\\");
      run = ++i;
    } else if (n == 0) {
      flush(i);
      unsigned char b = static_cast<unsigned char>(raw[i]);
      shown += QStringLiteral("\\x");
      shown += QLatin1Char(kHex[b >> 4]);
      shown += QLatin1Char(kHex[b & 15]);
      run = ++i;
    } else {
      i += n;
    }
  }
  flush(raw.size());
  return shown;
}

std::string Bytes(const QString& shown) {
  bool escaped = false;
  for (qsizetype i = 0; i < shown.size() && !escaped; ++i)
    escaped = EscapedByte(shown, i) >= 0;
  if (!escaped) return shown.toStdString();

  std::string bytes;
  QString run;
  auto flush = [&] {
    bytes += run.toStdString();
    run.clear();
  };
  for (qsizetype i = 0; i < shown.size();) {
    int b = EscapedByte(shown, i);
    if (b >= 0) {
      flush();
      bytes += static_cast<char>(b);
      i += 4;
    } else if (shown[i] == u'\\' && i + 1 < shown.size() && shown[i + 1] == u'\\') {
      flush();
      bytes += '\\';
      i += 2;
    } else {
      run += shown[i];
      ++i;
    }
  }
  flush();
  return bytes;
}

}  // namespace TreeLabel
