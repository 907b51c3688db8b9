// What is said of a pattern that cannot be read: the library's reason in
// Japanese and where it lies, counted in characters.
#include <QRegularExpression>
#include <QTest>

#include "ops/PatternFault.h"

class PatternFaultTest : public QObject {
  Q_OBJECT

 private slots:
  void saysWhyAndWhereInJapanese_data();
  void saysWhyAndWhereInJapanese();
  void reasonsQtOrNobodyKnows();
};

void PatternFaultTest::saysWhyAndWhereInJapanese_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QString>("said");
  const QString lead = QStringLiteral("正規表現が正しくありません: ");
  QTest::newRow("unclosed") << "(abc" << lead + "閉じかっこ ) がありません (パターンの末尾)";
  QTest::newRow("unopened") << "a)b" << lead + "対応する開きかっこのない ) があります (2 文字目)";
  QTest::newRow("nothing to repeat")
      << "*a" << lead + "繰り返しの指定の前に繰り返せるものがありません (1 文字目)";
  QTest::newRow("counts reversed") << "x{3,1}" << lead + "回数の指定 {} で数の大小が逆です (6 文字目)";
  QTest::newRow("range reversed")
      << "[z-a]" << lead + "文字クラスの範囲の始まりと終わりが逆です (4 文字目)";
  // Characters as the user counts them: one beyond the basic plane is one.
  QTest::newRow("beyond the basic plane")
      << QString::fromUtf8("\xF0\xA0\x80\x8B)") << lead + "対応する開きかっこのない ) があります (2 文字目)";
  QTest::newRow("Japanese") << "灯台)" << lead + "対応する開きかっこのない ) があります (3 文字目)";
}

void PatternFaultTest::saysWhyAndWhereInJapanese() {
  QFETCH(QString, pattern);
  QFETCH(QString, said);
  const QRegularExpression expression(pattern);
  QVERIFY(!expression.isValid());
  QCOMPARE(PatternFault::Describe(expression), said);
}

void PatternFaultTest::reasonsQtOrNobodyKnows() {
  // Qt's own translation has said it already.
  QCOMPARE(PatternFault::Reason(QStringLiteral("パターンの終端に \\ があります")),
           QStringLiteral("パターンの終端に \\ があります"));
  // A reason of a later library keeps its words.
  QCOMPARE(PatternFault::Reason(QStringLiteral("something new went wrong")),
           QStringLiteral("書き方が正しくありません (something new went wrong)"));
  QCOMPARE(PatternFault::Reason(QStringLiteral("missing closing parenthesis")),
           QStringLiteral("閉じかっこ ) がありません"));
}

QTEST_GUILESS_MAIN(PatternFaultTest)
#include "tst_patternfault.moc"
