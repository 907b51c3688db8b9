// Every save, rename, move and delete made in the window is kept in the
// notebook's history; 履歴 shows a note's versions (one goes back into the box
// as an undoable change) and a folder's deleted notes (one comes back as a
// file). A history that cannot be written is told once and the save stands.
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QScopeGuard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "fs/FileOps.h"
#include "note/History.h"
#include "note/Journal.h"
#include "prompts/CommandIds.h"
#include "prompts/Prompt.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "support/TrashForTest.h"
#include "support/TreeParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "tree/CQLTreeView.h"

namespace fs = std::filesystem;

namespace {

class DataFolder {
 public:
  DataFolder() : old_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path()));
  }
  ~DataFolder() { qputenv("XDG_DATA_HOME", old_); }
  std::string operator/(std::string_view relative) const { return data_ / relative; }
  const std::string& Path() const { return data_.Path(); }

 private:
  TempDir data_;
  QByteArray old_;
};

void Replace(CQLTextBox* box, const QString& text) {
  box->selectAll();
  box->insertPlainText(text);
}

std::string Held(CQLTextBox* box) {
  return box->Document().WithLineEnds(box->document()->toRawText(), QStringLiteral("\n")).toStdString();
}

QString StatusText(CMainFrame& frame) {
  QStringList texts;
  for (QLabel* label : frame.statusBar()->findChildren<QLabel*>()) texts << label->text();
  return frame.statusBar()->currentMessage() + QLatin1Char('|') + texts.join(QLatin1Char('|'));
}

// The history as the window left it, once the recorder has caught up.
class History {
 public:
  History(const DataFolder& data, const std::string& root) : folder_(data / "quillery/history"), root_(root) {}
  std::vector<history::Version> Versions(const std::string& relative) {
    std::unique_ptr<history::Store> store = Open();
    return store ? store->Versions(relative) : std::vector<history::Version>{};
  }
  std::vector<history::DeletedNote> Deleted() {
    std::unique_ptr<history::Store> store = Open();
    return store ? store->DeletedUnder("") : std::vector<history::DeletedNote>{};
  }
  std::string Read(const history::Version& v, const std::string& relative) {
    std::unique_ptr<history::Store> store = Open();
    return store ? store->Read(v.commit, relative).value_or("<none>") : "<no store>";
  }

 private:
  std::unique_ptr<history::Store> Open() {
    std::string error;
    return history::Store::Open(folder_, root_, &error);
  }
  std::string folder_, root_;
};

// The 履歴 dialog, its row chosen and its button (by name) pressed as a user
// would.
ScriptedSeams::Step ChooseRow(int row, QStringList* shown, const char* button = "restore") {
  return [=](QDialog& dialog) {
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("versions"));
    if (list == nullptr) return int(QDialog::Rejected);
    *shown << dialog.windowTitle();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QStringList columns;
      for (int c = 0; c < list->columnCount(); ++c) columns << list->topLevelItem(i)->text(c);
      *shown << columns.join(QLatin1Char('|'));
    }
    if (row < 0 || row >= list->topLevelItemCount()) return int(QDialog::Rejected);
    list->setCurrentItem(list->topLevelItem(row));
    auto* restore = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    if (restore == nullptr || !restore->isEnabled()) return int(QDialog::Rejected);
    restore->click();
    return dialog.result();
  };
}

// The save dialog answered with a path.
ScriptedSeams::Step SaveAs(const std::string& path, QStringList* proposed) {
  return [=](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return int(QDialog::Rejected);
    for (const QString& file : files->selectedFiles()) *proposed << file;
    files->selectFile(QString::fromStdString(path));
    return int(QDialog::Accepted);
  };
}

}  // namespace

class SaveHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void savesRenamesMovesAndDeletesAreRecorded();
  void aVersionComesBackAsAnUndoableChange();
  void aDeletedNoteComesBackAsAFile();
  void aHistoryThatCannotBeWrittenIsToldOnce();
  void aFullDiskUnderTheHistoryLeavesTheSaveStanding();
  void linksPlantedInTheDataFolderAreNeverFollowed();
  void aCraftedHistoryNeverWritesNamesTheTreeWouldNotShow();
  void whatAnotherProgramWroteIsKeptOnceNoticed();

 private:
  std::unique_ptr<DataFolder> data;
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<TempDir> trash;
  std::unique_ptr<TrashForTest> trashPlaces;
  std::string a, b;
};

void SaveHistoryTest::init() {
  data = std::make_unique<DataFolder>();
  dir = std::make_unique<TempDir>();
  trash = std::make_unique<TempDir>();
  trashPlaces = std::make_unique<TrashForTest>(trash->Path());
  a = dir->Write("notes/a.txt", "first\r\n");
  b = dir->Write("notes/b.txt", "beta\r\n");
  dir->MakeDir("later");
  dir->Write("Quillery.qli", SelectionSettings(a));
}

void SaveHistoryTest::cleanup() {
  trashPlaces.reset();
  trash.reset();
  dir.reset();
  data.reset();
}

