// A long random session of the real main window on a small notebook with links
// in its notes: notes and folders selected, typed into, made, renamed,
// deleted, copied and moved; transfers to the manuscript, paths inserted,
// links switched and refreshed, undo, cut and paste, saves, and notes changed
// by another program. Questions and dialogs get random answers. After every
// step, each box whose file is as the box last read or wrote it (same
// identity) must hold exactly that file's text.
//
// Seeded and bounded in time: QUILLERY_MONKEY_SEED replays a run (the seed is
// printed at the start and on failure), QUILLERY_MONKEY_SECONDS sets its length.
// It runs in the sanitizer build as well, where any memory error ends it.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <deque>
#include <filesystem>
#include <memory>

#include "fs/DateTime.h"
#include "app/CMainFrame.h"
#include "fs/AtomicFile.h"
#include "fs/FileIdentity.h"
#include "ops/FormFolderSelect.h"
#include "ops/FormPathSelect.h"
#include "platform/Seams.h"
#include "prompts/CommandIds.h"
#include "prompts/Prompt.h"
#include "support/TempDir.h"
#include "support/TreeParts.h"
#include "support/PickerParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "note/NoteFile.h"
#include "tree/ClassQLTreeCtrl.h"
#include "tree/CQLTreeView.h"

namespace {

namespace fs = std::filesystem;

// The frame's seams: random answers and dialog choices.
class Monkey : public Seams {
 public:
  Monkey(quint32 seed, const TempDir& dir) : random_(seed), dir_(dir) {}

