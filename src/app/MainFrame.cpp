// The main window's windows, accessors, title, context menus, focus cycling and
// the initialisation of its contents at start-up.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/ActionRegistry.h"
#include "app/CMainFrame.h"
#include "app/CTextFrame.h"
#include "app/CommandTable.h"
#include "app/MenuBuilder.h"
#include "app/ResolveRoot.h"
#include "app/Resources.h"
#include "app/ShortcutRouter.h"
#include "app/VersionInfo.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "note/HistoryRecorder.h"
#include "ops/NoteOps.h"
#include "ops/SearchPanel.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "platform/Seams.h"
#include "prompts/CommandIds.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/NoteActions.h"
#include "text/NoteDocument.h"
#include "text/DocumentManager.h"
#include "text/Recovery.h"
#include "tree/CQLTreeView.h"
#include "tree/TreeWatch.h"
#include "tree/TreeIcons.h"

namespace {

QString StringEntry(int id) { return QString::fromUtf8(LoadString(id).c_str()); }

// Menus whose greyed items can be highlighted too, as on the platform the
// program comes from: the status bar then tells what such an item does.
class GreyedItemsHighlight : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Texts an earlier run saved to recovery files: caption, lead text.
constexpr int kRecoveredCaption = 218;
constexpr int kRecoveredText = 219;

}  // namespace

CMainFrame::CMainFrame(const std::string& commandLinePath, const std::string& currentDirectory,
                       Seams* seams, QWidget* parent)
    : QMainWindow(parent) {
  setObjectName(QStringLiteral("mainFrame"));
  // Before anything can ask a question: the start-up's messages are this
  // window's too.
  if (seams != nullptr) Seams::Attach(this, seams);
  setWindowIcon(QIcon(QString::fromUtf8(Resources::ProgramIconPath())));
  actions = new ActionRegistry(LoadString, this);
  actions->CreateAll();
  commands = std::make_unique<CommandTable>(actions);

  CreateClient();
  RegisterCommands();
  InitializeContents(commandLinePath, currentDirectory);
  CreateBars();
  UpdateFrameTitle();

  router = new ShortcutRouter(*commands, this, this);
  router->SetLineEditing(
      [this] { return treeView()->IsLabelEditing() || SearchBar()->Field()->hasFocus(); });
  qApp->installEventFilter(router);

  ConnectCommandUpdates();
  UpdateCommandStates();
  // The tree is the window's active pane: it has the keyboard first.
  treeView()->setFocus(Qt::OtherFocusReason);
  // Once the window is up: what the user must know before working.
  QTimer::singleShot(0, this, [this] {
    TellAboutSettingsFile();
    TellAboutRecoveredTexts();
    OfferUnsavedChanges();
  });
}

CMainFrame::~CMainFrame() {
  // The end without questions was this window's; whatever runs after it (a
  // test, another window) asks and opens dialogs again.
  ModalDialog::EndAll(false);
  Seams::Attach(this, nullptr);
  // The panes outlive this part of the object while the base class deletes
  // them: nothing they do on the way may call back into the frame.
  if (router != nullptr) qApp->removeEventFilter(router);
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
  treeView()->disconnect(this);
  textBox1()->disconnect(this);
  textBox2()->disconnect(this);
}

