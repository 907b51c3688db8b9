// The main window never loses a word and never writes outside its notebook:
// failed saves keep the text (switching, closing, the system ending the
// program), notes whose file or folder went are kept, one file is one text in
// both boxes, a rename follows only the same note, the settings file is never
// written through a link, special files never hang the program, a transfer
// that cannot insert cuts nothing, and a Yes/No question has no third answer.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/CMainFrame.h"
#include "fs/FileOps.h"
#include "platform/ModalDialog.h"
#include "prompts/CommandIds.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "support/NoteBarParts.h"
#include "support/TreeParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/NoteActions.h"
#include "tree/CQLTreeView.h"

namespace {

namespace fs = std::filesystem;

// Selects the node of path as a click in the tree would; a node not shown yet
// is read from disk first, with the folders on the way.
void Select(CMainFrame& frame, const std::string& path) {
  TreeNode node = frame.treeView()->RootNode().FindByPath(path);
  if (!node.IsValid()) node = frame.treeView()->RootNode().SyncWithDisk(path, true, false);
  QVERIFY2(node.IsValid(), path.c_str());
  frame.treeView()->SelectNode(node);
}

std::string Selected(CMainFrame& frame) { return frame.treeView()->SelectedNode().FullPath(); }

void Replace(CQLTextBox* box, const QString& text) {
  box->selectAll();
  box->insertPlainText(text);
}

QString Shown(CQLTextBox* box) { return box->toPlainText(); }

// The save-as dialog answered with a path.
ScriptedSeams::Step SaveAs(const std::string& path) {
  return [path](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return int(QDialog::Rejected);
    files->selectFile(QString::fromStdString(path));
    return int(QDialog::Accepted);
  };
}

// The recovery folder of this test run, away from the user's own.
class RecoveryFolder {
 public:
  RecoveryFolder() : old_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path()));
  }
  ~RecoveryFolder() { qputenv("XDG_DATA_HOME", old_); }
  std::string Path() const { return data_ / "quillery/recovered"; }

 private:
  TempDir data_;
  QByteArray old_;
};

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.') names.push_back(e.path().string());
  return names;
}

}  // namespace

class DataSafetyTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void aFailedSaveNeverDropsTheText();
  void endingWithoutQuestionsKeepsWhatItCannotSave();
  void aNoteWhoseFolderWentIsNeverDropped();
  void oneFileIsOneTextInBothBoxes();
  void aRenameFollowsOnlyTheSameNote_data();
  void aRenameFollowsOnlyTheSameNote();
  void theSettingsFileIsNeverWrittenThroughALink();
  void aSaveNeverFollowsALinkPlantedAfterTheLoad();
  void namedPipesNeverHangTheProgram();
  void aTransferTheManuscriptCannotTakeCutsNothing();
  void yesNoQuestionsHaveNoThirdAnswer();
  void twoWindowsNeverAnswerEachOthersQuestions();

 private:
  std::unique_ptr<RecoveryFolder> recovery_;
};

void DataSafetyTest::init() {
  recovery_.reset();
  recovery_ = std::make_unique<RecoveryFolder>();
}