void SaveHistoryTest::savesRenamesMovesAndDeletesAreRecorded() {
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTextBox* box = frame->textBox1();
  History history(*data, dir->Path());

  Replace(box, QStringLiteral("second"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  Replace(box, QStringLiteral("third"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  // Each save is one version, with the bytes exactly as written; before the
  // first, the text the note had, which no save of the program wrote.
  QTRY_COMPARE(history.Versions("notes/a.txt").size(), std::size_t(3));
  std::vector<history::Version> versions = history.Versions("notes/a.txt");
  QCOMPARE(history.Read(versions[0], "notes/a.txt"), TempDir::Read(a));
  QCOMPARE(history.Read(versions[1], "notes/a.txt"), std::string("second"));
  QCOMPARE(versions[1].action, history::Action::Saved);
  QCOMPARE(history.Read(versions[2], "notes/a.txt"), std::string("first\r\n"));
  QCOMPARE(versions[2].action, history::Action::Before);

  // Renamed in the tree, then dropped into another folder: followed.
  CQLTreeView* tree = frame->treeView();
  QVERIFY(tree->BeginEdit(tree->RootNode().FindByPath(a)));
  LabelEditorOf(*tree)->setText(QStringLiteral("renamed.txt"));
  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
  QTRY_VERIFY(!tree->IsLabelEditing());
  const std::string renamed = *dir / "notes/renamed.txt";
  QVERIFY(fs::exists(renamed));
  seams.Answer(Prompt::IDOK);
  emit tree->entryDropped(renamed, *dir / "later", false);
  QTRY_VERIFY(fs::exists(*dir / "later/renamed.txt"));
  QTRY_COMPARE(history.Versions("later/renamed.txt").size(), std::size_t(5));
  versions = history.Versions("later/renamed.txt");
  QCOMPARE(versions[0].action, history::Action::Moved);
  QCOMPARE(versions[0].path, std::string("later/renamed.txt"));
  QCOMPARE(versions[1].path, std::string("notes/renamed.txt"));
  QCOMPARE(history.Read(versions[2], "notes/a.txt"), std::string("third"));

  // Deleted to the trash: listed as deleted, its last bytes kept.
  tree->SelectNode(tree->RootNode().FindByPath(b));
  tree->setFocus();
  QTRY_VERIFY(tree->HasFocus());
  seams.Answer(Prompt::IDOK);
  QVERIFY(frame->RunCommand(ID_DELETE));
  QVERIFY(!fs::exists(b));
  QTRY_COMPARE(history.Deleted().size(), std::size_t(1));
  QCOMPARE(history.Deleted()[0].path, std::string("notes/b.txt"));
  QCOMPARE(seams.unanswered, 0);
}

void SaveHistoryTest::aVersionComesBackAsAnUndoableChange() {
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTextBox* box = frame->textBox1();
  History history(*data, dir->Path());
  Replace(box, QStringLiteral("版一\n二行目"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  Replace(box, QStringLiteral("版二\n二行目"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  Replace(box, QStringLiteral("unsaved"));

  QStringList shown;
  seams.Then(ChooseRow(1, &shown));  // the older version
  box->setFocus();
  QTRY_VERIFY(box->IsFocused());
  QVERIFY(frame->Commands().IsEnabled(ID_HISTORY));
  QVERIFY(frame->RunCommand(ID_HISTORY));
  QCOMPARE(seams.dialogs, 1);
  QCOMPARE(shown.value(0), QStringLiteral("履歴 - a.txt"));
  QCOMPARE(shown.size(), 4);  // the caption, two versions and the text before them
  QVERIFY2(shown[2].contains(QStringLiteral("保存")), qPrintable(shown.join('\n')));
  QVERIFY2(shown[3].contains(QStringLiteral("変更前")), qPrintable(shown.join('\n')));

  QCOMPARE(Held(box), std::string("版一\n二行目"));
  QVERIFY(box->document()->isModified());
  // Nothing written by itself; one Ctrl+Z gives back the text before.
  QCOMPARE(TempDir::Read(a), std::string("版二\r\n二行目"));
  box->undo();
  QCOMPARE(Held(box), std::string("unsaved"));
}

void SaveHistoryTest::aDeletedNoteComesBackAsAFile() {
  // A note written on Windows: its bytes come back as they were.
  const std::string cp932 = "\x93\xfa\x96\x7b\x8c\xea\r\n";  // 日本語
  const std::string c = dir->Write("notes/c.txt", cp932);
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  History history(*data, dir->Path());
  CQLTreeView* tree = frame->treeView();
  tree->SelectNode(tree->RootNode().FindByPath(c));
  tree->setFocus();
  QTRY_VERIFY(tree->HasFocus());
  seams.Answer(Prompt::IDOK);
  QVERIFY(frame->RunCommand(ID_DELETE));
  QVERIFY(!fs::exists(c));
  QTRY_COMPARE(history.Deleted().size(), std::size_t(1));
  // And the trash emptied: only the history holds it now.
  fs::remove_all(trash->Path());

  // A note of that name made meanwhile by another program is never replaced:
  // the user is asked whether it comes back under another name.
  dir->Write("notes/c.txt", "a new note of that name");
  // The 履歴 dialog of the folder, its first row chosen with button; then
  // the dialogs that follow, answered by their steps.
  const auto restoreFromFolder = [&](QStringList* shown, const char* button = "restore",
                                     const std::vector<ScriptedSeams::Step>& then = {}) {
    tree->SelectNode(tree->RootNode().FindByPath(*dir / "notes"));
    tree->setFocus();
    QTRY_VERIFY(tree->HasFocus());
    seams.Then(ChooseRow(0, shown, button));
    for (const ScriptedSeams::Step& step : then) seams.Then(step);
    QVERIFY(frame->RunCommand(ID_HISTORY));
  };
  QStringList shown;
  seams.Clear();
  seams.Answer(Prompt::IDNO);
  restoreFromFolder(&shown);
  QCOMPARE(seams.dialogs, 1);
  QCOMPARE(shown.value(0), QStringLiteral("履歴 - notes"));
  QVERIFY2(shown.value(1).startsWith(QStringLiteral("c.txt|")), qPrintable(shown.join('\n')));
  QCOMPARE(TempDir::Read(c), std::string("a new note of that name"));
  QCOMPARE(int(seams.Asked().size()), 1);
  QCOMPARE(seams.Asked()[0].caption, std::string("ノートの復元"));
  QCOMPARE(seams.Asked()[0].text, "ファイル " + c + " には同じ名前のものがあるため、そこには復元できません。別の名前で復元しますか？");
  QCOMPARE(seams.Asked()[0].buttons, int(Prompt::YesNo));
  QVERIFY2(StatusText(*frame).contains(QStringLiteral("同じ名前")), qPrintable(StatusText(*frame)));

  // Yes: the save dialog offers a free name beside it, and the note comes
  // back there, the other note untouched.
  QStringList proposed;
  seams.Answer(Prompt::IDYES);
  shown.clear();
  restoreFromFolder(&shown, "restore", {SaveAs(*dir / "notes/c (2).txt", &proposed)});
  QCOMPARE(seams.dialogs, 3);
  QCOMPARE(proposed, QStringList{QString::fromStdString(*dir / "notes/c (2).txt")});
  QCOMPARE(TempDir::Read(*dir / "notes/c (2).txt"), cp932);
  QCOMPARE(TempDir::Read(c), std::string("a new note of that name"));
  QCOMPARE(tree->SelectedNode().FullPath(), *dir / "notes/c (2).txt");

  // 別の名前で復元... asks the name first; a name that is taken is refused
  // in the dialog (nothing is written over), and the next one is taken.
  proposed.clear();
  const std::size_t askedBefore = seams.Asked().size();
  seams.Answer(Prompt::IDOK);
  shown.clear();
  restoreFromFolder(&shown, "restoreAs", {SaveAs(c, &proposed), SaveAs(*dir / "notes/other.txt", &proposed)});
  QCOMPARE(seams.dialogs, 6);
  QCOMPARE(proposed.value(0), QString::fromStdString(*dir / "notes/c (3).txt"));
  QCOMPARE(seams.Asked().size(), askedBefore + 1);
  QCOMPARE(seams.Asked().back().caption, std::string("名前を付けて保存"));
  QCOMPARE(seams.Asked().back().text,
           std::string("ファイル c.txt はすでにあります。ほかのファイルの上には書き込まないので、別の名前を選んでください。"));
  QCOMPARE(TempDir::Read(c), std::string("a new note of that name"));
  QCOMPARE(TempDir::Read(*dir / "notes/other.txt"), cp932);

  // With the name free, 復元 puts it back, byte for byte, and selects it.
  fs::remove(c);
  fs::remove(*dir / "notes/c (2).txt");
  fs::remove(*dir / "notes/other.txt");
  shown.clear();
  restoreFromFolder(&shown);
  QCOMPARE(seams.dialogs, 7);
  QCOMPARE(TempDir::Read(c), cp932);
  QCOMPARE(tree->SelectedNode().FullPath(), c);
  QCOMPARE(frame->textBox1()->FilePath(), c);
  QCOMPARE(Held(frame->textBox1()), std::string("日本語\n"));
  // Back in the notebook, it is no deleted note any more.
  QTRY_VERIFY(history.Deleted().empty());
  QCOMPARE(seams.unanswered, 0);
}

void SaveHistoryTest::aHistoryThatCannotBeWrittenIsToldOnce() {
  // The notebook's repository is damaged: a file where it should be.
  const std::string folder = Directory::OwnDataFolder("quillery/history");
  QVERIFY(!folder.empty());
  const std::string repository =
      folder + "/" + history::Store::RepositoryName(journal::RealRoot(dir->Path()));
  {
    std::ofstream damaged(repository);
    damaged << "not a repository";
  }
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTextBox* box = frame->textBox1();
  Replace(box, QStringLiteral("saved anyway"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(a), std::string("saved anyway"));
  QTRY_VERIFY2(StatusText(*frame).contains(QStringLiteral("履歴を書き込めません")), qPrintable(StatusText(*frame)));
  // Told once: the next save's failure does not come back over other words.
  frame->ShowStatus("other words");
  Replace(box, QStringLiteral("saved again"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(a), std::string("saved again"));
  QTest::qWait(300);
  QVERIFY2(!StatusText(*frame).contains(QStringLiteral("履歴を書き込めません")), qPrintable(StatusText(*frame)));

  // Nor can 履歴 read it, for a note or a folder: said, and no dialog opens.
  box->setFocus();
  QTRY_VERIFY(box->IsFocused());
  QVERIFY(frame->RunCommand(ID_HISTORY));
  QVERIFY2(StatusText(*frame).startsWith(QStringLiteral("履歴を開けません: ")), qPrintable(StatusText(*frame)));
  frame->ShowStatus("other words");
  CQLTreeView* tree = frame->treeView();
  tree->SelectNode(tree->RootNode());
  tree->setFocus();
  QTRY_VERIFY(tree->HasFocus());
  QVERIFY(frame->RunCommand(ID_HISTORY));
  QVERIFY2(StatusText(*frame).startsWith(QStringLiteral("履歴を開けません: ")), qPrintable(StatusText(*frame)));
  QCOMPARE(seams.dialogs, 0);
  QCOMPARE(seams.unanswered, 0);
}

void SaveHistoryTest::aFullDiskUnderTheHistoryLeavesTheSaveStanding() {
  // The data folder on a small file system of its own, filled up: the
  // notebook, elsewhere, has room.
  if (::geteuid() != 0) QSKIP("mounting a small file system needs root");
  const std::string data = this->data->Path();
  if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
    QSKIP("a tmpfs cannot be mounted here");
  auto unmount = qScopeGuard([&] { ::umount2(data.c_str(), MNT_DETACH); });
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  {
    // What is left of the room goes to a file of its own.
    std::ofstream filler(data + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  CQLTextBox* box = frame->textBox1();
  Replace(box, QString(8 * 1024, QLatin1Char('w')));
  // The journal of the typing cannot be written either: said, the system's
  // reason in Japanese whatever the locale.
  box->Document().FlushJournal();
  QTRY_COMPARE(frame->statusBar()->currentMessage(),
               QStringLiteral("保存されていない変更の控えを書き込めません: ディスクに空きがありません"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(a), std::string(8 * 1024, 'w'));
  QVERIFY(!box->document()->isModified());
  QTRY_VERIFY2(StatusText(*frame).contains(QStringLiteral("履歴を書き込めません")), qPrintable(StatusText(*frame)));
  // libgit2's own English text of the error is said in Japanese too.
  QVERIFY2(frame->statusBar()->currentMessage().endsWith(QStringLiteral(": ディスクに空きがありません")),
           qPrintable(frame->statusBar()->currentMessage()));
  QCOMPARE(seams.unanswered, 0);
}

void SaveHistoryTest::linksPlantedInTheDataFolderAreNeverFollowed() {
  // Another user's places, linked where the program keeps its journal and
  // history: nothing is written there, and the user hears of it.
  TempDir elsewhere;
  fs::create_directories(*data / "quillery");
  fs::create_directory_symlink(elsewhere.Path(), *data / "quillery/journal");
  fs::create_directory_symlink(elsewhere.Path(), *data / "quillery/history");
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  const QString told = QStringLiteral("データ フォルダを使えないため、未保存の変更の控えを残せません");
  QTRY_COMPARE(frame->statusBar()->currentMessage(), told);
  // Said whole in a window of the default width: it ends before the bar's
  // indicators, and the bar's tooltip holds it as well.
  frame->resize(800, 600);
  QTRY_COMPARE(frame->width(), 800);
  const QWidget* indicator = frame->statusBar()->findChild<QWidget*>(QStringLiteral("modifiedIndicator"));
  QVERIFY(indicator != nullptr);
  QVERIFY2(frame->statusBar()->fontMetrics().horizontalAdvance(told) + 8 < indicator->x(),
           qPrintable(QStringLiteral("%1 pixels of text before %2")
                          .arg(frame->statusBar()->fontMetrics().horizontalAdvance(told))
                          .arg(indicator->x())));
  QCOMPARE(frame->statusBar()->toolTip(), told);
  CQLTextBox* box = frame->textBox1();
  box->setFocus();
  QTest::keyClicks(box, "typed");
  box->Document().FlushJournal();
  QVERIFY(box->Document().JournalPath().empty());
  QVERIFY(!frame->Commands().IsEnabled(ID_HISTORY));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(a), std::string("typedfirst\r\n"));
  QTest::qWait(200);
  QVERIFY(fs::is_empty(elsewhere.Path()));
  QVERIFY2(StatusText(*frame).contains(QStringLiteral("履歴を書き込めません")), qPrintable(StatusText(*frame)));
}

// A history written by other hands (it is a plain git repository) that holds
// deleted "notes" under hidden names (.git/config among them, which git
// itself would not write but another program may): the folder's history
// offers only what the tree would show, so nothing is written there.
void SaveHistoryTest::aCraftedHistoryNeverWritesNamesTheTreeWouldNotShow() {
  {
    std::string error;
    const std::unique_ptr<history::Store> store =
        history::Store::Open(Directory::OwnDataFolder("quillery/history"), dir->Path(), &error);
    QVERIFY2(store, error.c_str());
    for (const char* crafted : {".config/autostart/run.desktop", ".gitattributes", "notes/.hidden/x.txt",
                                "notes/ok.txt"}) {
      QVERIFY2(store->RecordSave(crafted, "[core]\n\thooksPath = /tmp\n", &error), error.c_str());
      QVERIFY2(store->RecordDelete(crafted, "", &error), error.c_str());
    }
  }
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTreeView* tree = frame->treeView();
  tree->SelectNode(tree->RootNode());
  tree->setFocus();
  QTRY_VERIFY(tree->HasFocus());
  QStringList shown;
  seams.Then(ChooseRow(0, &shown));
  QVERIFY(frame->RunCommand(ID_HISTORY));
  QCOMPARE(seams.dialogs, 1);
  QCOMPARE(shown.size(), 2);
  QVERIFY2(shown.value(1).startsWith(QStringLiteral("notes/ok.txt|")), qPrintable(shown.join('\n')));
  QCOMPARE(TempDir::Read(*dir / "notes/ok.txt"), std::string("[core]\n\thooksPath = /tmp\n"));
  QVERIFY(!fs::exists(*dir / ".config"));
  QVERIFY(!fs::exists(*dir / ".gitattributes"));
  QVERIFY(!fs::exists(*dir / "notes/.hidden"));
}

// Every version the user saw is kept: another program's change once the
// window notices it (before the reload shows it), and, under unsaved edits,
// before the user's save goes over it.
void SaveHistoryTest::whatAnotherProgramWroteIsKeptOnceNoticed() {
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTextBox* box = frame->textBox1();
  History history(*data, dir->Path());
  dir->Write("notes/a.txt", "from elsewhere\r\n");
  QTRY_COMPARE(Held(box), std::string("from elsewhere\n"));
  QTRY_COMPARE(history.Versions("notes/a.txt").size(), std::size_t(1));
  std::vector<history::Version> versions = history.Versions("notes/a.txt");
  QCOMPARE(versions[0].action, history::Action::Elsewhere);
  QCOMPARE(history.Read(versions[0], "notes/a.txt"), std::string("from elsewhere\r\n"));

  Replace(box, QStringLiteral("mine"));
  dir->Write("notes/a.txt", "theirs\r\n");
  QTRY_VERIFY(box->Bar().IsShown());
  seams.Answer(Prompt::IDYES);  // written over the other program's text
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(a), std::string("mine"));
  QTRY_COMPARE(history.Versions("notes/a.txt").size(), std::size_t(3));
  versions = history.Versions("notes/a.txt");
  QCOMPARE(versions[0].action, history::Action::Saved);
  QCOMPARE(history.Read(versions[1], "notes/a.txt"), std::string("theirs\r\n"));
  QCOMPARE(history.Read(versions[2], "notes/a.txt"), std::string("from elsewhere\r\n"));
  // The program's own saves after that add nothing found on disk.
  Replace(box, QStringLiteral("again"));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QTRY_COMPARE(history.Versions("notes/a.txt").size(), std::size_t(4));
  QTest::qWait(300);
  QCOMPARE(history.Versions("notes/a.txt").size(), std::size_t(4));
}

QTEST_MAIN(SaveHistoryTest)
#include "tst_savehistory.moc"
