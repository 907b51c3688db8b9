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
#include "prompts/CommandIds.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "tree/CQLTreeView.h"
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

bool CMainFrame::TextFocused() const {
  auto* self = const_cast<CMainFrame*>(this);
  return self->textBox1().IsFocused() || self->textBox2().IsFocused();
}

TextBoxRef CMainFrame::FocusedTextBox() {
  if (textBox1().IsFocused()) return textBox1();
  if (textBox2().IsFocused()) return textBox2();
  return TextBoxRef(nullptr);
}

void CMainFrame::RegisterCommands() {
  auto tree = [this] { return treeView(); };
  auto targetNotRoot = [this] { return TreeCommands::CanActOnTarget(treeView()); };
  auto textFocused = [this] { return TextFocused(); };
  auto focused = [this](bool (TextBoxRef::*rule)() const) {
    return [this, rule] {
      const TextBoxRef box = FocusedTextBox();
      return box.Box() != nullptr && (box.*rule)();
    };
  };
  auto onFocused = [this](void (TextBoxRef::*operation)() const) {
    return [this, operation] {
      const TextBoxRef box = FocusedTextBox();
      if (box.Box() != nullptr) (box.*operation)();
    };
  };

  // File
  Register(ID_FILE_OPEN, [this] { OpenTarget(); });
  Register(ID_NEW_FOLDER, [tree] { TreeCommands::OnNewFolder(tree()); });
  Register(ID_NEW_DOCUMENT, [tree] { TreeCommands::OnNewDocument(tree()); });
  Register(ID_RENAME, [tree] { TreeCommands::OnRename(tree()); }, targetNotRoot);
  Register(ID_OVERWRITE_SAVE, [this] { OverwriteSave(); });
  Register(ID_SAVE_MANUSCRIPT_AS, [this] { Manuscript::OnSaveManuscriptAs(*this); });
  Register(ID_APP_EXIT, [this] { close(); });

  // Edit
  Register(ID_EDIT_UNDO, onFocused(&TextBoxRef::Undo), focused(&TextBoxRef::CanUndo));
  Register(ID_EDIT_CUT, onFocused(&TextBoxRef::Cut), focused(&TextBoxRef::HasSelection));
  Register(ID_EDIT_COPY, onFocused(&TextBoxRef::Copy), focused(&TextBoxRef::HasSelection));
  Register(ID_EDIT_PASTE, onFocused(&TextBoxRef::Paste), focused(&TextBoxRef::CanPaste));
  Register(ID_EDIT_SELECT_ALL, onFocused(&TextBoxRef::SelectAll), textFocused);
  Register(ID_DELETE, [this] { NoteOps::OnDelete(*this); }, targetNotRoot);
  Register(ID_COPY_TO_FOLDER, [this] { NoteOps::OnCopyToFolder(*this); }, targetNotRoot);
  Register(ID_MOVE_TO_FOLDER, [this] { NoteOps::OnMoveToFolder(*this); }, targetNotRoot);
  // A drag in the tree is the same move or copy, onto the folder it was dropped on.
  connect(treeView().View(), &CQLTreeView::entryDropped, this,
          [this](const std::string& source, const std::string& folder, bool copy) {
            NoteOps::DropOnFolder(*this, source, folder, copy);
          });
  auto canTransfer = [this] { return Manuscript::CanTransferSelection(*this); };
  Register(ID_COPY_TO_MANUSCRIPT, [this] { Manuscript::OnCopyToManuscript(*this); }, canTransfer);
  Register(ID_MOVE_TO_MANUSCRIPT, [this] { Manuscript::OnMoveToManuscript(*this); }, canTransfer);
  Register(ID_COPY_ALL_TO_MANUSCRIPT, [this] { Manuscript::OnCopyAllToManuscript(*this); });
  Register(ID_INSERT_PATH, [this] { LinkOps::OnInsertPath(*this); },
           [this] { return LinkOps::CanInsertPath(*this); });

  // View
  Register(
      ID_VIEW_TOOLBAR, [this] { toolBar->setVisible(toolBar->isHidden()); }, {},
      [this] { return toolBar != nullptr && !toolBar->isHidden(); });
  Register(
      ID_VIEW_STATUS_BAR,
      [this] { statusBarWidget->setVisible(statusBarWidget->isHidden()); }, {},
      [this] { return statusBarWidget != nullptr && !statusBarWidget->isHidden(); });
  Register(ID_FONT, [this] {
    textBox1().ChooseFont();
    textBox2().CopyFontFrom(textBox1());
  });
  Register(
      ID_SHOW_LINKS, [this] { SetShowLinks(!showLinks); }, {}, [this] { return showLinks; });
  Register(ID_REFRESH_LINKS, onFocused(&TextBoxRef::RefreshLinks),
           focused(&TextBoxRef::CanRefreshLinks));
  Register(ID_OPEN_LINK, [this] { LinkOps::OnOpenLink(*this); },
           [this] { return LinkOps::CanOpenLink(*this); });

  // Help
  // Help the desktop cannot show (no help pages, no browser) is said in the
  // status bar, not only on the terminal.
  const auto helpFailed = [this] {
    const QPointer<CMainFrame> self = this;
    return [self] {
      if (self) self->ShowStatus(LoadString(kHelpCannotOpen));
    };
  };
  Register(ID_HELP_FINDER, [this, helpFailed] {
    if (!OpenHelp(this, HelpTopic::Contents, {}, helpFailed())) helpFailed()();
  });
  Register(ID_HELP, [this, helpFailed] {
    // Help for where the user is: the pane with the focus, else the window.
    HelpTopic topic = HelpTopic::Window;
    if (treeView().HasFocus()) {
      topic = HelpTopic::Tree;
    } else if (TextFocused()) {
      topic = HelpTopic::Text;
    }
    if (!OpenHelp(this, topic, {}, helpFailed()) &&
        !OpenHelp(this, HelpTopic::Contents, {}, helpFailed()))
      helpFailed()();
  });
  Register(ID_APP_ABOUT, [this] { ShowAboutBox(this); });

  // Keys without menu items. Ctrl+R, Ctrl+E, Ctrl+J, Ctrl+L and Ctrl+I are in
  // the accelerator table with no handler: the router takes them from the
  // panes and nothing runs.
  Register(ID_NEXT_PANE, [this] { FocusNextPane(true); });
  Register(ID_PREV_PANE, [this] { FocusNextPane(false); });

  // Search, at the end of the Edit menu.
  Register(ID_FIND_IN_NOTEBOOK, [this] { SearchBar()->OpenBar(); });
  // They look in the focused text box: greyed in the menu while none has it.
  Register(ID_FIND_NEXT, [this] { FindInTextBox(false); }, textFocused);
  Register(ID_FIND_PREVIOUS, [this] { FindInTextBox(true); }, textFocused);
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
  const bool modified = textBox1().Box()->IsModified() || textBox2().Box()->IsModified();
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
    QWidget* panes[] = {treeView().View(), textBox1().Box(), textBox2().Box()};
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
  connect(treeView().View(), &QTreeWidget::currentItemChanged, this,
          [this] { ScheduleCommandUpdate(); });
  for (CQLTextBox* box : {textBox1().Box(), textBox2().Box()}) {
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
