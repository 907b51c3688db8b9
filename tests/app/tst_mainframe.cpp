// The main window on a temporary notebook: start-up, the settings file, the
// title, placement and the closing sequence.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "app/CMainFrame.h"
#include "app/ScreenPlace.h"
#include "app/CTextFrame.h"
#include "fs/FileOps.h"
#include "support/ScriptedSeams.h"
#include "support/TempDir.h"
#include "support/FrameParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteActions.h"
#include "tree/CQLTreeView.h"

namespace {

std::unique_ptr<CMainFrame> Start(const std::string& argument, const std::string& cwd = "/",
                                  Seams* seams = nullptr) {
  return std::make_unique<CMainFrame>(argument, cwd, seams);
}

// An edit of the box's text, as typing makes one (marks it modified).
void Replace(CQLTextBox* box, const QString& text) {
  box->selectAll();
  box->insertPlainText(text);
}

// A settings file holding every value, document the note selected.
std::string EverySetting(const std::string& document) {
  return "[Main Window]\nLeft=20\nTop=30\nWidth=700\nHeight=500\n"
         "[Tree Window]\nWidth=180\n[Text Window]\nHeight=150\n"
         "[Directory]\nSelected=" + document + "\n[Link]\nShow=True\n";
}

// Position of "[section]" in the file, or npos.
std::size_t SectionAt(const std::string& file, const std::string& section) {
  return file.find("[" + section + "]");
}

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartOnAnEmptyDirectory();
  void rememberedDocumentIsSelectedAndShown();
  void missingSelectionFallsBackToTheRoot();
  void settingsFileNamedOnTheCommandLine();
  void defaultsWithoutSettingsFile();
  void settingsRoundTrip();
  void settingsNotRewrittenWhenNothingChanged();
  void settingsReadingEdgeCases_data();
  void settingsReadingEdgeCases();
  void selectedLongerThanTheBufferIsCut();
  void titleShowsTheRootAsResolved_data();
  void titleShowsTheRootAsResolved();
  void windowOffEveryScreenIsMovedOntoThePrimary();
  void placeOnScreensRules();
  void closingAsksAboutModifiedTexts();
  void openWithARelativeRootHandsOverAnAbsolutePath();
  void sessionEndWithoutInteractionSavesSilently();
  void modifiedIndicatorFollowsBothBoxes();
  void broughtToTheFrontAsItWas();
};

void MainFrameTest::firstStartOnAnEmptyDirectory() {
  // GIVEN an empty directory WHEN the program starts on it
  TempDir dir;
  auto frame = Start(dir.Path());
  // THEN both fixed files exist and are empty, the root is selected and shown
  // alone, the boxes show the default document and the manuscript
  QCOMPARE(TempDir::Read(dir / "default.txt"), std::string());
  QCOMPARE(TempDir::Read(dir / "main.txt"), std::string());
  const TreeNode root = frame->treeView()->RootNode();
  QVERIFY(root.IsValid());
  QVERIFY(frame->treeView()->SelectedNode() == root);
  QCOMPARE(root.Text(), dir.Path());
  QCOMPARE(frame->textBox1()->FilePath(), dir / "default.txt");
  QCOMPARE(frame->textBox2()->FilePath(), dir / "main.txt");
  // The settings file is written only when the window closes.
  QCOMPARE(TempDir::Read(dir / "Quillery.qli"), std::string("<missing>"));
}

void MainFrameTest::rememberedDocumentIsSelectedAndShown() {
  TempDir dir;
  const std::string doc = dir.Write("diary/2024/May.txt", "may notes\r\n");
  dir.Write("main.txt", "manuscript\r\n");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + doc + "\n");
  auto frame = Start(dir.Path());
  QCOMPARE(frame->treeView()->SelectedNode().FullPath(), doc);
  QCOMPARE(frame->textBox1()->FilePath(), doc);
  QCOMPARE(frame->textBox1()->GetText(), std::string("may notes\r\n"));
  QCOMPARE(frame->textBox2()->GetText(), std::string("manuscript\r\n"));
  // default.txt is made but not shown.
  QCOMPARE(TempDir::Read(dir / "default.txt"), std::string());
}

