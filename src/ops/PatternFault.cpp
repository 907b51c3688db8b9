/*
 * Builds one Japanese line for the user out of a pattern error. Describe joins three parts: a lead
 * that depends on whether the engine lacks the feature or the pattern is malformed, the reason
 * that Reason looks up by code, and the place in the pattern. Neither function keeps any state.
 */
#include "ops/PatternFault.h"

namespace PatternFault {

namespace {

using Code = search::PatternError::Code;

QString Reason(Code code) {
  // There is no default case, so a compiler that checks switches over enums can point out a code
  // added without a text here.
  switch (code) {
    case Code::Internal: return QStringLiteral("内部エラーです");
    case Code::BadEscape: return QStringLiteral("\\ の後に使えない文字があります");
    case Code::BadCharClass: return QStringLiteral("不明な文字クラスです");
    case Code::BadCharRange: return QStringLiteral("文字クラスの範囲が正しくありません");
    case Code::MissingBracket: return QStringLiteral("文字クラスを閉じる ] がありません");
    case Code::MissingParen: return QStringLiteral("閉じかっこ ) がありません");
    case Code::UnexpectedParen: return QStringLiteral("対応する開きかっこのない ) があります");
    case Code::TrailingBackslash: return QStringLiteral("パターンが \\ で終わっています");
    case Code::RepeatArgument: return QStringLiteral("繰り返しの指定の前に繰り返せるものがありません");
    case Code::RepeatSize: return QStringLiteral("回数の指定 {} が正しくないか、1000 を超えています");
    case Code::RepeatOp: return QStringLiteral("繰り返しの指定が重なっています");
    case Code::BadPerlOp: return QStringLiteral("(? の後の書き方が正しくありません");
    case Code::BadUtf8: return QStringLiteral("パターンの文字が正しくありません");
    case Code::BadNamedCapture: return QStringLiteral("グループ名が正しくないか、二度使われています");
    case Code::TooLarge: return QStringLiteral("正規表現が大きすぎます");
    case Code::BackReference: return QStringLiteral("後方参照には対応していません");
    case Code::Lookaround: return QStringLiteral("先読みと後読みには対応していません");
    case Code::AtomicGroup: return QStringLiteral("アトミック グループ (?> には対応していません");
    case Code::Possessive: return QStringLiteral("強欲な繰り返し (*+ など) には対応していません");
    case Code::Recursion: return QStringLiteral("再帰とサブルーチン呼び出しには対応していません");
    case Code::Conditional: return QStringLiteral("条件分岐 (?( には対応していません");
    case Code::MatchReset: return QStringLiteral("\\K には対応していません");
    case Code::SingleByte: return QStringLiteral("\\C には対応していません");
    case Code::NegatedClassInNegatedClass:
      return QStringLiteral("[^ ] の中では \\W、\\S のような否定のクラスを使えません");
  }
  // Reached when the value matches none of the cases; the function must still return a text.
  return QStringLiteral("内部エラーです");
}

}  // namespace

QString Describe(const search::PatternError& error) {
  // npos stands for the end of the pattern. Other positions count from 0 and are shown from 1, so
  // position 4 reads "5 文字目".
  const QString where = error.position == std::string::npos
                            ? QStringLiteral("パターンの末尾")
                            : QStringLiteral("%1 文字目").arg(error.position + 1);
  // What the engine does not do is no mistake of the user's: it is said so.
  const QString lead = error.Unsupported() ? QStringLiteral("この正規表現は使えません")
                                           : QStringLiteral("正規表現が正しくありません");
  // One arg call fills the three places in a single pass, so a percent sign inside an inserted
  // text is not taken for a place marker.
  return QStringLiteral("%1: %2 (%3)").arg(lead, Reason(error.code), where);
}

}  // namespace PatternFault
