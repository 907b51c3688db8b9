#pragma once
// A size in bytes as the program shows it: "12,345 バイト", grouped by
// thousands whatever the locale (Qt's own texts for sizes stay English).
#include <QString>
#include <QtGlobal>

QString ByteCountText(qint64 bytes);
