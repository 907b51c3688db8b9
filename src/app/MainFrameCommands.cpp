// The frame's command table: every command id with its handler and enable
// rule, and what keeps the toolbar's states fresh.
#include <QAction>
#include <QPointer>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "app/ActionRegistry.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/Help.h"
#include "app/MenuBuilder.h"
#include "ops/LinkOps.h"
#include "ops/Manuscript.h"
#include "ops/NoteOps.h"
#include "ops/SearchPanel.h"
#include "platform/ModalDialog.h"
#include "prompts/CommandIds.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/FontChooser.h"
#include "tree/CQLTreeView.h"
#include "tree/TreeCommands.h"

namespace {
constexpr int kHelpCannotOpen = 249;
}  // namespace

void CMainFrame::Register(int id, std::function<void()> handler, std::function<bool()> enabled,
                          std::function<bool()> checked) {
  // Every handler runs inside the one catch of the program's failures. While
  // the tree's right-click menu is open, the choice is queued instead, so it
  // runs after the menu call has returned to the tree view.
  auto run = [this, id, handler = std::move(handler)] {
    if (postMenuChoice) {
      postedCommand = id;
      QTimer::singleShot(0, this, [this, id] { RunCommand(id); });
      return;
    }
    Prompt::Guarded(this, handler);
    ScheduleCommandUpdate();
  };
  commands->Register(id, std::move(run), std::move(enabled), std::move(checked));
}

bool CMainFrame::RunCommand(int id) { return commands->Execute(id); }

CQLTextBox* CMainFrame::FocusedTextBox() const {
  if (textBox1()->IsFocused()) return textBox1();
  if (textBox2()->IsFocused()) return textBox2();
  return nullptr;
}

namespace {

// The edit commands act on the text box with the focus, and are enabled by
// its own rule.
template <void (CQLTextBox::*operation)()>
void OnFocusedBox(CMainFrame& frame) {
  if (CQLTextBox* box = frame.FocusedTextBox()) (box->*operation)();
}
template <bool (CQLTextBox::*rule)() const>
bool FocusedBoxCan(const CMainFrame& frame) {
  const CQLTextBox* box = frame.FocusedTextBox();
  return box != nullptr && (box->*rule)();
}

}  // namespace