void DataSafetyTest::aFailedSaveNeverDropsTheText() {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "a");
  const std::string b = dir.Write("b.txt", "b");
  dir.Write("Quillery.qli", SelectionSettings(a));
  ScriptedSeams prompts;
  auto frame = StartFrame(dir.Path(), prompts);
  CQLTextBox* box1 = frame->textBox1();
  const QString big(64 * 1024, QLatin1Char('w'));
  Replace(box1, big);
  {
    FileSizeLimit full(16 * 1024);  // the disk has no room for the note
    // Switching notes: Yes, the save fails and is reported; the note stays,
    // and so does the tree's selection.
    prompts.Answer(Prompt::IDYES).Answer(Prompt::IDOK);
    Select(*frame, b);
    QCOMPARE(int(prompts.Asked().size()), 2);
    QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
    QCOMPARE(prompts.Asked()[1].caption, std::string("エラー"));
    QVERIFY2(prompts.Asked()[1].text.find(a) != std::string::npos, prompts.Asked()[1].text.c_str());
    QTRY_COMPARE(Selected(*frame), a);
    QCOMPARE(box1->FilePath(), a);
    QCOMPARE(Shown(box1), big);
    QVERIFY(box1->IsModified());

    // Closing: Yes, the save fails: the window stays with the text.
    prompts.Clear();
    prompts.Answer(Prompt::IDYES).Answer(Prompt::IDOK);
    QVERIFY(!frame->close());
    QVERIFY(frame->isVisible());
    QCOMPARE(int(prompts.Asked().size()), 2);
    QVERIFY(box1->IsModified());
    QCOMPARE(TempDir::Read(a), std::string("a"));
  }
  // With room again, closing saves it.
  prompts.Clear();
  prompts.Answer(Prompt::IDYES);
  QVERIFY(frame->close());
  QCOMPARE(TempDir::Read(a), big.toStdString());
  QCOMPARE(prompts.Unanswered(), 0);
}

void DataSafetyTest::endingWithoutQuestionsKeepsWhatItCannotSave() {
  TempDir dir;
  const std::string note = dir.Write("sub/a.txt", "a");
  dir.Write("Quillery.qli", SelectionSettings(note));
  ScriptedSeams prompts;
  {
    auto frame = StartFrame(dir.Path(), prompts);
    Replace(frame->textBox1(), QStringLiteral("unsaved words"));
    Replace(frame->textBox2(), QStringLiteral("manuscript draft"));
    fs::remove_all(dir / "sub");  // a sync tool took the folder away
    frame->CloseWithoutQuestions();
    QVERIFY(!frame->isVisible());
  }
  QVERIFY(prompts.Asked().empty());
  QCOMPARE(TempDir::Read(dir / "main.txt"), std::string("manuscript draft"));
  const std::vector<std::string> recovered = Files(recovery_->Path());
  QCOMPARE(int(recovered.size()), 1);
  QVERIFY(recovered[0].ends_with("-a.txt"));
  QCOMPARE(TempDir::Read(recovered[0]), std::string("unsaved words"));
  struct stat st {};
  QCOMPARE(::stat(recovered[0].c_str(), &st), 0);
  QCOMPARE(int(st.st_mode & 0777), 0600);

  // The next start says where the text is, once.
  TempDir other;
  {
    auto frame = StartFrame(other.Path(), prompts);
    QTRY_COMPARE(int(prompts.Asked().size()), 1);
    QCOMPARE(prompts.Asked()[0].caption, std::string("保存できなかったテキスト"));
    QVERIFY2(prompts.Asked()[0].text.find(recovered[0]) != std::string::npos,
             prompts.Asked()[0].text.c_str());
  }
  prompts.Clear();
  {
    auto frame = StartFrame(other.Path(), prompts);
    QTest::qWait(50);
    QVERIFY(prompts.Asked().empty());
  }

  // A recovery folder that is a link to elsewhere is never written through:
  // the text goes beside the note (its folder gone: into the notebook).
  TempDir elsewhere;
  fs::remove_all(recovery_->Path());
  fs::create_directory_symlink(elsewhere.Path(), recovery_->Path());
  dir.Write("sub/a.txt", "a");
  {
    auto frame = StartFrame(dir.Path(), prompts);
    Replace(frame->textBox1(), QStringLiteral("still unsaved"));
    fs::remove_all(dir / "sub");
    frame->CloseWithoutQuestions();
  }
  QVERIFY(Files(elsewhere.Path()).empty());
  std::vector<std::string> beside;
  for (const std::string& f : Files(dir.Path()))
    if (f.ends_with("-recovered-a.txt")) beside.push_back(f);
  QCOMPARE(int(beside.size()), 1);
  QCOMPARE(TempDir::Read(beside[0]), std::string("still unsaved"));
}

