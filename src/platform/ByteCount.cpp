/*
 * Inserts commas from the right; the digit test keeps -123456 from becoming "-,123,456".
 */
#include "platform/ByteCount.h"

QString ByteCountText(qint64 bytes) {
  QString digits = QString::number(bytes);
  for (qsizetype i = digits.size() - 3; i > 0 && digits[i - 1].isDigit(); i -= 3)
    digits.insert(i, QLatin1Char(','));
  return digits + QStringLiteral(" バイト");
}
