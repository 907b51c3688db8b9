// The settings file of the root directory (read once at start-up, written once
// on closing), the closing sequence and the window's placement.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/CMainFrame.h"
#include "app/ScreenPlace.h"
#include "app/SplitterSize.h"
#include "fs/Exceptions.h"
#include "fs/Path.h"
#include "platform/ModalDialog.h"
#include "platform/Profile.h"
#include "text/CQLTextBox.h"
#include "tree/CQLTreeView.h"
#include "text/NoteActions.h"
#include "text/NoteDocument.h"
#include "prompts/Prompt.h"

namespace {

constexpr const char* kMainWindow = "Main Window";
constexpr const char* kTreeWindow = "Tree Window";
constexpr const char* kTextWindow = "Text Window";
constexpr const char* kDirectory = "Directory";
constexpr const char* kFont = "Font";
constexpr const char* kLink = "Link";

// The settings file's own messages: caption, "設定ファイル", path, why.
constexpr int kSettingsCaption = 220;
constexpr int kSettingsPrefix = 221;
constexpr int kSettingsLinkText = 222;
constexpr int kSettingsNotRegularText = 223;

// "Selected" is read as into a 260-byte buffer, "Show" into a 6-byte one.
constexpr std::size_t kSelectedBuffer = 260;
constexpr std::size_t kShowBuffer = 6;

}  // namespace

CMainFrame::LoadedSettings CMainFrame::LoadSettings() {
  const std::string path = SettingsPath();
  using Profile::GetPrivateProfileInt;
  const int left = GetPrivateProfileInt(kMainWindow, "Left", 0, path);
  const int top = GetPrivateProfileInt(kMainWindow, "Top", 0, path);
  const int width = GetPrivateProfileInt(kMainWindow, "Width", 800, path);
  const int height = GetPrivateProfileInt(kMainWindow, "Height", 600, path);
  const int treeWidth = GetPrivateProfileInt(kTreeWindow, "Width", 250, path);
  const int textHeight = GetPrivateProfileInt(kTextWindow, "Height", 300, path);
  LoadedSettings result;
  result.pathToSelect = Profile::GetPrivateProfileString(kDirectory, "Selected", rootDirectory,
                                                          kSelectedBuffer, path);

  PlaceFrame(left, top, width, height);
  SplitterSize::SetFirst(mainSplitter, treeWidth);
  SetUpperPaneHeight(textHeight);

  const TextFont font{textfont::Read(path, kFont), false};
  textBox1()->SetTextFont(font);
  textBox2()->SetTextFont(font);

  SetShowLinks(Profile::GetPrivateProfileString(kLink, "Show", "", kShowBuffer, path) == "True");


  result.manuscriptFileName = kManuscriptFileName;
  result.defaultDocumentFileName = kDefaultDocumentFileName;
  return result;
}

CMainFrame::SettingsFileState CMainFrame::CheckSettingsFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return SettingsFileState::Writable;
  if (S_ISLNK(st.st_mode)) return SettingsFileState::Link;
  if (!S_ISREG(st.st_mode)) return SettingsFileState::NotRegular;
  return ::access(path.c_str(), W_OK) == 0 ? SettingsFileState::Writable
                                           : SettingsFileState::ReadOnly;
}

void CMainFrame::TellAboutSettingsFile() {
  // A settings file linked elsewhere (a notebook from someone else may link it
  // to a shell's start-up file) is read but never written: said once, at start.
  const std::string path = SettingsPath();
  const SettingsFileState state = CheckSettingsFile(path);
  if (state == SettingsFileState::Link)
    Prompt::Inform(this, kSettingsCaption, kSettingsPrefix, path, kSettingsLinkText);
  else if (state == SettingsFileState::NotRegular)
    Prompt::Inform(this, kSettingsCaption, kSettingsPrefix, path, kSettingsNotRegularText);
}

void CMainFrame::SaveSettings() {
  // The root node's label is the root directory: the file that was read.
  const TreeNode root = treeView()->RootNode();
  const std::string path =
      Path::Combine(root.IsValid() ? root.Text() : rootDirectory, settingsFileName);
  // Never through a link, never over something that is no file (told at
  // start), never over a read-only file (told when the user closes).
  if (CheckSettingsFile(path) != SettingsFileState::Writable) return;

  // The outer rectangle as it is now, maximised or not.
  const QRect outer = frameGeometry();
  const int treeWidth = SplitterSize::First(mainSplitter);
  const int textHeight = GetUpperPaneHeight();
  const std::string selected = treeView()->SelectedNode().FullPath();

  auto write = [&path](const char* section, const char* key, const std::string& value) {
    // A root that is missing or read-only: nothing is written, nothing said.
    Profile::WritePrivateProfileString(section, key, value, path);
  };
  write(kMainWindow, "Left", std::to_string(outer.left()));
  write(kMainWindow, "Top", std::to_string(outer.top()));
  write(kMainWindow, "Width", std::to_string(outer.width()));
  write(kMainWindow, "Height", std::to_string(outer.height()));
  write(kTreeWindow, "Width", std::to_string(treeWidth));
  write(kTextWindow, "Height", std::to_string(textHeight));
  write(kDirectory, "Selected", selected);
  if (textBox1()->Font().changed) textfont::Write(textBox1()->Font().format, path, kFont);
  write(kLink, "Show", showLinks ? "True" : "False");
}