void DataSafetyTest::aNoteWhoseFolderWentIsNeverDropped() {
  TempDir dir;
  const std::string a = dir.Write("sub/a.txt", "a");
  const std::string b = dir.Write("b.txt", "b");
  const std::string c = dir.Write("sub2/c.txt", "c");
  dir.Write("Quillery.qli", SelectionSettings(a));
  ScriptedSeams prompts;
  auto frame = StartFrame(dir.Path(), prompts);
  CQLTextBox* box1 = frame->textBox1();
  Replace(box1, QStringLiteral("kept"));
  fs::remove_all(dir / "sub");

  // Ctrl+S: the box says where the note was and offers another name.
  {
    prompts.Answer(Prompt::IDYES).Then(SaveAs(dir / "rescued.txt"));
    QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
    QCOMPARE(int(prompts.Asked().size()), 1);
    QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
    QCOMPARE(prompts.Asked()[0].text,
             std::string("ファイル a.txt の保存先のフォルダがありません (ほかのプログラムで移動または"
                         "削除されました)。別の名前で保存しますか？"));
    QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
    QCOMPARE(prompts.dialogs, 1);
    QCOMPARE(TempDir::Read(dir / "rescued.txt"), std::string("kept"));
    QCOMPARE(box1->FilePath(), dir / "rescued.txt");
    QVERIFY(!box1->IsModified());
  }

  // Switching away from an edited note whose folder went: Cancel stays, No
  // lets the text go (the user's choice).
  Select(*frame, c);
  Replace(box1, QStringLiteral("second"));
  fs::remove_all(dir / "sub2");
  prompts.Clear();
  prompts.Answer(Prompt::IDCANCEL);
  Select(*frame, b);
  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
  QTRY_COMPARE(Selected(*frame), c);
  QCOMPARE(Shown(box1), QStringLiteral("second"));
  prompts.Clear();
  prompts.Answer(Prompt::IDNO);
  Select(*frame, b);
  QCOMPARE(box1->FilePath(), b);
  QCOMPARE(Shown(box1), QStringLiteral("b"));
}

void DataSafetyTest::oneFileIsOneTextInBothBoxes() {
  TempDir dir;
  const std::string main = dir.Write("main.txt", "manuscript");
  const std::string a = dir.Write("a.txt", "a");
  dir.Write("Quillery.qli", SelectionSettings(a));
  ScriptedSeams prompts;
  auto frame = StartFrame(dir.Path(), prompts);
  CQLTextBox* box1 = frame->textBox1();
  CQLTextBox* box2 = frame->textBox2();
  Select(*frame, main);
  QVERIFY((&box1->Document() == &(box2)->Document()));
  QCOMPARE(box1->FilePath(), main);

  // An edit in either box is an edit of the one text.
  box1->moveCursor(QTextCursor::Start);
  box1->insertPlainText(QStringLiteral("upper "));
  box2->moveCursor(QTextCursor::End);
  box2->insertPlainText(QStringLiteral(" lower"));
  QCOMPARE(Shown(box1), QStringLiteral("upper manuscript lower"));
  QCOMPARE(Shown(box2), Shown(box1));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(main), std::string("upper manuscript lower"));
  QVERIFY(!box1->IsModified() && !box2->IsModified());
  QVERIFY(prompts.Asked().empty());

  // Another note above: the manuscript keeps its text below, unsaved edits too.
  box2->insertPlainText(QStringLiteral("!"));
  Select(*frame, a);
  QCOMPARE(int(prompts.Asked().size()), 0);  // the manuscript is asked about on closing
  QVERIFY(!(&box1->Document() == &(box2)->Document()));
  QCOMPARE(Shown(box1), QStringLiteral("a"));
  QCOMPARE(Shown(box2), QStringLiteral("upper manuscript lower!"));
  box1->insertPlainText(QStringLiteral("x"));
  QCOMPARE(Shown(box2), QStringLiteral("upper manuscript lower!"));
  // Back to the manuscript above: its unsaved text, not the file's.
  prompts.Answer(Prompt::IDNO);
  Select(*frame, main);
  QCOMPARE(Shown(box1), QStringLiteral("upper manuscript lower!"));
  // Closing asks once, as the manuscript.
  prompts.Clear();
  prompts.Answer(Prompt::IDYES);
  QVERIFY(frame->close());
  QCOMPARE(int(prompts.Asked().size()), 1);
  QVERIFY(prompts.Asked()[0].text.find("原稿") == 0);
  QCOMPARE(TempDir::Read(main), std::string("upper manuscript lower!"));
}