void MainFrameTest::missingSelectionFallsBackToTheRoot() {
  TempDir dir;
  dir.Write("default.txt", "the default\r\n");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + (dir / "gone/away.txt") + "\n");
  auto frame = Start(dir.Path());
  QVERIFY(frame->treeView()->SelectedNode() == frame->treeView()->RootNode());
  QCOMPARE(frame->textBox1()->FilePath(), dir / "default.txt");
  QCOMPARE(frame->textBox1()->GetText(), std::string("the default\r\n"));
}

void MainFrameTest::settingsFileNamedOnTheCommandLine() {
  TempDir dir;
  const std::string doc = dir.Write("a.txt", "A");
  dir.Write("mine.qli", "[Directory]\nSelected=" + doc + "\n");
  {
    auto frame = Start(dir / "mine.qli");
    QCOMPARE(frame->RootDirectory(), dir.Path());
    QCOMPARE(frame->textBox1()->FilePath(), doc);
    frame->close();
  }
  QVERIFY(TempDir::Read(dir / "mine.qli").find("[Main Window]") != std::string::npos);
  QCOMPARE(TempDir::Read(dir / "Quillery.qli"), std::string("<missing>"));
}

void MainFrameTest::defaultsWithoutSettingsFile() {
  TempDir dir;
  auto frame = Start(dir.Path());
  frame->show();
  QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  QCOMPARE(frame->frameGeometry().size(), QSize(800, 600));
  QCOMPARE(frame->frameGeometry().topLeft(), QPoint(0, 0));
  QCOMPARE(MainSplitterOf(*frame)->sizes().front(), 250);
  QCOMPARE(frame->GetUpperPaneHeight(), 300);
  QVERIFY(!frame->ShowLinks());
  // Toolbar and status bar are shown.
  QVERIFY(ToolBarOf(*frame)->isVisible());
  QVERIFY(!ToolBarOf(*frame)->isMovable());
  QVERIFY(!ToolBarOf(*frame)->isFloatable());
  QVERIFY(frame->statusBar()->isVisible());
}

void MainFrameTest::settingsRoundTrip() {
  TempDir dir;
  const std::string doc = dir.Write("diary/May.txt", "m");
  dir.Write("Quillery.qli", EverySetting(doc));
  {
    auto frame = Start(dir.Path());
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    QCOMPARE(frame->frameGeometry(), QRect(20, 30, 700, 500));
    QCOMPARE(MainSplitterOf(*frame)->sizes().front(), 180);
    QCOMPARE(frame->GetUpperPaneHeight(), 150);
    QVERIFY(frame->ShowLinks());
    frame->SetShowLinks(false);
    frame->close();
  }
  const std::string file = TempDir::Read(dir / "Quillery.qli");
  QVERIFY(file.find("Left=20") != std::string::npos);
  QVERIFY(file.find("Top=30") != std::string::npos);
  QVERIFY(file.find("Width=700") != std::string::npos);
  QVERIFY(file.find("Height=500") != std::string::npos);
  QVERIFY(file.find("Width=180") != std::string::npos);
  QVERIFY(file.find("Height=150") != std::string::npos);
  QVERIFY(file.find("Selected=" + doc) != std::string::npos);
  QVERIFY(file.find("Show=False") != std::string::npos);
  QVERIFY(file.find("Edit Mode") == std::string::npos);
  QVERIFY(file.find("[Font]") == std::string::npos);

  // A new file has its sections in the program's order.
  TempDir fresh;
  {
    auto frame = Start(fresh.Path());
    frame->close();
  }
  const std::string written = TempDir::Read(fresh / "Quillery.qli");
  const std::size_t main = SectionAt(written, "Main Window");
  const std::size_t tree = SectionAt(written, "Tree Window");
  const std::size_t text = SectionAt(written, "Text Window");
  const std::size_t directory = SectionAt(written, "Directory");
  const std::size_t link = SectionAt(written, "Link");
  QVERIFY(main != std::string::npos && link != std::string::npos);
  QVERIFY(main < tree && tree < text && text < directory && directory < link);
  QVERIFY(written.find("Selected=" + fresh.Path()) != std::string::npos);
  QVERIFY(written.find("Show=False") != std::string::npos);
}