bool CMainFrame::SaveTexts() {
  // The closing question offers Cancel, which keeps the window with its texts;
  // so does a save that fails. The note shown above is asked about unless it
  // is the manuscript itself (one text, asked about once, as the manuscript).
  CQLTextBox* box1 = textBox1();
  if (&box1->Document() != &textBox2()->Document() &&
      !NoteActions::SaveIfModifiedOrCancel(*box1, Path::GetFileName(box1->FilePath())))
    return false;
  return NoteActions::SaveIfModifiedOrCancel(*textBox2(), std::string(Prompt::kManuscriptName));
}

void CMainFrame::SetShowLinks(bool on) {
  showLinks = on;
  textBox1()->ShowLinks(on);
  textBox2()->ShowLinks(on);
}

// --- Closing

bool CMainFrame::ClosingSequence(bool ask) {
  if (closed) return true;
  bool saved = true;
  Prompt::Guarded(this, [this, ask, &saved] {
    if (ask) {
      saved = SaveTexts();
    } else {
      // Nobody may be there to answer: no question, no message box; a text
      // its file cannot take goes to a recovery file.
      NoteActions::SaveUnattended(*textBox1());
      NoteActions::SaveUnattended(*textBox2());
    }
  });
  if (!saved) return false;
  closed = true;
  if (ask) {
    const std::string path = SettingsPath();
    if (CheckSettingsFile(path) == SettingsFileState::ReadOnly)
      Prompt::ReportError(this, CFileException(CFileException::accessDenied, EACCES, path));
  }
  Prompt::Guarded(this, [this] { SaveSettings(); });
  return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Cancel in a closing question, or a save that failed, keeps the window.
  if (!ClosingSequence(true)) {
    event->ignore();
    return;
  }
  event->accept();
}

void CMainFrame::BringToFront() {
  // A start that asked while the window was closing finds it gone: showing
  // it again would keep the program running with no one to end it.
  if (closed) return;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void CMainFrame::CloseWithoutQuestions() {
  // A dialog or question open now would keep the program alive: cancelled.
  ModalDialog::EndAll();
  ClosingSequence(false);
  close();
}

void CMainFrame::OnCommitData(QSessionManager& manager) {
  // The desktop session is ending: unsaved text must not be lost. Where the
  // session manager lets us ask, the usual questions come (Cancel cancels the
  // logout); where it does not, modified texts are saved without asking.
  if (manager.allowsInteraction()) {
    if (!ClosingSequence(true)) manager.cancel();
    manager.release();
  } else {
    ModalDialog::EndAll();
    ClosingSequence(false);
  }
  // The session may yet be cancelled and the window go on: a later close then
  // runs the sequence again (it asks only about what is still modified).
  closed = false;
}

// --- Placement

void CMainFrame::PlaceFrame(int left, int top, int width, int height) {
  QRect wanted(left, top, width, height);
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->geometry());
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    wanted = ScreenPlace::OnScreens(wanted, screens, primary->availableGeometry());
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    wanted = ScreenPlace::FitInto(wanted, (screen != nullptr ? screen : primary)->availableGeometry());
  }
  // The numbers are the outer rectangle. Before the window manager has framed
  // the window its frame is unknown; the client gets the whole size now and
  // the frame's share is taken off once it is known.
  const QSize frame = frameGeometry().size() - size();
  move(wanted.topLeft());
  resize(std::max(wanted.width() - frame.width(), 1),
         std::max(wanted.height() - frame.height(), 1));
  pendingOuterSize = wanted.size();
  raise();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window manager frames the window after it is first shown and tells us
  // by moving it; from then on the frame's share of the outer size is known.
  // Without it every run would grow the window by its frame.
  if (!pendingOuterSize.isValid()) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  const QSize outer = pendingOuterSize;
  pendingOuterSize = QSize();
  resize(std::max(outer.width() - frame.width(), 1), std::max(outer.height() - frame.height(), 1));
}
