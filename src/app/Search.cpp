// The search bar of the tree pane and the find keys of the text boxes: what the
// window does with a result opened and with a term found or not.
#include <QLineEdit>
#include <QStatusBar>

#include "app/CMainFrame.h"
#include "ops/PatternFault.h"
#include "ops/SearchPanel.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "tree/CQLTreeView.h"

void CMainFrame::ConnectSearch(SearchPanel& panel) {
  panel.root = [this] { return rootDirectory; };
  panel.openNotes = [this] {
    // Both boxes' notes; the manuscript selected in the tree is one of them twice.
    const NoteDocument* upper = &textBox1()->Document();
    const NoteDocument* lower = &textBox2()->Document();
    return upper == lower ? std::vector<const NoteDocument*>{upper}
                          : std::vector<const NoteDocument*>{upper, lower};
  };
  panel.status = [this](const QString& message) { statusBarWidget->showMessage(message); };
  panel.open = [this](const SearchResult& result) { OpenSearchResult(result); };
  panel.closed = [this] { treeView()->setFocus(Qt::OtherFocusReason); };
}

void CMainFrame::OpenSearchResult(const SearchResult& result) {
  // Through the tree, as a click: the folders on the way are read, and the
  // note replaces the upper one after the usual save question (a note with
  // unsaved edits already there stays as it is).
  treeView()->ShowPath(result.path, true, false);
  CQLTextBox* box = textBox1();
  if (box->FilePath() != result.path) {
    // The question was cancelled, or the note is gone since the search.
    if (treeView()->SelectedNode().FullPath() != result.path)
      statusBarWidget->showMessage(QStringLiteral("ノートを開けませんでした。"));
    return;
  }
  if (!ShowResult(*box, result))
    statusBarWidget->showMessage(
        QStringLiteral("ノートが検索の後で変わり、%1 行目のあたりにはもう見つかりません。").arg(result.line));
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
  // A pattern that cannot be taken is said as the search bar says it, not
  // taken for one that found nothing.
  search::PatternError error;
  const auto pattern = panel->MakePattern(&error);
  if (!pattern) {
    statusBarWidget->showMessage(PatternFault::Describe(error));
    return;
  }
  switch (box->FindNext(*pattern, backward)) {
    case CQLTextBox::FindResult::Found:
      statusBarWidget->clearMessage();
      break;
    case CQLTextBox::FindResult::Wrapped:
      statusBarWidget->showMessage(backward ? QStringLiteral("先頭まで検索したので末尾から続けました。")
                                            : QStringLiteral("末尾まで検索したので先頭から続けました。"));
      break;
    case CQLTextBox::FindResult::NotFound:
      statusBarWidget->showMessage(QStringLiteral("「%1」は見つかりませんでした。").arg(panel->Term()));
      break;
  }
}