// A run that changes nothing leaves the settings file as it was, time and
// all: a notebook in a git work tree or a synced folder shows no change at
// every start. A change (here the link switch) is written.
void MainFrameTest::settingsNotRewrittenWhenNothingChanged() {
  TempDir dir;
  const std::string doc = dir.Write("diary/May.txt", "m");
  dir.Write("Quillery.qli", EverySetting(doc));
  const std::string path = dir / "Quillery.qli";
  const std::string before = TempDir::Read(path);
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
  struct stat was {};
  QCOMPARE(::stat(path.c_str(), &was), 0);
  for (int run = 0; run < 2; ++run) {
    auto frame = Start(dir.Path());
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    frame->close();
  }
  struct stat now {};
  QCOMPARE(::stat(path.c_str(), &now), 0);
  QCOMPARE(now.st_ino, was.st_ino);
  QCOMPARE(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
  QCOMPARE(TempDir::Read(path), before);

  {
    auto frame = Start(dir.Path());
    frame->SetShowLinks(false);
    frame->close();
  }
  QVERIFY(TempDir::Read(path).find("Show=False") != std::string::npos);
}

void MainFrameTest::settingsReadingEdgeCases_data() {
  QTest::addColumn<QString>("settings");
  QTest::addColumn<bool>("links");
  QTest::addColumn<bool>("rootSelected");
  QTest::newRow("Show lower case is off") << "[Link]\nShow=true\n" << false << true;
  QTest::newRow("Show exact is on") << "[Link]\nShow=True\n" << true << true;
  QTest::newRow("Show longer than five characters is off") << "[Link]\nShow=TrueX\n" << false
                                                           << true;
  QTest::newRow("empty Selected selects the root") << "[Directory]\nSelected=\n" << false
                                                    << true;
}

void MainFrameTest::settingsReadingEdgeCases() {
  QFETCH(QString, settings);
  QFETCH(bool, links);
  QFETCH(bool, rootSelected);
  TempDir dir;
  dir.Write("a.txt", "A");
  dir.Write("Quillery.qli", settings.toStdString());
  auto frame = Start(dir.Path());
  QCOMPARE(frame->ShowLinks(), links);
  QCOMPARE(frame->treeView()->SelectedNode() == frame->treeView()->RootNode(), rootSelected);
}

void MainFrameTest::selectedLongerThanTheBufferIsCut() {
  // A stored selection is read as into a 260-byte buffer: a longer path is cut
  // and then names nothing, so the root is selected.
  TempDir dir;
  const std::string deep =
      dir.Write(std::string(120, 'x') + "/" + std::string(120, 'y') + "/a.txt", "deep");
  QVERIFY(deep.size() > 259);
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + deep + "\n");
  auto frame = Start(dir.Path());
  QVERIFY(frame->treeView()->SelectedNode() == frame->treeView()->RootNode());
  QCOMPARE(frame->textBox1()->FilePath(), dir / "default.txt");
}

void MainFrameTest::titleShowsTheRootAsResolved_data() {
  QTest::addColumn<QString>("argument");
  QTest::addColumn<QString>("title");
  QTest::newRow("relative root") << "notes" << "Quillery - notes";
  QTest::newRow("trailing separator") << "notes/" << "Quillery - notes/";
  // A bare settings file name: its folder, the current one, is the notebook.
  QTest::newRow("settings file without directory") << "mine.qli" << "Quillery - <cwd>";
}

void MainFrameTest::titleShowsTheRootAsResolved() {
  QFETCH(QString, argument);
  QFETCH(QString, title);
  TempDir dir;
  dir.MakeDir("notes");
  // Relative roots are relative to the process's current directory.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir.Path()));
  {
    auto frame = Start(argument.toStdString(), dir.Path());
    QCOMPARE(frame->windowTitle(), QString(title).replace("<cwd>", QString::fromStdString(dir.Path())));
    // The notebook's tree lists the folder.
    QVERIFY(frame->treeView()->RootNode().ChildCount() > 0);
  }
  QDir::setCurrent(previous);
  if (argument.startsWith(QStringLiteral("notes"))) {
    QCOMPARE(TempDir::Read(dir / "notes/main.txt"), std::string());
  }
}

