// What is said of a pattern the search cannot take: why, in Japanese, and
// where it lies, counted in characters; what the engine does not do is said
// as such, not as a mistake.
#include <QTest>

#include "ops/PatternFault.h"
#include "platform/QtBytes.h"

class PatternFaultTest : public QObject {
  Q_OBJECT

 private slots:
  void saysWhyAndWhereInJapanese_data();
  void saysWhyAndWhereInJapanese();
};

void PatternFaultTest::saysWhyAndWhereInJapanese_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QString>("said");
  const QString lead = QStringLiteral("正規表現が正しくありません: ");
  const QString refused = QStringLiteral("この正規表現は使えません: ");
  QTest::newRow("unclosed") << "(abc" << lead + "閉じかっこ ) がありません (パターンの末尾)";
  QTest::newRow("unopened") << "a)b" << lead + "対応する開きかっこのない ) があります (2 文字目)";
  QTest::newRow("nothing to repeat")
      << "*a" << lead + "繰り返しの指定の前に繰り返せるものがありません (1 文字目)";
  QTest::newRow("counts reversed")
      << "x{3,1}" << lead + "回数の指定 {} が正しくないか、1000 を超えています (2 文字目)";
  QTest::newRow("range reversed") << "[z-a]" << lead + "文字クラスの範囲が正しくありません (2 文字目)";
  QTest::newRow("class not closed") << "([" << lead + "文字クラスを閉じる ] がありません (パターンの末尾)";
  QTest::newRow("unknown class") << "\\p{Nothing}" << lead + "不明な文字クラスです (1 文字目)";
  // Characters as the user counts them: one beyond the basic plane is one.
  QTest::newRow("beyond the basic plane")
      << QString::fromUtf8("\xF0\xA0\x80\x8B)") << lead + "対応する開きかっこのない ) があります (2 文字目)";
  QTest::newRow("Japanese") << "灯台)" << lead + "対応する開きかっこのない ) があります (3 文字目)";
  QTest::newRow("back-reference") << "(灯台)\\1" << refused + "後方参照には対応していません (5 文字目)";
  QTest::newRow("lookahead") << "灯台(?=守)" << refused + "先読みと後読みには対応していません (3 文字目)";
  QTest::newRow("possessive") << "a++" << refused + "強欲な繰り返し (*+ など) には対応していません (2 文字目)";
}

void PatternFaultTest::saysWhyAndWhereInJapanese() {
  QFETCH(QString, pattern);
  QFETCH(QString, said);
  search::PatternError error;
  QVERIFY(!search::Pattern::Make(qtbytes::ToUtf8(pattern), true, &error));
  QCOMPARE(PatternFault::Describe(error), said);
}

QTEST_GUILESS_MAIN(PatternFaultTest)
#include "tst_patternfault.moc"
