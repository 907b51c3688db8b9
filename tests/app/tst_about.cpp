// The About box: caption, icon, the two texts from the version record, OK.
#include "app/CAboutDlg.h"
#include "app/VersionInfo.h"
#include "support/DialogScript.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// A text of the box as it shows it: "versionText" or "copyrightText".
QString TextOf(const QDialog& dialog, const char* name) {
  // A missing label gives a text that names it, so the comparison in the test fails with a
  // readable message instead of reading through a null pointer.
  auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
  return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and each makes its own dialog, so no result
// or visibility carries over from one to the next.
class TestAbout : public QObject {
  Q_OBJECT

 private slots:
  void showsTheVersionRecord() {
    CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("バージョン情報 Quillery"));
    QCOMPARE(TextOf(dialog, "versionText"), QStringLiteral("Quillery Version 1.0.4.0"));
    QCOMPARE(TextOf(dialog, "copyrightText"), QString::fromStdString(GetLegalCopyright()));
    // The comparison above would also hold if both texts were empty.
    QVERIFY(!GetLegalCopyright().empty());
    auto* icon = dialog.findChild<QLabel*>(QStringLiteral("icon"));
    QVERIFY(icon != nullptr);
    QVERIFY(!icon->pixmap().isNull());
    QVERIFY(!dialog.windowIcon().isNull());
  }

  void textsAreNotClipped() {
    CAboutDlg dialog;
    dialog.show();
    // The sizes are read only after the window is exposed, when the layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char* name : {"versionText", "copyrightText"}) {
      auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
      // The label must be at least as wide as its text set on one line in its own font.
      QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
      QVERIFY(label->height() >= label->fontMetrics().height());
    }
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
    QVERIFY(ok->width() >= ok->fontMetrics().horizontalAdvance(ok->text()));
  }

  void okIsTheDefaultAndCloses() {
    CAboutDlg dialog;
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The key goes to the dialog and not to the button: QDialog passes Return on to its default
    // button, so this covers the default setting as well as the click.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
  }

  void escapeCloses() {
    CAboutDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  void showAboutBoxRunsItModally() {
    QStringList asked;
    QWidget window;
    DialogScript dialogs(&window);
    // The script's step is queued before the box is opened, since the call below returns only when
    // the box is done. Its texts are gathered and compared afterwards: QCOMPARE leaves with a bare
    // return, which a lambda returning int cannot contain.
    dialogs.ThenAnswer([&asked](QDialog& dialog) {
      auto& about = dynamic_cast<CAboutDlg&>(dialog);
      asked << about.windowTitle() << TextOf(about, "versionText");
      return int(QDialog::Accepted);
    });
    ShowAboutBox(&window);
    QCOMPARE(dialogs.Runs(), 1);
    QCOMPARE(asked, (QStringList{"バージョン情報 Quillery", "Quillery Version 1.0.4.0"}));
  }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