void MainFrameTest::windowOffEveryScreenIsMovedOntoThePrimary() {
  TempDir dir;
  dir.Write("Quillery.qli", "[Main Window]\nLeft=-9000\nTop=-9000\nWidth=400\nHeight=300\n");
  auto frame = Start(dir.Path());
  frame->show();
  QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
  QCOMPARE(frame->frameGeometry().topLeft(), primary.topLeft());
  QCOMPARE(frame->frameGeometry().size(), QSize(400, 300));
}

void MainFrameTest::placeOnScreensRules() {
  const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QRect primary(0, 0, 1920, 1040);
  // On some screen, even partly or on the second one: kept as stored.
  for (const QRect& kept : {QRect(100, 100, 800, 600), QRect(-700, -500, 800, 600),
                            QRect(2500, 500, 800, 600)}) {
    QCOMPARE(ScreenPlace::OnScreens(kept, screens, primary), kept);
  }
  // Off every screen: onto the primary, size kept.
  QCOMPARE(ScreenPlace::OnScreens(QRect(5000, 5000, 800, 600), screens, primary),
           QRect(0, 0, 800, 600));
  // Bigger than the primary: cut to it.
  QCOMPARE(ScreenPlace::OnScreens(QRect(-5000, 0, 3000, 2000), screens, primary),
           QRect(0, 0, 1920, 1040));
}

void MainFrameTest::closingAsksAboutModifiedTexts() {
  TempDir dir;
  const std::string doc = dir.Write("a.txt", "old\r\n");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + doc + "\n");
  ScriptedSeams prompts;
  {
    auto frame = Start(dir.Path(), "/", &prompts);
    frame->show();
    Replace(frame->textBox1(), QStringLiteral("new"));
    Replace(frame->textBox2(), QStringLiteral("draft"));
    // Cancel, in either question, keeps the window with both texts.
    for (int cancelAt : {0, 1}) {
      prompts.Clear();
      if (cancelAt == 1) prompts.Answer(Prompt::IDNO);
      prompts.Answer(Prompt::IDCANCEL);
      QVERIFY(!frame->close());
      QVERIFY(frame->isVisible());
      QCOMPARE(int(prompts.Asked().size()), cancelAt + 1);
      QVERIFY(frame->textBox1()->IsModified());
      QVERIFY(frame->textBox2()->IsModified());
      QVERIFY(!File::Exists(dir / "Quillery.qli") ||
              TempDir::Read(dir / "Quillery.qli").find("Main Window") == std::string::npos);
    }
    prompts.Clear();
    prompts.Answer(Prompt::IDNO).Answer(Prompt::IDYES);
    QVERIFY(frame->close());
  }
  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QVERIFY(prompts.Asked()[0].text.find("a.txt") != std::string::npos);
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNoCancel));
  QVERIFY(prompts.Asked()[1].text.find("原稿") != std::string::npos);
  QCOMPARE(prompts.Asked()[1].buttons, int(Prompt::YesNoCancel));
  // No keeps the document as it was, Yes writes the manuscript; the settings
  // are written whatever the answers.
  QCOMPARE(TempDir::Read(doc), std::string("old\r\n"));
  QCOMPARE(TempDir::Read(dir / "main.txt"), std::string("draft"));
  QVERIFY(TempDir::Read(dir / "Quillery.qli").find("Selected=" + doc) != std::string::npos);
}

