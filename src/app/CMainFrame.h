#pragma once
// The main window: the note tree on the left, the two text boxes on the right
// (CTextFrame), the toolbar, the status bar and the menus. It owns the facts of
// the run (root directory, settings file, default document, link switch) and
// every command. It calls its panes and the note operations; they tell it what
// happened with signals (a selection, a menu asked for, a link, a change on
// disk), and call nothing above them.
//
// The class is spread over several files by concern: MainFrame.cpp (windows,
// accessors, menus, focus, start-up), MainFrameCommands.cpp (command table and
// enable rules), Settings.cpp (settings file and closing), Documents.cpp
// (selection, saving, opening), Search.cpp (the search bar and the find keys).
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "links/LinkScanner.h"
#include "ops/OpsPanes.h"
#include "tree/TreeNode.h"

class ActionRegistry;
class CQLTextBox;
class CQLTreeView;
class DocumentManager;
class NoteDocument;
class CommandTable;
class CTextFrame;
class QLabel;
class QMenu;
class QSessionManager;
class QSplitter;
class QStatusBar;
class QToolBar;
class Seams;
class SearchPanel;
struct SearchResult;
class ShortcutRouter;
struct FileIdentity;
namespace history {
class Recorder;
class Store;
enum class Found;
}

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // The fixed names of the root directory's two text files.
  static constexpr const char* kManuscriptFileName = "main.txt";
  static constexpr const char* kDefaultDocumentFileName = "default.txt";

  // Builds the windows and initialises the contents from the command-line path
  // (root directory or settings file) and the current directory. Not shown yet.
  // seams: what the window asks of the world (questions, dialogs, the
  // desktop's "open"); nullptr leaves it to the process-wide defaults.
  CMainFrame(const std::string& commandLinePath, const std::string& currentDirectory,
             Seams* seams = nullptr, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // --- Panes
  CQLTreeView* treeView() const;
  CQLTextBox* textBox1() const;
  CQLTextBox* textBox2() const;
  // What the note operations work on.
  OpsPanes Panes() const;
  CTextFrame* TextFrame() const;
  SearchPanel* SearchBar() const;
  // The text box with the keyboard focus (kept while a menu has it), or null.
  CQLTextBox* FocusedTextBox() const;
  bool TextFocused() const { return FocusedTextBox() != nullptr; }
  CommandTable& Commands() const { return *commands; }
  ActionRegistry& Actions() const { return *actions; }
  int GetUpperPaneHeight() const;
  void SetUpperPaneHeight(int height);

  // --- Facts of the run
  const std::string& SettingsFileName() const { return settingsFileName; }
  std::string SettingsPath() const;

  // --- Start-up
  void ShowDefaultDocument();

  // --- Settings and closing
  // Path to select, manuscript file name, default document file name.
  struct LoadedSettings {
    std::string pathToSelect;
    std::string manuscriptFileName;
    std::string defaultDocumentFileName;
  };
  LoadedSettings LoadSettings();
  void SaveSettings();
  // The closing questions (with Cancel); false when a text is to stay (Cancel,
  // or a save that failed).
  bool SaveTexts();
  // What the settings file is: one we may replace, or one we never write.
  enum class SettingsFileState { Writable, Link, NotRegular, ReadOnly };
  static SettingsFileState CheckSettingsFile(const std::string& path);
  // Sets the link switch and applies it to both boxes.
  void SetShowLinks(bool on);
  // What the session manager ending the desktop session calls: the closing
  // sequence, without questions when the session allows none.
  void OnCommitData(QSessionManager& manager);
  // The closing sequence with the texts saved silently instead of asked about.
  void CloseWithoutQuestions();
  // Another start asked for this notebook: the window comes to the front as
  // it was (maximized stays maximized).
  void BringToFront();

  // --- Documents
  void OnTreeSelectionChanged(TreeNode node, bool fromDisk);
  void OverwriteSave();
  void OpenTarget();

  // --- Focus cycling (Ctrl+T forwards, Ctrl+Shift+T backwards)
  void FocusNextPane(bool forward);

  // --- Menus
  // The tree's menu at a point of the screen: of the item under the mouse
  // (fromMouse: a command chosen runs after the menu has closed, while the
  // tree still knows the item), or of the selected one.
  void ShowTreeMenu(const QPoint& globalPos, bool fromMouse);
  void ShowTextMenu(const QPoint& globalPos);
  void OnTreeLabelEdited(TreeNode node, const std::string& oldLabel, const std::string& newName);

  // --- Links
  void OpenLink(const std::string& link, const std::string& documentPath, links::LinkKind kind);

  std::string RootDirectory() const { return rootDirectory; }
  bool ShowLinks() const { return showLinks; }
  // A word in the status bar.
  void ShowStatus(const std::string& text);

  // Refreshes the enable rules of the toolbar's commands (and the action
  // states they share with the menus). Coalesced: many triggers in one pass of
  // the event loop refresh once.
  void ScheduleCommandUpdate();
  void UpdateCommandStates();

  // Runs a command by id the way a menu or key does (enable rule first);
  // returns whether it ran.
  bool RunCommand(int id);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // MainFrame.cpp
  void CreateClient();
  void CreateBars();
  void InitializeContents(const std::string& commandLinePath,
                          const std::string& currentDirectory);
  void UpdateFrameTitle();
  void ConnectCommandUpdates();
  void ConnectPanes();
  void UpdateModifiedIndicator();
  // Every change another program made to a document's file reaches its boxes
  // here: reloaded, or told in a bar.
  void OnChangedOnDisk(NoteDocument* document);

  // MainFrameCommands.cpp: the command table. A new command is a row there
  // (with its id in prompts/CommandIds.h and its texts, key and button in res/).
  struct CommandRow {
    int id;
    void (*run)(CMainFrame&);
    bool (*enabled)(const CMainFrame&) = nullptr;  // null: always enabled
    bool (*checked)(const CMainFrame&) = nullptr;  // null: no check mark
  };
  static std::span<const CommandRow> CommandRows();
  void RegisterCommands();
  void ChooseFont();
  // Help's contents, or (forWhereTheUserIs) the page of the focused pane.
  void ShowHelp(bool forWhereTheUserIs);
  void Register(int id, std::function<void()> handler, std::function<bool()> enabled = {},
                std::function<bool()> checked = {});

  // Settings.cpp
  void PlaceFrame(int left, int top, int width, int height);
  // False when the window is to stay open (ask only).
  bool ClosingSequence(bool ask);
  void TellAboutSettingsFile();

  // Documents.cpp: back to the node selected before, without loading anything.
  void RevertSelection();
  // A box wrote its text to path: the tree shows it without reading it back.
  void OnNoteWritten(CQLTextBox& box, const std::string& path);
  // Search.cpp: what the search bar asks of the window, and the find keys.
  void ConnectSearch(SearchPanel& panel);
  void OpenSearchResult(const SearchResult& result);
  void FindInTextBox(bool backward);
  // Texts saved by an earlier run that could not reach their files.
  void TellAboutRecoveredTexts();
  // Unsaved.cpp: the journals of unsaved changes: the documents keep them
  // there; at start, those an earlier run left are offered back.
  static std::string JournalFolder();
  void KeepJournals();
  void OfferUnsavedChanges();
  // The tree follows what the note box shows (after a restore, a bar's
  // button, a search result, a history restore): its note selected, without
  // loading it again, or no selection where the tree has no node for it.
  void ShowNoteOfBox1InTree();
  // SaveHistory.cpp: every save recorded in the notebook's history; the 履歴
  // command shows a note's versions or a folder's deleted notes.
  static std::string HistoryFolder();
  void KeepHistory();
  void RecordSaved(const std::string& path, const FileIdentity& identity);
  // The note at path as it is on disk now, a version found (before a save
  // replaces it, or changed by another program), unless the history holds it.
  void RecordFound(const std::string& path, history::Found kind);
  void TellHistoryFailed(const std::string& message);
  bool CanShowHistory() const;
  void ShowHistory();
  // The notebook's history for reading, once the saves given so far are in;
  // null (and said in the status bar) when it cannot be opened.
  std::unique_ptr<history::Store> OpenHistoryStore();
  void ShowNoteHistory(CQLTextBox& box);
  void ShowFolderHistory(const std::string& folder);
  // anotherName: the user chooses the name first (else only when the note's
  // own is taken now).
  void RestoreDeletedNote(const std::string& relativePath, const std::string& bytes,
                          bool anotherName = false);

  // Windows
  QSplitter* mainSplitter = nullptr;
  QToolBar* toolBar = nullptr;
  QStatusBar* statusBarWidget = nullptr;
  QLabel* messagePane = nullptr;
  QLabel* modifiedPane = nullptr;
  QMenu* treeMenu = nullptr;
  QMenu* textMenu = nullptr;

  // Commands
  ActionRegistry* actions = nullptr;
  std::unique_ptr<CommandTable> commands;
  ShortcutRouter* router = nullptr;
  bool updateScheduled = false;
  // While the tree menu of a right-click is open, a chosen command is queued
  // (so it runs after the menu call returns) and remembered here.
  bool postMenuChoice = false;
  int postedCommand = 0;

  // Facts of the run
  std::string rootDirectory;
  std::string settingsFileName;
  std::string defaultDocumentPath;
  bool showLinks = false;

  // The outer size asked for before the window had its frame; applied once the
  // window manager has framed it.
  QSize pendingOuterSize;
  bool closed = false;
  // The path of the node selected last: where the tree goes back to after a
  // save failed.
  std::string selectedPath;
  // The documents the two boxes share (main.txt shown in both).
  std::unique_ptr<DocumentManager> documents;
  // The history's recording; null when its folder cannot be had.
  std::unique_ptr<history::Recorder> history;
  bool historyFailureTold = false;
};