// The command table, one row a command: its id, what it does, when it is
// enabled (none: always) and when its item is checked (none: no check mark).
// The texts, keys and toolbar buttons are the resources' (res/), by id.
std::span<const CMainFrame::CommandRow> CMainFrame::CommandRows() {
  using F = CMainFrame;
  static const auto targetNotRoot = [](const F& f) { return TreeCommands::CanActOnTarget(*f.treeView()); };
  static const auto textFocused = [](const F& f) { return f.TextFocused(); };
  static const auto canTransfer = [](const F& f) { return Manuscript::CanTransferSelection(f.Panes()); };
  static const CommandRow rows[] = {
      // File
      {ID_FILE_OPEN, [](F& f) { f.OpenTarget(); }},
      {ID_NEW_FOLDER, [](F& f) { TreeCommands::OnNewFolder(*f.treeView()); }},
      {ID_NEW_DOCUMENT, [](F& f) { TreeCommands::OnNewDocument(*f.treeView()); }},
      {ID_RENAME, [](F& f) { TreeCommands::OnRename(*f.treeView()); }, targetNotRoot},
      {ID_OVERWRITE_SAVE, [](F& f) { f.OverwriteSave(); }},
      {ID_SAVE_MANUSCRIPT_AS, [](F& f) { Manuscript::OnSaveManuscriptAs(f.Panes()); }},
      {ID_HISTORY, [](F& f) { f.ShowHistory(); }, [](const F& f) { return f.CanShowHistory(); }},
      {ID_APP_EXIT, [](F& f) { f.close(); }},
      // Edit
      {ID_EDIT_UNDO, OnFocusedBox<&CQLTextBox::Undo>, FocusedBoxCan<&CQLTextBox::CanUndo>},
      {ID_EDIT_REDO, OnFocusedBox<&CQLTextBox::Redo>, FocusedBoxCan<&CQLTextBox::CanRedo>},
      {ID_EDIT_CUT, OnFocusedBox<&CQLTextBox::Cut>, FocusedBoxCan<&CQLTextBox::HasSelection>},
      {ID_EDIT_COPY, OnFocusedBox<&CQLTextBox::Copy>, FocusedBoxCan<&CQLTextBox::HasSelection>},
      {ID_EDIT_PASTE, OnFocusedBox<&CQLTextBox::Paste>, FocusedBoxCan<&CQLTextBox::CanPaste>},
      {ID_EDIT_SELECT_ALL, OnFocusedBox<&CQLTextBox::SelectAll>, textFocused},
      {ID_DELETE, [](F& f) { NoteOps::OnDelete(f.Panes()); }, targetNotRoot},
      {ID_COPY_TO_FOLDER, [](F& f) { NoteOps::OnCopyToFolder(f.Panes()); }, targetNotRoot},
      {ID_MOVE_TO_FOLDER, [](F& f) { NoteOps::OnMoveToFolder(f.Panes()); }, targetNotRoot},
      {ID_COPY_TO_MANUSCRIPT, [](F& f) { Manuscript::OnCopyToManuscript(f.Panes()); }, canTransfer},
      {ID_MOVE_TO_MANUSCRIPT, [](F& f) { Manuscript::OnMoveToManuscript(f.Panes()); }, canTransfer},
      {ID_COPY_ALL_TO_MANUSCRIPT, [](F& f) { Manuscript::OnCopyAllToManuscript(f.Panes()); }},
      {ID_INSERT_PATH, [](F& f) { LinkOps::OnInsertPath(f.Panes()); },
       [](const F& f) { return LinkOps::CanInsertPath(f.Panes()); }},
      // Search, at the end of the Edit menu; next and previous look in the
      // focused text box, greyed while none has it.
      {ID_FIND_IN_NOTEBOOK, [](F& f) { f.SearchBar()->OpenBar(); }},
      {ID_FIND_NEXT, [](F& f) { f.FindInTextBox(false); }, textFocused},
      {ID_FIND_PREVIOUS, [](F& f) { f.FindInTextBox(true); }, textFocused},
      // View
      {ID_VIEW_TOOLBAR, [](F& f) { f.toolBar->setVisible(f.toolBar->isHidden()); }, nullptr,
       [](const F& f) { return f.toolBar != nullptr && !f.toolBar->isHidden(); }},
      {ID_VIEW_STATUS_BAR, [](F& f) { f.statusBarWidget->setVisible(f.statusBarWidget->isHidden()); },
       nullptr, [](const F& f) { return f.statusBarWidget != nullptr && !f.statusBarWidget->isHidden(); }},
      {ID_FONT, [](F& f) { f.ChooseFont(); }},
      {ID_SHOW_LINKS, [](F& f) { f.SetShowLinks(!f.showLinks); }, nullptr,
       [](const F& f) { return f.showLinks; }},
      {ID_REFRESH_LINKS, OnFocusedBox<&CQLTextBox::RefreshLinks>,
       FocusedBoxCan<&CQLTextBox::CanRefreshLinks>},
      {ID_OPEN_LINK, [](F& f) { LinkOps::OnOpenLink(f.Panes()); },
       [](const F& f) { return LinkOps::CanOpenLink(f.Panes()); }},
      // Help
      {ID_HELP_FINDER, [](F& f) { f.ShowHelp(false); }},
      {ID_HELP, [](F& f) { f.ShowHelp(true); }},
      {ID_APP_ABOUT, [](F& f) { ShowAboutBox(&f); }},
      // Keys without menu items. Ctrl+R, Ctrl+E, Ctrl+J, Ctrl+L and Ctrl+I are
      // in the accelerator table with no row: the router takes them from the
      // panes and nothing runs.
      {ID_NEXT_PANE, [](F& f) { f.FocusNextPane(true); }},
      {ID_PREV_PANE, [](F& f) { f.FocusNextPane(false); }},
  };
  return rows;
}

