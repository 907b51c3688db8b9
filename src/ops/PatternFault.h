#pragma once
// What is wrong with a pattern the user typed, in Japanese and with where it
// lies: a pattern that cannot be read, or one that asks for what the search's
// engine does not do (back-references and the like), said as such.
#include <QString>

#include "search/Pattern.h"

namespace PatternFault {

// "正規表現が正しくありません: <why> (<where>)", or for what the engine does
// not take "この正規表現は使えません: <what> (<where>)"; where is "N 文字目"
// (counting characters from 1) or "パターンの末尾".
QString Describe(const search::PatternError& error);

}  // namespace PatternFault
