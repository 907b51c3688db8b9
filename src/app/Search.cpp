// The search bar of the tree pane and the find keys of the text boxes: what the
// window does with a result opened and with a term found or not.
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

#include "app/CMainFrame.h"
#include "ops/PatternFault.h"
#include "ops/SearchPanel.h"
#include "text/CQLTextBox.h"
#include "tree/CQLTreeView.h"

void CMainFrame::ConnectSearch(SearchPanel& panel) {
  panel.root = [this] { return rootDirectory; };
  panel.status = [this](const QString& message) { statusBarWidget->showMessage(message); };
  panel.open = [this](const std::string& path, int position, int length) {
    OpenSearchResult(path, position, length);
  };
  panel.closed = [this] { treeView()->setFocus(Qt::OtherFocusReason); };
}

void CMainFrame::OpenSearchResult(const std::string& path, int position, int length) {
  // Through the tree, as a click: the folders on the way are read, and the
  // note replaces the upper one after the usual save question.
  treeView()->ShowPath(path, true, false);
  CQLTextBox* box = textBox1();
  if (box->FilePath() != path) {
    // The question was cancelled, or the note is gone since the search.
    if (treeView()->SelectedNode().FullPath() != path)
      statusBarWidget->showMessage(QStringLiteral("ノートを開けませんでした。"));
    return;
  }
  box->SelectRange(position, length);
}

void CMainFrame::FindInTextBox(bool backward) {
  CQLTextBox* box = FocusedTextBox();
  if (box == nullptr) return;
  SearchPanel* panel = SearchBar();
  // With no term yet, the box's selection becomes the term.
  if (panel->Term().isEmpty()) {
    const QString selected = box->textCursor().selectedText();
    // Within one line only (a long note's joined lines are apart by U+2028).
    if (selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) ||
        selected.contains(QChar::LineSeparator))
      return;
    panel->SetTerm(selected);
  }
  const QString term = panel->Term();
  if (panel->PatternMode()) {
    // A pattern that cannot be read is said as the search bar says it, not
    // taken for one that found nothing.
    const QRegularExpression expression(term);
    if (!expression.isValid()) {
      statusBarWidget->showMessage(PatternFault::Describe(expression));
      return;
    }
  }
  switch (box->FindNext(term, panel->PatternMode(), backward)) {
    case CQLTextBox::FindResult::Found:
      statusBarWidget->clearMessage();
      break;
    case CQLTextBox::FindResult::Wrapped:
      statusBarWidget->showMessage(backward ? QStringLiteral("先頭まで検索したので末尾から続けました。")
                                            : QStringLiteral("末尾まで検索したので先頭から続けました。"));
      break;
    case CQLTextBox::FindResult::NotFound:
      statusBarWidget->showMessage(QStringLiteral("「%1」は見つかりませんでした。").arg(term));
      break;
  }
}