void DataSafetyTest::aRenameFollowsOnlyTheSameNote_data() {
  QTest::addColumn<QString>("renamed");  // names differing in case only from the shown note's
  QTest::addColumn<QString>("shown");
  QTest::newRow("note") << "Plan.txt" << "plan.txt";
  QTest::newRow("folder") << "Notes" << "notes/x.txt";
}

void DataSafetyTest::aRenameFollowsOnlyTheSameNote() {
  QFETCH(QString, renamed);
  QFETCH(QString, shown);
  TempDir dir;
  const std::string other = dir.Write(renamed.toStdString() + (renamed.endsWith(".txt") ? "" : "/x.txt"), "other");
  const std::string note = dir.Write(shown.toStdString(), "note");
  dir.Write("Quillery.qli", SelectionSettings(note));
  ScriptedSeams prompts;
  auto frame = StartFrame(dir.Path(), prompts);
  CQLTextBox* box1 = frame->textBox1();
  Replace(box1, QStringLiteral("edited"));
  CQLTreeView* tree = frame->treeView();
  const TreeNode node = frame->treeView()->RootNode().FindByPath(dir / renamed.toStdString());
  QVERIFY(node.IsValid());
  QVERIFY(tree->BeginEdit(node));
  LabelEditorOf(*tree)->setText(QStringLiteral("Renamed"));
  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
  QTRY_VERIFY(!tree->IsLabelEditing());
  QVERIFY(fs::exists(dir / "Renamed") || fs::exists(dir / "Renamed.txt"));
  QCOMPARE(box1->FilePath(), note);
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(note), std::string("edited"));
  const std::string moved = renamed.endsWith(".txt") ? dir / "Renamed.txt" : dir / "Renamed/x.txt";
  QCOMPARE(TempDir::Read(moved), std::string("other"));
  QVERIFY(!fs::exists(other));
}

// Another user replaces the open note with a link to the user's own file;
// the user keeps the text (the bar) and saves: nothing reaches the link's
// target, the save says why and offers another name, and the text stays.
void DataSafetyTest::aSaveNeverFollowsALinkPlantedAfterTheLoad() {
  TempDir dir, home;
  const std::string bashrc = home.Write(".bashrc", "export PATH=/usr/bin\n");
  const std::string a = dir.Write("a.txt", "note");
  dir.Write("Quillery.qli", SelectionSettings(a));
  ScriptedSeams prompts;
  auto frame = StartFrame(dir.Path(), prompts);
  CQLTextBox* box1 = frame->textBox1();
  Replace(box1, QStringLiteral("my words"));
  fs::remove(a);
  fs::create_symlink(bashrc, a);
  NoteActions::ReloadIfChanged(*box1);
  QVERIFY(box1->Bar().IsShown());
  BarButtons(box1->Bar())[1]->click();  // keep the text
  prompts.Answer(Prompt::IDNO);
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(prompts.Asked()[0].text,
           std::string("ファイル a.txt は開いたあとでシンボリックリンクなど別のものに置き換えられたため、"
                       "そこには保存しません。別の名前で保存しますか？"));
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(TempDir::Read(bashrc), std::string("export PATH=/usr/bin\n"));
  QVERIFY(fs::is_symlink(a));
  QVERIFY(box1->IsModified());
  QCOMPARE(Shown(box1), QStringLiteral("my words"));
}