void CMainFrame::CreateClient() {
  mainSplitter = new QSplitter(Qt::Horizontal, this);
  mainSplitter->setObjectName(QStringLiteral("mainSplitter"));
  mainSplitter->setAccessibleName(QStringLiteral("ツリーとテキスト"));
  mainSplitter->setChildrenCollapsible(false);
  // The tree pane: the search bar (hidden until asked for) above the tree.
  auto* treePane = new QWidget(mainSplitter);
  treePane->setObjectName(QStringLiteral("treePane"));
  treePane->setAccessibleName(QStringLiteral("ツリー ペイン"));
  auto* search = new SearchPanel(treePane);
  search->setObjectName(QStringLiteral("searchPanel"));
  auto* tree = new CQLTreeView(treePane);
  tree->setObjectName(QStringLiteral("treeView"));
  tree->setAccessibleName(QStringLiteral("ノートのツリー"));
  auto* paneLayout = new QVBoxLayout(treePane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(2);
  paneLayout->addWidget(search, 1);
  paneLayout->addWidget(tree, 2);
  ConnectSearch(*search);
  auto* textFrame = new CTextFrame(mainSplitter);
  mainSplitter->addWidget(treePane);
  mainSplitter->addWidget(textFrame);
  // A wider window widens the texts; the tree keeps the width it was given.
  mainSplitter->setStretchFactor(0, 0);
  mainSplitter->setStretchFactor(1, 1);
  setCentralWidget(mainSplitter);
}

void CMainFrame::CreateBars() {
  BuildMenuBar(menuBar(), *actions);

  toolBar = new QToolBar(QStringLiteral("ツール バー"), this);
  toolBar->setObjectName(QStringLiteral("toolBar"));
  BuildToolBar(toolBar, *actions);
  // The bar stays where it is: it neither floats nor docks elsewhere, and the
  // window offers no menu to hide it other than the View menu.
  toolBar->setMovable(false);
  toolBar->setFloatable(false);
  toolBar->setAllowedAreas(Qt::TopToolBarArea);
  toolBar->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, toolBar);
  setContextMenuPolicy(Qt::NoContextMenu);

  statusBarWidget = new QStatusBar(this);
  statusBarWidget->setObjectName(QStringLiteral("statusBar"));
  statusBarWidget->setAccessibleName(QStringLiteral("ステータス バー"));
  messagePane = new QLabel(StringEntry(57345), statusBarWidget);
  messagePane->setObjectName(QStringLiteral("messagePane"));
  messagePane->setMinimumWidth(1);
  statusBarWidget->addWidget(messagePane, 1);
  // The idle text gives way to a temporary message, explicitly: QStatusBar
  // hides it without marking it hidden, so whatever shows the bar's children
  // again drew it over the message.
  connect(statusBarWidget, &QStatusBar::messageChanged, messagePane,
          [this](const QString& message) { messagePane->setVisible(message.isEmpty()); });
  // 変更 while either box holds unsaved changes; the title stays as it is.
  modifiedPane = new QLabel(statusBarWidget);
  modifiedPane->setObjectName(QStringLiteral("modifiedIndicator"));
  modifiedPane->setAccessibleName(QStringLiteral("未保存の変更なし"));
  modifiedPane->setAlignment(Qt::AlignCenter);
  modifiedPane->setFrameShape(QFrame::Panel);
  modifiedPane->setFrameShadow(QFrame::Sunken);
  modifiedPane->setMinimumWidth(modifiedPane->fontMetrics().horizontalAdvance(QStringLiteral("変更")) + 12);
  statusBarWidget->addPermanentWidget(modifiedPane);
  // The lock-key states are not something Qt reports on every platform; the
  // indicators are shown as the framework's panes, dimmed.
  for (int id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL}) {
    auto* indicator = new QLabel(StringEntry(id), statusBarWidget);
    indicator->setObjectName(QStringLiteral("indicator%1").arg(id));
    indicator->setAlignment(Qt::AlignCenter);
    indicator->setFrameShape(QFrame::Panel);
    indicator->setFrameShadow(QFrame::Sunken);
    indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) +
                               12);
    indicator->setEnabled(false);
    statusBarWidget->addPermanentWidget(indicator);
  }
  setStatusBar(statusBarWidget);

  // A highlighted menu item shows its prompt, greyed or not, in the main menu
  // and the context menus alike; the idle text comes back when the menu closes
  // and after a toolbar button's command.
  QList<QMenu*> menus = menuBar()->findChildren<QMenu*>();
  menus << treeMenu << textMenu;
  auto* menuStyle = new GreyedItemsHighlight;
  menuStyle->setParent(this);
  for (QMenu* menu : menus) {
    menu->setStyle(menuStyle);
    connect(menu, &QMenu::hovered, this,
            [this](QAction* action) { statusBarWidget->showMessage(action->statusTip()); });
    connect(menu, &QMenu::aboutToHide, statusBarWidget, &QStatusBar::clearMessage);
  }
  connect(toolBar, &QToolBar::actionTriggered, statusBarWidget, &QStatusBar::clearMessage);
  // A message longer than the bar is cut at its end: the whole of it is the
  // bar's tooltip while it is shown.
  connect(statusBarWidget, &QStatusBar::messageChanged, statusBarWidget, &QWidget::setToolTip);
}

// --- Accessors