void MainFrameTest::sessionEndWithoutInteractionSavesSilently() {
  TempDir dir;
  const std::string doc = dir.Write("a.txt", "old\r\n");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + doc + "\n");
  ScriptedSeams prompts;
  {
    auto frame = Start(dir.Path(), "/", &prompts);
    Replace(frame->textBox1(), QStringLiteral("edited"));
    Replace(frame->textBox2(), QStringLiteral("draft"));
    frame->CloseWithoutQuestions();
    QVERIFY(!frame->isVisible());
  }
  QCOMPARE(int(prompts.Asked().size()), 0);
  QCOMPARE(TempDir::Read(doc), std::string("edited"));
  QCOMPARE(TempDir::Read(dir / "main.txt"), std::string("draft"));
  QVERIFY(TempDir::Read(dir / "Quillery.qli").find("[Main Window]") != std::string::npos);
}

void MainFrameTest::openWithARelativeRootHandsOverAnAbsolutePath() {
  TempDir dir;
  const std::string doc = dir.Write("notes/a.txt", "A");
  dir.Write("notes/Quillery.qli", "[Directory]\nSelected=notes/a.txt\n");
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir.Path()));
  ScriptedSeams shell;
  const std::vector<std::string>& opened = shell.opened;
  {
    auto frame = Start("notes", dir.Path(), &shell);
    QCOMPARE(frame->textBox1()->FilePath(), std::string("notes/a.txt"));
    QVERIFY(frame->RunCommand(57601));
  }
  QDir::setCurrent(previous);
  QCOMPARE(int(opened.size()), 1);
  QCOMPARE(QDir(QString::fromStdString(opened.front())).canonicalPath(),
           QDir(QString::fromStdString(doc)).canonicalPath());
  QVERIFY(opened.front().front() == '/');
}

void MainFrameTest::modifiedIndicatorFollowsBothBoxes() {
  TempDir dir;
  dir.Write("a.txt", "a");
  auto frame = Start(dir.Path());
  auto* pane = frame->statusBar()->findChild<QLabel*>(QStringLiteral("modifiedIndicator"));
  QVERIFY(pane != nullptr);
  const QString title = frame->windowTitle();
  QCOMPARE(pane->text(), QString());
  CQLTextBox* box1 = frame->textBox1();
  CQLTextBox* box2 = frame->textBox2();
  Replace(box1, QStringLiteral("upper"));
  QCOMPARE(pane->text(), QStringLiteral("変更"));
  Replace(box2, QStringLiteral("manuscript"));
  QVERIFY(NoteActions::SaveFile(*box1, box1->FilePath()));
  QCOMPARE(pane->text(), QStringLiteral("変更"));  // the manuscript still is
  QVERIFY(NoteActions::SaveFile(*box2, box2->FilePath()));
  QCOMPARE(pane->text(), QString());
  // Undo back to what was saved is no change either; a new note starts clean.
  Replace(box1, QStringLiteral("again"));
  box1->Undo();
  QCOMPARE(pane->text(), QString());
  Replace(box1, QStringLiteral("again"));
  QVERIFY(NoteActions::SaveFile(*box1, box1->FilePath()));
  box1->LoadFile(dir / "a.txt");
  QCOMPARE(pane->text(), QString());
  // An empty note after one with text: Qt tells of a change while the text
  // goes, not of the load that makes it unmodified.
  dir.Write("empty.txt", "");
  box1->LoadFile(dir / "empty.txt");
  QVERIFY(!box1->IsModified());
  QCOMPARE(pane->text(), QString());
  QCOMPARE(frame->windowTitle(), title);
}

// A second start on this notebook: a minimized window comes back.
void MainFrameTest::broughtToTheFrontAsItWas() {
  TempDir dir;
  auto frame = Start(dir.Path());
  frame->setWindowState(Qt::WindowMinimized);
  QVERIFY(frame->isMinimized());
  frame->BringToFront();
  QVERIFY(frame->isVisible());
  QVERIFY(!frame->isMinimized());
  // Starts that asked while the program was ending (it was stopped, then sent
  // SIGTERM) do not bring the closed window back: it would keep the program
  // running with no one to end it.
  frame->CloseWithoutQuestions();
  QVERIFY(!frame->isVisible());
  frame->BringToFront();
  QVERIFY(!frame->isVisible());
}

QTEST_MAIN(MainFrameTest)
#include "tst_mainframe.moc"