  int Pick(int n) { return n <= 0 ? 0 : int(random_.bounded(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // Text a user might type or paste: words, Japanese, links, line ends, a
  // surrogate pair, now and then a separator the document takes as structure.
  QString Text() {
    static const char* const pieces[] = {
        "word ", "灯台守の日記 ", "http://example.com/p ", "mail@example.org ", "./a.txt ",
        "\n", "\r\n", "\xF0\x9F\x98\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "end. ", "\xEF\xBB\xBF"};
    QString text;
    for (int i = 0, n = 1 + Pick(4); i < n; ++i)
      text += QString::fromUtf8(pieces[Pick(int(std::size(pieces)))]);
    return text;
  }

  // Every note and folder below the root on disk (no hidden names).
  std::vector<std::string> Entries(bool folders) const {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(dir_.Path()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (name[0] == '.') {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (folders ? it->is_directory() : (it->is_regular_file() && name.ends_with(".txt")))
        found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string AnyOf(const std::vector<std::string>& paths) {
    return paths.empty() ? dir_.Path() : paths[std::size_t(Pick(int(paths.size())))];
  }

  // Ending: every text is saved.
  bool ending = false;

  int Ask(const Prompt::Request& request) override {
    if (ending)
      return request.buttons == Prompt::YesNo || request.buttons == Prompt::YesNoCancel
                 ? Prompt::IDYES
                 : Prompt::IDOK;
    switch (request.buttons) {
      case Prompt::YesNo: return Chance(70) ? Prompt::IDYES : Prompt::IDNO;
      case Prompt::YesNoCancel: return Chance(60) ? Prompt::IDYES : Chance(50) ? Prompt::IDNO : Prompt::IDCANCEL;
      case Prompt::OKCancel: return Chance(75) ? Prompt::IDOK : Prompt::IDCANCEL;
      default: return Prompt::IDOK;
    }
  }

  // Nothing reaches the desktop.
  bool Open(const std::string&, const std::function<void()>&) override { return true; }

  int RunDialog(QDialog& dialog) override {
    if (Chance(15)) return QDialog::Rejected;
    if (auto* folders = qobject_cast<FormFolderSelect*>(&dialog)) {
      Choose(PickerTree(*folders), AnyOf(Entries(true)), false);
      PickerButton(*folders, "ok")->click();
      return dialog.result();
    }
    if (auto* paths = qobject_cast<FormPathSelect*>(&dialog)) {
      Choose(PickerTree(*paths), AnyOf(Entries(false)), true);
      if (Chance(50)) PickerButton(*paths, "absolute")->click();
      PickerButton(*paths, "ok")->click();
      return dialog.result();
    }
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      files->selectFile(QString::fromStdString(dir_ / ("saved" + std::to_string(Pick(3)) + ".txt")));
      return QDialog::Accepted;
    }
    return QDialog::Rejected;
  }

 private:
  static void Choose(ClassQLTreeCtrl* tree, const std::string& path, bool documents) {
    const TreeNode node = tree->RootNode().SyncWithDisk(path, documents, false);
    if (node.IsValid()) tree->SelectItem(node.Item());
  }

  QRandomGenerator random_;
  const TempDir& dir_;
};

// A notebook of a few folders and notes, UTF-8 and CP932, with links.
void MakeNotebook(const TempDir& dir) {
  dir.Write("default.txt", "welcome http://example.com/ and ./Ideas/plot.txt\r\n");
  dir.Write("main.txt", "The lighthouse\r\nsee ./Ideas/plot.txt\r\n");
  dir.Write("Ideas/plot.txt", "plot: http://example.com/plot mail keeper@example.org\r\n");
  dir.Write("Ideas/links.txt", "../日記/一日目.txt and /tmp and ftp://example.com/x\n");
  dir.Write("日記/一日目.txt", "灯台守の日記\r\n");
  dir.Write("日記/sjis.txt", "\x93\x94\x91\xE4\x8E\xE7\r\n");  // 灯台守 in CP932
  dir.Write("research/deep/note.txt", "deep note\r\n");
  dir.Write("a.txt", "a\r\n");
  // A long note, loaded with several lines to a paragraph.
  std::string lines;
  for (int i = 0; i < 17000; ++i)
    lines += "line " + std::to_string(i) + (i % 50 == 0 ? " http://example.com/l" : "") + "\r\n";
  dir.Write("research/long.txt", lines);
}

// "" when every box whose file is as it last read or wrote it shows exactly
// that file's text; else what differs. compared counts the boxes compared.
std::string CheckBoxes(CMainFrame& frame, int& compared) {
  for (CQLTextBox* box : {frame.textBox1(), frame.textBox2()}) {
    const std::string& path = box->FilePath();
    if (path.empty() || box->IsModified() || box->IsReadOnlyNote()) continue;
    if (!(FileIdentity::Of(path) == box->Document().File().Identity().file)) continue;  // changed elsewhere: reloaded on focus
    AtomicFile::ReadResult read;
    try {
      read = AtomicFile::Read(path, notefile::kMaxBytes);
    } catch (const std::exception& e) {
      return box->BoxName() + ": " + path + " cannot be read: " + e.what();
    }
    ++compared;
    const notefile::Decoded decoded = notefile::Decode(read.bytes);
    std::string shown = box->GetText();
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
      shown.erase(at, 1);
    if (decoded.text != shown)
      return box->BoxName() + " shows a text other than its file " + path + ":\nfile: " +
             decoded.text.substr(0, 300) + "\nbox:  " + shown.substr(0, 300);
  }
  return {};
}

}  // namespace

class MonkeyTest : public QObject {
  Q_OBJECT

 private slots:
  void randomSessionsKeepEveryNoteAsItsBoxShowsIt();
};

void MonkeyTest::randomSessionsKeepEveryNoteAsItsBoxShowsIt() {
  const QByteArray seedText = qgetenv("QUILLERY_MONKEY_SEED");
  const quint32 seed = seedText.isEmpty() ? QRandomGenerator::system()->generate() : seedText.toUInt();
  const int seconds = qEnvironmentVariableIntValue("QUILLERY_MONKEY_SECONDS") > 0
                          ? qEnvironmentVariableIntValue("QUILLERY_MONKEY_SECONDS")
                          : 10;
  qInfo("monkey seed: %u (replay with QUILLERY_MONKEY_SEED=%u), %d s", seed, seed, seconds);

  TempDir dir;
  TempDir data;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.Path()));
  MakeNotebook(dir);
  Monkey monkey(seed, dir);
  // New names from a clock that moves one second a call: a replay makes the
  // same names.
  int tick = 0;
  DateTime::SetClock([&tick] {
    const int t = tick++;
    return DateTime(2026, 1, 1 + t / 86400, t / 3600 % 24, t / 60 % 60, t % 60);
  });
  auto frame = std::make_unique<CMainFrame>(dir.Path(), "/", &monkey);
  frame->show();
  QApplication::setActiveWindow(frame.get());
  QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

  std::deque<std::string> log;
  QElapsedTimer clock;
  clock.start();
  int step = 0;
  int compared = 0;
  const auto fail = [&](const std::string& what) {
    std::string message = "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                          ": " + what + "\nlast steps:";
    for (const std::string& s : log) message += "\n  " + s;
    return message;
  };
  while (clock.elapsed() < seconds * 1000LL) {
    ++step;
    CQLTextBox* box1 = frame->textBox1();
    CQLTextBox* box2 = frame->textBox2();
    CQLTextBox* box = monkey.Chance(60) ? box1 : box2;
    CQLTreeView* tree = frame->treeView();
    std::string action;
    const auto focusBox = [&] { box->setFocus(Qt::OtherFocusReason); };
    const auto focusTree = [&] { tree->setFocus(Qt::OtherFocusReason); };
    const auto placeCaret = [&](CQLTextBox* b, bool select) {
      QTextCursor c = b->textCursor();
      const int size = b->document()->characterCount() - 1;
      c.setPosition(monkey.Pick(size + 1));
      if (select) c.setPosition(monkey.Pick(size + 1), QTextCursor::KeepAnchor);
      b->setTextCursor(c);
    };
    switch (monkey.Pick(17)) {
      case 0:
      case 1: {
        const bool folder = monkey.Chance(30);
        const std::string path = monkey.AnyOf(monkey.Entries(folder));
        action = "select " + path;
        TreeNode node = frame->treeView()->RootNode().FindByPath(path);
        if (!node.IsValid()) node = frame->treeView()->RootNode().SyncWithDisk(path, true, false);
        if (node.IsValid()) frame->treeView()->SelectNode(node);
        break;
      }
      case 2:
      case 3: {
        action = "type into " + box->BoxName();
        focusBox();
        placeCaret(box, monkey.Chance(20));
        box->insertPlainText(monkey.Text());
        break;
      }
      case 4:
        action = monkey.Chance(50) ? "new note" : "new folder";
        frame->RunCommand(action == "new note" ? ID_NEW_DOCUMENT : ID_NEW_FOLDER);
        break;
      case 5: {
        const std::string path = monkey.AnyOf(monkey.Entries(monkey.Chance(50)));
        action = "rename " + path;
        const TreeNode node = frame->treeView()->RootNode().FindByPath(path);
        if (node.IsValid() && node.Parent().IsValid() && tree->BeginEdit(node)) {
          LabelEditorOf(*tree)->setText(monkey.Chance(80) ? QStringLiteral("r%1").arg(step)
                                                          : QStringLiteral("bad/na:me"));
          QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
        }
        break;
      }
      case 6:
        action = "delete";
        focusTree();
        frame->RunCommand(ID_DELETE);
        break;
      case 7:
        action = monkey.Chance(50) ? "copy to folder" : "move to folder";
        frame->RunCommand(action == "copy to folder" ? ID_COPY_TO_FOLDER : ID_MOVE_TO_FOLDER);
        break;
      case 8: {
        static const int transfers[] = {ID_COPY_TO_MANUSCRIPT, ID_MOVE_TO_MANUSCRIPT,
                                        ID_COPY_ALL_TO_MANUSCRIPT};
        const int id = transfers[monkey.Pick(3)];
        action = "transfer " + std::to_string(id);
        placeCaret(box1, true);
        frame->RunCommand(id);
        break;
      }
      case 9:
        action = "insert path into " + box->BoxName();
        focusBox();
        frame->RunCommand(ID_INSERT_PATH);
        break;
      case 10:
        action = monkey.Chance(50) ? "links on or off" : "refresh links";
        focusBox();
        frame->RunCommand(action == "refresh links" ? ID_REFRESH_LINKS : ID_SHOW_LINKS);
        break;
      case 11:
        action = "undo in " + box->BoxName();
        focusBox();
        frame->RunCommand(ID_EDIT_UNDO);
        break;
      case 12:
        action = "save";
        frame->RunCommand(ID_OVERWRITE_SAVE);
        break;
      case 13: {
        const std::string path = monkey.AnyOf(monkey.Entries(false));
        action = "outside change of " + path;
        const QByteArray text = (QStringLiteral("changed outside ") + monkey.Text()).toUtf8();
        try {
          AtomicFile::Write(path, std::string_view(text.constData(), std::size_t(text.size())));
        } catch (const std::exception&) {
        }
        focusTree();
        QApplication::processEvents();
        focusBox();  // the box's reload rule
        break;
      }
      case 14: {
        action = "cut and paste in " + box->BoxName();
        focusBox();
        placeCaret(box, true);
        frame->RunCommand(monkey.Chance(50) ? ID_EDIT_CUT : ID_EDIT_COPY);
        if (monkey.Chance(30)) QGuiApplication::clipboard()->setText(monkey.Text());
        placeCaret(box, false);
        frame->RunCommand(ID_EDIT_PASTE);
        break;
      }
      case 15: {
        action = "keys in " + box->BoxName();
        focusBox();
        placeCaret(box, false);
        QTest::keyClicks(box, QStringLiteral("ab"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        break;
      }
      default:
        action = "folder refreshed";
        frame->treeView()->RootNode().Refresh(true, true);
        break;
    }
    QApplication::processEvents();
    log.push_back(std::to_string(step) + " " + action);
    if (log.size() > 25) log.pop_front();
    const std::string problem = CheckBoxes(*frame, compared);
    QVERIFY2(problem.empty(), fail(problem).c_str());
  }
  qInfo("monkey: %d steps, %d texts compared with their files", step, compared);
  // Ending: every text saved or answered, and the notebook's files whole.
  monkey.ending = true;
  frame->close();
  frame.reset();
  DateTime::SetClock({});
  QVERIFY(step > 10);
  QVERIFY(compared > step / 2);
}

QTEST_MAIN(MonkeyTest)
#include "tst_monkey.moc"
