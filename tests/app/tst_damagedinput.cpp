// The main window on notebooks holding what is not plain, tidy text: names
// that are not UTF-8, notes with NUL bytes, a note over the size limit, and a
// damaged settings file. The program starts, says what it cannot do, and
// nothing on disk is lost.
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <iterator>
#include <memory>

#include "app/CMainFrame.h"
#include "support/PromptScript.h"
#include "support/ScriptedSeams.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "note/NoteFile.h"
#include "tree/CQLTreeView.h"

namespace {

std::unique_ptr<CMainFrame> Start(const std::string& root, Seams* seams = nullptr) {
  return std::make_unique<CMainFrame>(root, "/", seams);
}

// An edit of the box's text at its end, as typing makes one.
void Append(CQLTextBox* box, const QString& text) {
  QTextCursor cursor = box->textCursor();
  cursor.movePosition(QTextCursor::End);
  box->setTextCursor(cursor);
  box->insertPlainText(text);
}

}  // namespace

class DamagedInputTest : public QObject {
  Q_OBJECT

 private slots:
  void namesThatAreNotUtf8AreShownLoadedAndSaved();
  void notesWithNulBytesKeepThem();
  void aNoteOverTheLimitIsRefusedAndKept();
  void damagedSettingsFile_data();
  void damagedSettingsFile();
};

void DamagedInputTest::namesThatAreNotUtf8AreShownLoadedAndSaved() {
  TempDir dir;
  // Latin-1 and half of a UTF-8 sequence: a name from another system.
  const std::string folder = dir.MakeDir("caf\xE9");
  const std::string note = dir.Write("caf\xE9/n\xE3\x81.txt", "old\r\n");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + note + "\n");
  ScriptedSeams prompts;
  auto frame = Start(dir.Path(), &prompts);
  // The note is found by its bytes, selected and shown.
  QCOMPARE(frame->treeView()->SelectedNode().FullPath(), note);
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(box->FilePath(), note);
  QCOMPARE(box->toPlainText(), QString("old\n"));
  Append(box, "new");
  frame->OverwriteSave();
  QCOMPARE(TempDir::Read(note), std::string("old\r\nnew"));
  // Saved under its own name: nothing else appeared in the folder.
  QCOMPARE(TempDir::Read(folder + "/n\xE3\x81.txt"), std::string("old\r\nnew"));
  const auto entries = std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator());
  QCOMPARE(int(entries), 1);
  QVERIFY(prompts.Asked().empty());
}

void DamagedInputTest::notesWithNulBytesKeepThem() {
  TempDir dir;
  const std::string bytes = std::string("a\0b\r\nc\0", 7);
  const std::string note = dir.Write("nul.txt", bytes);
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + note + "\n");
  ScriptedSeams prompts;
  auto frame = Start(dir.Path(), &prompts);
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(box->FilePath(), note);
  QVERIFY(!box->isReadOnly());
  Append(box, "d");
  frame->OverwriteSave();
  QCOMPARE(TempDir::Read(note), bytes + "d");
  QVERIFY(prompts.Asked().empty());
}

void DamagedInputTest::aNoteOverTheLimitIsRefusedAndKept() {
  TempDir dir;
  const std::string small = dir.Write("small.txt", "small\r\n");
  // One byte more than any note may have; sparse, so it costs no disk.
  const std::string big = dir.Write("big.txt", "");
  QCOMPARE(::truncate(big.c_str(), off_t(notefile::kMaxBytes + 1)), 0);
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + small + "\n");
  auto frame = Start(dir.Path());
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(box->FilePath(), small);
  Append(box, "edited");

  PromptScript prompts(frame.get());
  prompts.Answer(Prompt::IDYES).Answer(Prompt::IDOK);
  frame->treeView()->SelectNode(frame->treeView()->RootNode().FindByPath(big));

  // The save question for the edited note, then the refusal.
  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(prompts.Asked()[1].caption, std::string("ファイルを開けません"));
  QVERIFY2(prompts.Asked()[1].text.find("big.txt") != std::string::npos,
           prompts.Asked()[1].text.c_str());
  QCOMPARE(TempDir::Read(small), std::string("small\r\nedited"));
  // The box still holds the note it had; the big file is untouched.
  QCOMPARE(box->FilePath(), small);
  struct stat st {};
  QCOMPARE(::stat(big.c_str(), &st), 0);
  QCOMPARE(std::size_t(st.st_size), notefile::kMaxBytes + 1);
}

void DamagedInputTest::damagedSettingsFile_data() {
  QTest::addColumn<QByteArray>("settings");
  QTest::addColumn<QByteArray>("kept");  // what the file written back still holds
  QByteArray garbage;
  for (int i = 0; i < 4096; ++i) garbage.append(char((i * 131 + 7) % 256));
  QTest::newRow("binary garbage") << garbage << garbage.left(garbage.indexOf('\n'));
  QTest::newRow("very long line")
      << QByteArray("[Directory]\nSelected=" + QByteArray(1 << 20, 'x') + "\n[Link]\nShow=True\n")
      << QByteArray("[Link]\nShow=True");
  QTest::newRow("key before any section")
      << QByteArray("Show=True\nLeft=5\n[Link]\n") << QByteArray("Show=True\nLeft=5\n");
  QTest::newRow("no final line end") << QByteArray("[Link]\nShow=True") << QByteArray("[Link]");
  QTest::newRow("NUL bytes") << QByteArray("[Link]\0\nShow=True\n", 19) << QByteArray("[Link]");
}

// Whatever the file holds, the program starts on the notebook and closes; the
// notes are untouched, and the settings written back are readable again.
void DamagedInputTest::damagedSettingsFile() {
  QFETCH(QByteArray, settings);
  QFETCH(QByteArray, kept);
  TempDir dir;
  const std::string note = dir.Write("a.txt", "A\r\n");
  dir.Write("Quillery.qli", settings.toStdString());
  ScriptedSeams prompts;
  {
    auto frame = Start(dir.Path(), &prompts);
    QVERIFY(frame->treeView()->RootNode().IsValid());
    QVERIFY(frame->treeView()->SelectedNode().IsValid());
    QVERIFY(!frame->textBox1()->FilePath().empty());
    frame->close();
  }
  QVERIFY(prompts.Asked().empty());
  QCOMPARE(TempDir::Read(note), std::string("A\r\n"));
  // Started again on what the first run wrote: the same.
  const std::string written = TempDir::Read(dir / "Quillery.qli");
  QVERIFY(written != "<missing>");
  QVERIFY2(written.find("[Directory]") != std::string::npos, written.substr(0, 200).c_str());
  QVERIFY2(written.find(kept.toStdString()) != std::string::npos, written.substr(0, 200).c_str());
  {
    auto frame = Start(dir.Path(), &prompts);
    QVERIFY(frame->treeView()->SelectedNode().IsValid());
    frame->close();
  }
  QVERIFY(prompts.Asked().empty());
  QCOMPARE(TempDir::Read(note), std::string("A\r\n"));
}

QTEST_MAIN(DamagedInputTest)
#include "tst_damagedinput.moc"