void DataSafetyTest::theSettingsFileIsNeverWrittenThroughALink() {
  TempDir dir, outside;
  const std::string shellFile = outside.Write(".bashrc", "echo hello\n");
  const std::string settings = dir / "Quillery.qli";
  QCOMPARE(::symlink(shellFile.c_str(), settings.c_str()), 0);
  const std::string folder = dir.MakeDir("Chapter $(touch PWNED)");
  // The two files made at start-up are never made through a link either.
  for (const char* name : {"main.txt", "default.txt"})
    QCOMPARE(::symlink((outside / (std::string("planted-") + name)).c_str(), (dir / name).c_str()), 0);
  ScriptedSeams prompts;
  for (int i = 0; i < 3; ++i) prompts.Answer(Prompt::IDOK);
  {
    auto frame = StartFrame(dir.Path(), prompts);
    // The dangling links cannot be read (two messages), then the settings.
    QTRY_COMPARE(int(prompts.Asked().size()), 3);
    QCOMPARE(prompts.Asked()[0].caption, std::string("エラー"));
    QCOMPARE(prompts.Asked()[1].caption, std::string("エラー"));
    QCOMPARE(prompts.Asked()[2].caption, std::string("設定ファイル"));
    QCOMPARE(prompts.Asked()[2].text,
             "設定ファイル " + settings +
                 " はシンボリックリンクのため読み込むだけにします。設定は保存されません。");
    Select(*frame, folder);
    QVERIFY(frame->close());
  }
  QVERIFY(fs::is_symlink(settings));
  QCOMPARE(TempDir::Read(shellFile), std::string("echo hello\n"));
  QVERIFY(!fs::exists(outside / "planted-main.txt"));
  QVERIFY(!fs::exists(outside / "planted-default.txt"));
}

void DataSafetyTest::namedPipesNeverHangTheProgram() {
  TempDir dir;
  for (const char* name : {"main.txt", "x.txt", "other.qli"})
    QCOMPARE(::mkfifo((dir / name).c_str(), 0644), 0);
  dir.Write("Quillery.qli", SelectionSettings(dir / "x.txt"));
  ScriptedSeams prompts;
  for (int i = 0; i < 3; ++i) prompts.Answer(Prompt::IDOK);
  {
    // The manuscript and the remembered note are pipes: each is refused with a
    // message, and the window comes up.
    auto frame = StartFrame(dir.Path(), prompts);
    QCOMPARE(int(prompts.Asked().size()), 2);
    for (const auto& asked : prompts.Asked()) {
      QCOMPARE(asked.caption, std::string("ファイルを開けません"));
      QVERIFY2(asked.text.find("は通常のファイルではない") != std::string::npos, asked.text.c_str());
    }
    QVERIFY(prompts.Asked()[0].text.find(dir / "main.txt") != std::string::npos);
    QVERIFY(prompts.Asked()[1].text.find(dir / "x.txt") != std::string::npos);
    QVERIFY(frame->isVisible());
    QVERIFY(frame->close());
  }
  // A pipe as the settings file: not read, never replaced, said at start.
  prompts.Clear();
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  {
    auto frame = std::make_unique<CMainFrame>(dir / "other.qli", "/", &prompts);
    frame->show();
    QTRY_VERIFY(prompts.Asked().size() >= 2);
    QCOMPARE(prompts.Asked().back().caption, std::string("設定ファイル"));
    QVERIFY(frame->close());
  }
  struct stat st {};
  QCOMPARE(::lstat((dir / "other.qli").c_str(), &st), 0);
  QVERIFY(S_ISFIFO(st.st_mode));
}