void CMainFrame::RegisterCommands() {
  for (const CommandRow& row : CommandRows()) {
    std::function<bool()> enabled, checked;
    if (row.enabled != nullptr) enabled = [this, rule = row.enabled] { return rule(*this); };
    if (row.checked != nullptr) checked = [this, rule = row.checked] { return rule(*this); };
    Register(row.id, [this, run = row.run] { run(*this); }, std::move(enabled), std::move(checked));
  }
}

void CMainFrame::ChooseFont() {
  FontChooser dialog(textBox1()->Font().format, this);
  if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
  const TextFont chosen{dialog.Format(), true};
  textBox1()->SetTextFont(chosen);
  textBox2()->SetTextFont(chosen);
}

void CMainFrame::ShowHelp(bool forWhereTheUserIs) {
  // Help the desktop cannot show (no help pages, no browser) is said in the
  // status bar, not only on the terminal.
  const QPointer<CMainFrame> self = this;
  const auto failed = [self] {
    if (self) self->ShowStatus(LoadString(kHelpCannotOpen));
  };
  // Help for where the user is: the pane with the focus, else the window.
  HelpTopic topic = HelpTopic::Contents;
  if (forWhereTheUserIs)
    topic = treeView()->HasFocus() ? HelpTopic::Tree : TextFocused() ? HelpTopic::Text : HelpTopic::Window;
  if (OpenHelp(this, topic, {}, failed)) return;
  if (topic == HelpTopic::Contents || !OpenHelp(this, HelpTopic::Contents, {}, failed)) failed();
}

void CMainFrame::ScheduleCommandUpdate() {
  if (updateScheduled) return;
  updateScheduled = true;
  QTimer::singleShot(0, this, [this] {
    updateScheduled = false;
    UpdateCommandStates();
  });
}

void CMainFrame::UpdateCommandStates() {
  // The toolbar's buttons (the menus refresh their own items as they open,
  // and keys ask their rule when pressed).
  for (int id : ToolbarCommands()) commands->Update(id);
}

void CMainFrame::UpdateModifiedIndicator() {
  const bool modified = textBox1()->IsModified() || textBox2()->IsModified();
  modifiedPane->setText(modified ? QStringLiteral("変更") : QString());
  modifiedPane->setAccessibleName(modified ? QStringLiteral("未保存の変更あり")
                                           : QStringLiteral("未保存の変更なし"));
}

void CMainFrame::ConnectCommandUpdates() {
  // The enable rules depend on the focus, the tree's selection, the boxes'
  // selections, undo histories and the clipboard; each change asks for one
  // refresh of the toolbar.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // A pane keeps its focus flag while a menu has the keyboard; when another
    // pane takes it, only that one has the focus.
    QWidget* panes[] = {treeView(), textBox1(), textBox2()};
    for (QWidget* pane : panes)
      if (now != nullptr && (now == pane || pane->isAncestorOf(now)))
        for (QWidget* other : panes) {
          if (other == pane) continue;
          if (auto* box = qobject_cast<CQLTextBox*>(other)) box->ForgetFocus();
          if (auto* tree = qobject_cast<CQLTreeView*>(other)) tree->ForgetFocus();
        }
    ScheduleCommandUpdate();
  });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
          [this] { ScheduleCommandUpdate(); });
  connect(treeView(), &QTreeWidget::currentItemChanged, this,
          [this] { ScheduleCommandUpdate(); });
  for (CQLTextBox* box : {textBox1(), textBox2()}) {
    connect(box, &QPlainTextEdit::selectionChanged, this, [this] { ScheduleCommandUpdate(); });
    connect(box, &QPlainTextEdit::copyAvailable, this, [this] { ScheduleCommandUpdate(); });
    connect(box, &QPlainTextEdit::undoAvailable, this, [this] { ScheduleCommandUpdate(); });
    connect(box, &QPlainTextEdit::modificationChanged, this, [this] { UpdateModifiedIndicator(); });
    // A load tells of the change while the old text goes, not always of the
    // clean state it ends in (an empty note): asked again once it is done.
    connect(box, &CQLTextBox::notePathChanged, this, [this] { UpdateModifiedIndicator(); });
  }
  UpdateModifiedIndicator();
}
