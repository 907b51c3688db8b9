#pragma once
// What is wrong with a pattern the user typed, in Japanese and with where it
// lies. Qt hands on the regular-expression library's English message; the
// library's messages are matched here one by one.
#include <QString>

class QRegularExpression;

namespace PatternFault {

// For a pattern that is not valid: "正規表現が正しくありません: <why> (<where>)",
// where is "N 文字目" (counting characters from 1) or "パターンの末尾".
QString Describe(const QRegularExpression& expression);

// The library's English message in Japanese (one Qt's translation has turned
// into Japanese already stays as it is); a message not known here keeps its
// English words behind a Japanese lead.
QString Reason(const QString& english);

}  // namespace PatternFault