void DataSafetyTest::aTransferTheManuscriptCannotTakeCutsNothing() {
  TempDir dir;
  dir.Write("main.txt", "\xFF\xFE not text");
  const std::string a = dir.Write("a.txt", "hello world");
  dir.Write("Quillery.qli", SelectionSettings(a));
  ScriptedSeams prompts;
  prompts.Answer(Prompt::IDOK);  // the manuscript opens read-only, with a message
  auto frame = StartFrame(dir.Path(), prompts);
  QCOMPARE(int(prompts.Asked().size()), 1);
  CQLTextBox* box1 = frame->textBox1();
  CQLTextBox* box2 = frame->textBox2();
  QVERIFY(box2->IsReadOnlyNote());
  box1->moveCursor(QTextCursor::End);
  box1->insertPlainText(QStringLiteral("!"));
  QTextCursor c = box1->textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);
  box1->setTextCursor(c);
  const QString manuscript = Shown(box2);
  QVERIFY(frame->RunCommand(ID_MOVE_TO_MANUSCRIPT));
  QCOMPARE(Shown(box1), QStringLiteral("hello world!"));
  QCOMPARE(Shown(box2), manuscript);
  QVERIFY(box1->CanUndo());
}

// The real message box: Escape and the close button give no answer to a
// Yes/No question; where Cancel is offered, they are Cancel.
void DataSafetyTest::yesNoQuestionsHaveNoThirdAnswer() {
  QWidget owner;
  DesktopSeams desktop;
  Seams::Attach(&owner, &desktop);
  struct Case {
    int buttons;
    int expected;
    bool escapeCloses;
  } cases[] = {{Prompt::YesNo, Prompt::IDNO, false},
               {Prompt::YesNoCancel, Prompt::IDCANCEL, true},
               {Prompt::OK, Prompt::IDOK, true}};
  for (const Case& c : cases) {
    bool stayed = false;
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QTest::keyClick(box, Qt::Key_Escape);
      if (!box->isVisible()) return;
      box->close();
      stayed = box->isVisible();
      if (stayed) box->button(QMessageBox::No)->click();
    });
    const int answer = Prompt::Show(&owner, "text", "caption", c.buttons, Prompt::IconQuestion);
    QCOMPARE(answer, c.expected);
    QCOMPARE(stayed, !c.escapeCloses);
  }
}

// Each window asks its own seams: its questions, its dialogs and its opens go
// there, never to another window's.
void DataSafetyTest::twoWindowsNeverAnswerEachOthersQuestions() {
  TempDir first, second;
  const std::string a = first.Write("a.txt", "a");
  const std::string b = second.Write("b.txt", "b");
  first.Write("Quillery.qli", SelectionSettings(a));
  second.Write("Quillery.qli", SelectionSettings(b));
  ScriptedSeams one, two;
  // A question of any other window reaches the test's unscripted seams,
  // which fail the test.
  auto frameOne = StartFrame(first.Path(), one);
  auto frameTwo = StartFrame(second.Path(), two);
  Replace(frameOne->textBox1(), QStringLiteral("one"));
  Replace(frameTwo->textBox1(), QStringLiteral("two"));
  one.Answer(Prompt::IDNO);  // not saved before the desktop opens the note
  QVERIFY(frameOne->RunCommand(ID_FILE_OPEN));
  one.Answer(Prompt::IDYES);
  QVERIFY(frameOne->close());
  two.Answer(Prompt::IDNO);
  QVERIFY(frameTwo->close());
  QCOMPARE(int(one.asked.size()), 2);  // the save question of Ctrl+O, then of closing
  QVERIFY(one.asked[1].text.find("a.txt") != std::string::npos);
  QCOMPARE(int(two.asked.size()), 1);
  QVERIFY(two.asked[0].text.find("b.txt") != std::string::npos);
  QCOMPARE(one.opened, std::vector<std::string>{a});
  QVERIFY(two.opened.empty());
  QCOMPARE(one.unanswered + two.unanswered, 0);
  QCOMPARE(TempDir::Read(a), std::string("one"));
  QCOMPARE(TempDir::Read(b), std::string("b"));
}

QTEST_MAIN(DataSafetyTest)
#include "tst_datasafety.moc"