CQLTreeView* CMainFrame::treeView() const {
  return (
      mainSplitter->widget(0)->findChild<CQLTreeView*>(QString(), Qt::FindDirectChildrenOnly));
}

SearchPanel* CMainFrame::SearchBar() const {
  return mainSplitter->widget(0)->findChild<SearchPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

CTextFrame* CMainFrame::TextFrame() const {
  return qobject_cast<CTextFrame*>(mainSplitter->widget(1));
}

CQLTextBox* CMainFrame::textBox1() const { return TextFrame()->Box(0); }

CQLTextBox* CMainFrame::textBox2() const { return TextFrame()->Box(1); }

OpsPanes CMainFrame::Panes() const {
  // The panes are the window's to change, whoever asks for them.
  auto* self = const_cast<CMainFrame*>(this);
  OpsPanes panes;
  panes.window = self;
  panes.tree = treeView();
  panes.box1 = textBox1();
  panes.box2 = textBox2();
  panes.root = rootDirectory;
  panes.defaultDocument = defaultDocumentPath;
  panes.tellStatus = [self](const std::string& text) { self->ShowStatus(text); };
  panes.history = history.get();
  return panes;
}

int CMainFrame::GetUpperPaneHeight() const { return TextFrame()->GetUpperPaneHeight(); }

void CMainFrame::SetUpperPaneHeight(int height) { TextFrame()->SetUpperPaneHeight(height); }

std::string CMainFrame::SettingsPath() const {
  return Path::Combine(rootDirectory, settingsFileName);
}

// --- Title

void CMainFrame::UpdateFrameTitle() {
  const std::string title = GetProductName() + " - " + rootDirectory;
  setWindowTitle(qtbytes::FromPath(title));
}

// --- Start-up

void CMainFrame::InitializeContents(const std::string& commandLinePath,
                                    const std::string& currentDirectory) {
  const RootResolution root = ResolveRoot(commandLinePath, currentDirectory);
  rootDirectory = root.rootDirectory;
  settingsFileName = root.settingsFileName;

  documents = std::make_unique<DocumentManager>();
  textBox1()->Attach("textBox1", rootDirectory, documents.get());
  textBox2()->Attach("textBox2", rootDirectory, documents.get());
  KeepJournals();
  KeepHistory();
  treeView()->SetImageList(TreeIcons::ImageList());
  // Before anything is loaded: the folders opened and the files shown from
  // the start are watched too.
  treeView()->SetWindowed(true);
  ConnectPanes();

  treeMenu = BuildMenu(IDR_TREE_MENU, 0, *actions, this);
  treeMenu->setObjectName(QStringLiteral("treeMenu"));
  textMenu = BuildMenu(IDR_TEXT_MENU, 0, *actions, this);
  textMenu->setObjectName(QStringLiteral("textMenu"));

  const LoadedSettings settings = LoadSettings();

  // The two fixed files are made new when missing, never through a link that
  // dangles where they should be.
  defaultDocumentPath = Path::Combine(rootDirectory, settings.defaultDocumentFileName);
  if (!File::Exists(defaultDocumentPath)) File::CreateNew(defaultDocumentPath);

  const std::string manuscriptPath = Path::Combine(rootDirectory, settings.manuscriptFileName);
  if (!File::Exists(manuscriptPath)) File::CreateNew(manuscriptPath);
  textBox2()->LoadFile(manuscriptPath);

  treeView()->LoadTree(rootDirectory, settings.pathToSelect, true);
  const TreeNode selected = treeView()->SelectedNode();
  if (selected.IsValid() && selected.IsFolder()) ShowDefaultDocument();
}

void CMainFrame::ShowDefaultDocument() {
  if (!File::Exists(defaultDocumentPath)) File::CreateNew(defaultDocumentPath);
  textBox1()->LoadFile(defaultDocumentPath);
}

void CMainFrame::TellAboutRecoveredTexts() {
  const std::vector<std::string> recovered = Recovery::TakeUntold();
  if (recovered.empty()) return;
  std::string text = LoadString(kRecoveredText);
  for (const std::string& path : recovered) text += "\n" + path;
  Prompt::Show(this, text, LoadString(kRecoveredCaption), Prompt::OK, Prompt::IconInformation);
}

// --- Context menus

void CMainFrame::ShowTreeMenu(const QPoint& globalPos, bool fromMouse) {
  if (ModalDialog::Ending()) return;
  if (!fromMouse) {
    treeMenu->exec(globalPos);
    return;
  }
  // A command chosen in the menu of a right-click runs after the menu has
  // closed (it is queued), while the tree still names the right-clicked item.
  postMenuChoice = true;
  postedCommand = 0;
  treeMenu->exec(globalPos);
  postMenuChoice = false;
  if (postedCommand == 0) treeView()->ForgetPointer();
  postedCommand = 0;
}

void CMainFrame::ShowTextMenu(const QPoint& globalPos) {
  if (!ModalDialog::Ending()) textMenu->exec(globalPos);
}

// --- What the panes tell

void CMainFrame::ConnectPanes() {
  CQLTreeView* tree = treeView();
  connect(tree, &CQLTreeView::selectionChanged, this, &CMainFrame::OnTreeSelectionChanged);
  connect(tree, &CQLTreeView::contextMenuRequested, this, &CMainFrame::ShowTreeMenu);
  connect(tree, &CQLTreeView::labelEdited, this, &CMainFrame::OnTreeLabelEdited);
  // A drag in the tree is the move or copy of the Edit menu, onto the folder
  // it was dropped on.
  connect(tree, &CQLTreeView::entryDropped, this,
          [this](const std::string& source, const std::string& folder, bool copy) {
            NoteOps::DropOnFolder(Panes(), source, folder, copy);
          });
  TreeWatch* watch = tree->Watch();
  // Unsaved text above stays when the selected note goes on disk.
  watch->SetKeepsText([this] {
    return textBox1()->IsModified() && &textBox1()->Document() != &textBox2()->Document();
  });
  // The documents watch their own files; a folder the tree read again is
  // a hint that one of them may have changed too.
  connect(watch, &TreeWatch::changedOnDisk, documents.get(), &DocumentManager::CheckSoon);
  connect(documents.get(), &DocumentManager::changedOnDisk, this, &CMainFrame::OnChangedOnDisk);
  documents->SetMustWait([tree] { return tree->IsLabelEditing() || tree->IsDragging(); });
  for (CQLTextBox* box : {textBox1(), textBox2()}) {
    connect(box, &CQLTextBox::linkActivated, this, &CMainFrame::OpenLink);
    connect(box, &CQLTextBox::contextMenuRequested, this, &CMainFrame::ShowTextMenu);
    connect(box, &CQLTextBox::noteWritten, this,
            [this, box](const std::string& path) { OnNoteWritten(*box, path); });
  }
}

void CMainFrame::OnChangedOnDisk(NoteDocument* document) {
  // What another program wrote is kept in the history once noticed, before a
  // reload shows it or the user's text goes over it.
  if (document->CheckDisk() == NoteDocument::OnDisk::Changed)
    RecordFound(document->Path(), history::Found::Elsewhere);
  for (CQLTextBox* box : {textBox1(), textBox2()})
    if (&box->Document() == document) NoteActions::ReloadIfChanged(*box);
}

// --- Focus cycling

void CMainFrame::FocusNextPane(bool forward) {
  // The panes' own focus flags decide, tested tree first.
  const bool inTree = treeView()->HasFocus();
  const bool inBox1 = !inTree && textBox1()->IsFocused();
  const bool inBox2 = !inTree && !inBox1 && textBox2()->IsFocused();
  if (inTree) {
    forward ? textBox1()->Focus() : textBox2()->Focus();
  } else if (inBox1) {
    forward ? textBox2()->Focus() : treeView()->setFocus(Qt::ShortcutFocusReason);
  } else if (inBox2) {
    forward ? treeView()->setFocus(Qt::ShortcutFocusReason) : textBox1()->Focus();
  }
}

// --- Renames reported by the tree

void CMainFrame::OnTreeLabelEdited(TreeNode node, const std::string& oldLabel,
                                   const std::string& newName) {
  if (newName.empty()) return;
  if (node.IsDocument() || node.IsFolder()) {
    // Both boxes follow a note that was renamed, or one in a renamed folder.
    const std::string oldPath =
        Path::Combine(Path::GetDirectoryName(node.FullPath()), oldLabel);
    textBox1()->Document().Rebase(oldPath, newName);
    if (&textBox2()->Document() != &textBox1()->Document())
      textBox2()->Document().Rebase(oldPath, newName);
    RecordMove(Panes(), oldPath, node.FullPath());
  }
}
