#include "text/CQLTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <new>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "links/LinkScanner.h"
#include "platform/ModalDialog.h"
#include "prompts/Prompt.h"
#include "text/FontChooser.h"
#include "text/TextOwnerFrame.h"
#include "text/TextStrings.h"

namespace {

constexpr QChar kParagraph(0x2029);

QString FromBytes(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string ToBytes(const QString& s) {
  QByteArray utf8 = s.toUtf8();
  return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// CR LF, a lone CR and a lone LF all end a paragraph; the box wants '\n'.
QString NormaliseLineEnds(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

Prompt::Window WindowOf(const QWidget* w) { return const_cast<QWidget*>(w); }

}  // namespace

CQLTextBox::CQLTextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  connect(document(), &QTextDocument::contentsChange, this, &CQLTextBox::OnContentsChange);
  ApplyFont();
}

CQLTextBox::~CQLTextBox() = default;

void CQLTextBox::Attach(TextOwnerFrame* owner, const std::string& name) {
  ownerFrame = owner;
  boxName = name;
}

std::string CQLTextBox::GetTextRange(int start, int end) const {
  const int last = document()->characterCount() - 1;
  start = std::clamp(start, 0, last);
  end = std::clamp(end, start, last);
  QTextCursor c(document());
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  QString text = c.selectedText();
  text.replace(kParagraph, QLatin1Char('\r'));
  return ToBytes(text);
}

bool CQLTextBox::IsModified() const { return document()->isModified(); }
void CQLTextBox::SetModified(bool modified) { document()->setModified(modified); }

// ---------------------------------------------------------------- documents

void CQLTextBox::LoadFile(const std::string& path) {
  // Everything is read and decoded before the box changes: a load that fails
  // leaves path, time, text and modified flag as they were.
  try {
    const DateTime time = File::GetLastWriteTime(path);
    std::optional<std::string> bytes = notefile::ReadFile(path);
    notefile::Decoded decoded;
    if (bytes) decoded = notefile::Decode(*bytes);
    if (!bytes || decoded.status == notefile::Status::TooLarge) {
      Prompt::Inform(WindowOf(this), textstrings::kTooLargeCaption, textstrings::kTooLargePrefix,
                     path, textstrings::kTooLargeText);
      return;
    }
    bytes.reset();
    QString text = FromBytes(decoded.text);
    decoded.text.clear();

    links.clear();
    linkStart = 0;
    linkEnd = -1;
    setPlainText(text);
    filePath = path;
    fileTime = time;
    noteFormat = decoded.format;
    readOnlyNote = decoded.status == notefile::Status::Undecodable;
    setReadOnly(readOnlyNote);
    MarkLinks();
    SetModified(false);
    if (readOnlyNote)
      Prompt::Inform(WindowOf(this), textstrings::kReadOnlyCaption, textstrings::kReadOnlyPrefix,
                     path, textstrings::kReadOnlyText);
  } catch (const CException& e) {
    Prompt::ReportError(WindowOf(this), e);
  } catch (const std::bad_alloc& e) {
    Prompt::ReportError(WindowOf(this), e);
  }
}

void CQLTextBox::SaveFile(const std::string& path) {
  try {
    if (readOnlyNote) {
      Prompt::Inform(WindowOf(this), textstrings::kCannotSaveCaption,
                     textstrings::kCannotSavePrefix, path, textstrings::kReadOnlySaveText);
      return;
    }
    QString raw = document()->toRawText();
    raw.replace(kParagraph, QLatin1Char('\n'));
    std::optional<std::string> bytes = notefile::Encode(ToBytes(raw), noteFormat);
    if (!bytes) {
      // Never write a note lossily: the text keeps its modified flag.
      Prompt::Inform(WindowOf(this), textstrings::kCannotSaveCaption,
                     textstrings::kCannotSavePrefix, path, textstrings::kUnencodableText);
      return;
    }
    notefile::WriteFile(path, *bytes);
    SetModified(false);
    // Our own write is not a change made by someone else: remember its time so
    // the next focus does not reload it.
    if (!filePath.empty() && path == filePath) fileTime = File::GetLastWriteTime(filePath);
  } catch (const CException& e) {
    Prompt::ReportError(WindowOf(this), e);
  } catch (const std::bad_alloc& e) {
    Prompt::ReportError(WindowOf(this), e);
  }
}

void CQLTextBox::SaveIfModified(const std::string& name) {
  if (!File::Exists(filePath)) return;
  if (!IsModified()) return;
  if (!name.empty() && Prompt::AskSaveChanges(WindowOf(this), name) != Prompt::IDYES) return;
  SaveFile(filePath);
}

void CQLTextBox::SaveIfModifiedAsk() { SaveIfModified(Path::GetFileName(filePath)); }
void CQLTextBox::SaveIfModifiedSilently() { SaveIfModified(std::string()); }

void CQLTextBox::RebaseFilePath(const std::string& oldPath, const std::string& newName) {
  filePath = Path::Rebase(filePath, oldPath, newName);
}

void CQLTextBox::ReloadIfChanged() {
  if (filePath.empty() || reloading) return;
  const DateTime t = File::GetLastWriteTime(filePath);
  if (!t.IsLaterThan(fileTime)) return;
  reloading = true;
  if (IsModified()) {
    // Unsaved work is never replaced without asking. No keeps it, and the new
    // time is remembered so the question comes again only after the next change.
    int answer = Prompt::Ask(WindowOf(this), textstrings::kReloadCaption,
                             textstrings::kReloadPrefix, Path::GetFileName(filePath),
                             textstrings::kReloadText);
    if (answer != Prompt::IDYES) {
      fileTime = t;
      reloading = false;
      return;
    }
  }
  LoadFile(filePath);
  // A reload that failed was reported once; do not report it again on every focus.
  if (t.IsLaterThan(fileTime)) fileTime = t;
  reloading = false;
}

// ---------------------------------------------------------------- editing

std::string CQLTextBox::GetText() const {
  QString raw = document()->toRawText();
  raw.replace(kParagraph, QStringLiteral("\r\n"));
  return ToBytes(raw);
}

std::string CQLTextBox::GetSelectedText() const {
  QString text = textCursor().selectedText();
  text.replace(kParagraph, QLatin1Char('\r'));
  return ToBytes(text);
}

void CQLTextBox::InsertText(const std::string& text) {
  if (readOnlyNote) return;
  QTextCursor c = textCursor();
  if (text.empty() && !c.hasSelection()) return;
  // Not undoable: the document keeps no step for it (and drops the earlier ones,
  // as the text they refer to is no longer what they changed).
  document()->setUndoRedoEnabled(false);
  c.insertText(NormaliseLineEnds(FromBytes(text)));
  document()->setUndoRedoEnabled(true);
  setTextCursor(c);
  SetModified(true);
}

void CQLTextBox::InsertLinkText(const std::string& text) {
  if (readOnlyNote || isReadOnly()) return;
  const QString inserted = NormaliseLineEnds(FromBytes(text));
  QTextCursor c = textCursor();
  const int start = c.selectionStart();
  c.insertText(inserted);  // one undo step
  setTextCursor(c);
  if (!ownLinks || !linksShown || inserted.isEmpty()) return;
  const bool modified = IsModified();
  const int end = start + int(inserted.size());
  // Marks the edit left around the insertion point merge with the new one.
  auto at = std::lower_bound(links.begin(), links.end(), start,
                             [](const std::pair<int, int>& r, int p) { return r.second < p; });
  int s = start, e = end;
  auto last = at;
  while (last != links.end() && last->first <= e) {
    s = std::min(s, last->first);
    e = std::max(e, last->second);
    ++last;
  }
  at = links.erase(at, last);
  links.insert(at, {s, e});
  const QTextBlock first = document()->findBlock(s);
  QTextBlock lastBlock = document()->findBlock(e);
  if (!lastBlock.isValid()) lastBlock = document()->lastBlock();
  ApplyLinkFormats(first.blockNumber(), lastBlock.blockNumber());
  SetModified(modified);
}

void CQLTextBox::Focus() { setFocus(Qt::OtherFocusReason); }

bool CQLTextBox::CanUndo() const { return document()->isUndoAvailable(); }
void CQLTextBox::Undo() { undo(); }
bool CQLTextBox::HasSelection() const { return textCursor().hasSelection(); }

void CQLTextBox::CopyTextToClipboard(const std::string& text) const {
  // Paragraph ends in the platform's form.
#ifdef _WIN32
  const QString lineEnd = QStringLiteral("\r\n");
#else
  const QString lineEnd = QStringLiteral("\n");
#endif
  QString t = NormaliseLineEnds(FromBytes(text));
  if (lineEnd != QStringLiteral("\n")) t.replace(QLatin1Char('\n'), lineEnd);
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(t);
}

void CQLTextBox::Cut() {
  if (!ownCut) {
    cut();
    return;
  }
  if (isReadOnly()) return;
  std::string text = GetSelectedText();
  QTextCursor c = textCursor();
  c.removeSelectedText();
  setTextCursor(c);
  CopyTextToClipboard(text);
}

void CQLTextBox::Copy() {
  if (!ownCopy) {
    copy();
    return;
  }
  CopyTextToClipboard(GetSelectedText());
}

bool CQLTextBox::CanPaste() const {
  if (isReadOnly()) return false;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasText();
}

void CQLTextBox::Paste() {
  if (!ownPaste) {
    paste();
    return;
  }
  if (isReadOnly()) return;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  // Plain text only; whatever formatting came with it is dropped.
  QString text = clipboard->text();
  if (text.isEmpty()) return;
  QTextCursor c = textCursor();
  c.insertText(NormaliseLineEnds(text));
  setTextCursor(c);
}

void CQLTextBox::SelectAll() {
  // The line at the top of the box stays there.
  const int v = verticalScrollBar()->value();
  const int h = horizontalScrollBar()->value();
  selectAll();
  verticalScrollBar()->setValue(v);
  horizontalScrollBar()->setValue(h);
}

// ---------------------------------------------------------------- edit modes

void CQLTextBox::LoadEditMode(const std::string&, const std::string&) {
  ownCut = ownCopy = ownPaste = ownShiftDown = ownLinks = ownDragSelect = true;
}

void CQLTextBox::SaveEditMode(const std::string&, const std::string&) const {}

void CQLTextBox::CopyEditModeFrom(const CQLTextBox& other) {
  ownCut = other.ownCut;
  ownCopy = other.ownCopy;
  ownPaste = other.ownPaste;
  ownShiftDown = other.ownShiftDown;
  ownLinks = other.ownLinks;
  ownDragSelect = other.ownDragSelect;
}

// ---------------------------------------------------------------- fonts

void CQLTextBox::LoadFont(const std::string& settingsPath, const std::string& section) {
  textFont.format = textfont::Read(settingsPath, section);
  ApplyFont();
}

void CQLTextBox::SaveFont(const std::string& settingsPath, const std::string& section) const {
  if (!textFont.changed) return;
  textfont::Write(textFont.format, settingsPath, section);
}

void CQLTextBox::ChooseFont() {
  FontChooser dialog(textFont.format);
  if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
  textFont.format = dialog.Format();
  textFont.changed = true;
  ApplyFont();
}

void CQLTextBox::CopyFontFrom(const CQLTextBox& other) {
  textFont = other.textFont;
  ApplyFont();
}

void CQLTextBox::ApplyFont() {
  const bool modified = IsModified();
  setFont(fontconv::ToQFont(textFont.format));
  QPalette p = palette();
  p.setColor(QPalette::Text, fontconv::ToQColor(textFont.format.textColor));
  setPalette(p);
  SetModified(modified);
}

// ---------------------------------------------------------------- links
//
// A mark is display only: a format range in the layout of the paragraph that
// holds it, plus the sorted list `links` used for hit tests. Nothing goes into
// the document, so marking sets no modified flag and leaves the undo history
// alone. The list follows edits (OnContentsChange) and only the paragraphs an
// edit touches get their layout formats again, so typing costs the same in a
// small note and in a large one.

void CQLTextBox::ShowLinks(bool on) {
  linksShown = on;
  if (on)
    MarkLinks();
  else
    UnmarkLinks();
}

void CQLTextBox::MarkLinks() {
  if (!ownLinks || !linksShown) return;
  const bool modified = IsModified();
  const std::string text = GetText();
  const auto spans = links::ScanLinks(text, PathStyle::Native);
  std::vector<std::size_t> offsets;
  offsets.reserve(spans.size() * 2);
  for (const auto& s : spans) {
    offsets.push_back(s.begin);
    offsets.push_back(s.end);
  }
  const auto positions = links::ToCharPositions(text, offsets, PathStyle::Native);
  std::vector<std::pair<int, int>> found;
  found.reserve(spans.size());
  for (std::size_t i = 0; i + 1 < positions.size(); i += 2)
    found.emplace_back(int(positions[i]), int(positions[i + 1]));

  // Marks already there stay (an edited link keeps its mark until a refresh).
  std::vector<std::pair<int, int>> merged;
  merged.reserve(found.size() + links.size());
  std::merge(links.begin(), links.end(), found.begin(), found.end(), std::back_inserter(merged));
  links.clear();
  for (const auto& r : merged) {
    if (r.first >= r.second) continue;
    if (!links.empty() && r.first < links.back().second)
      links.back().second = std::max(links.back().second, r.second);
    else
      links.push_back(r);
  }
  ApplyLinkFormats(0, document()->blockCount() - 1);
  SetModified(modified);
}

void CQLTextBox::UnmarkLinks() {
  if (!ownLinks) return;
  const bool modified = IsModified();
  links.clear();
  ApplyLinkFormats(0, document()->blockCount() - 1);
  SetModified(modified);
}

void CQLTextBox::RefreshLinks() {
  if (!linksShown) return;
  UnmarkLinks();
  MarkLinks();
}

void CQLTextBox::ApplyLinkFormats(int firstBlock, int lastBlock) {
  QTextDocument* doc = document();
  QTextBlock block = doc->findBlockByNumber(firstBlock);
  if (!block.isValid()) return;
  QTextCharFormat mark;
  mark.setFontUnderline(true);
  mark.setForeground(palette().color(QPalette::Link));

  const int from = block.position();
  int to = from;
  auto it = links.begin();
  for (; block.isValid() && block.blockNumber() <= lastBlock; block = block.next()) {
    const int start = block.position();
    const int end = start + block.length();
    to = end;
    it = std::lower_bound(it, links.end(), start,
                          [](const std::pair<int, int>& r, int p) { return r.second <= p; });
    QList<QTextLayout::FormatRange> ranges;
    for (auto j = it; j != links.end() && j->first < end; ++j) {
      const int s = std::max(j->first, start);
      const int e = std::min(j->second, end - 1);  // never the paragraph end itself
      if (s < e) ranges.append(QTextLayout::FormatRange{s - start, e - s, mark});
    }
    QTextLayout* layout = block.layout();
    if (!ranges.isEmpty() || !layout->formats().isEmpty()) layout->setFormats(ranges);
  }
  // Lay the paragraphs out again with their new formats; this is no edit.
  applyingMarks = true;
  doc->markContentsDirty(from, to - from);
  applyingMarks = false;
  viewport()->update();
}

void CQLTextBox::OnContentsChange(int position, int removed, int added) {
  if (applyingMarks || links.empty()) return;
  const int cutEnd = position + removed;
  const int delta = added - removed;
  // Marks wholly before the change stay; later ones move; a mark that overlaps
  // the removed text keeps the part outside it (and grows with text typed inside).
  auto first = std::lower_bound(links.begin(), links.end(), position,
                                [](const std::pair<int, int>& r, int p) { return r.second <= p; });
  auto out = first;
  for (auto it = first; it != links.end(); ++it) {
    int s = it->first, e = it->second;
    if (s >= cutEnd) {
      s += delta;
      e += delta;
    } else {
      if (s >= position) s = position + added;
      e = e > cutEnd ? e + delta : position;
    }
    if (s < e) *out++ = {s, e};
  }
  links.erase(out, links.end());

  // Only the paragraphs the edit touched need their formats again; the layout
  // is redone for them right after this signal.
  QTextDocument* doc = document();
  QTextBlock a = doc->findBlock(position);
  QTextBlock b = doc->findBlock(position + added);
  if (!a.isValid()) return;
  if (!b.isValid()) b = doc->lastBlock();
  QTextCharFormat mark;
  mark.setFontUnderline(true);
  mark.setForeground(palette().color(QPalette::Link));
  auto it = links.begin();
  for (QTextBlock block = a; block.isValid(); block = block.next()) {
    const int start = block.position();
    const int end = start + block.length();
    it = std::lower_bound(it, links.end(), start,
                          [](const std::pair<int, int>& r, int p) { return r.second <= p; });
    QList<QTextLayout::FormatRange> ranges;
    for (auto j = it; j != links.end() && j->first < end; ++j) {
      const int s = std::max(j->first, start);
      const int e = std::min(j->second, end - 1);
      if (s < e) ranges.append(QTextLayout::FormatRange{s - start, e - s, mark});
    }
    QTextLayout* layout = block.layout();
    if (!ranges.isEmpty() || !layout->formats().isEmpty()) layout->setFormats(ranges);
    if (block == b) break;
  }
}

std::vector<std::pair<int, int>> CQLTextBox::LinkRanges() const { return links; }

std::pair<int, int> CQLTextBox::LinkAt(int p) const {
  auto it = std::upper_bound(links.begin(), links.end(), p,
                             [](int v, const std::pair<int, int>& r) { return v < r.second; });
  if (it != links.end() && it->first <= p && p < it->second) return *it;
  return {-1, -1};
}

void CQLTextBox::ActivateLink(const std::string& text) {
  std::string kind;
  if (links::MatchUrl(text, 0).found)
    kind = links::KindName(links::LinkKind::Url);
  else if (links::MatchPath(text, 0).found)
    kind = links::KindName(links::LinkKind::Path);
  else if (links::MatchMail(text, 0).found)
    kind = links::KindName(links::LinkKind::Mail);
  else
    return;
  if (ownerFrame) ownerFrame->OpenLink(text, filePath, kind);
}

void CQLTextBox::OpenLinkAtSelection() {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart(), end = c.selectionEnd();
  if (start < linkStart || linkEnd < end)
    ActivateLink(GetTextRange(start, end));
  else
    ActivateLink(GetTextRange(linkStart, linkEnd));
}

bool CQLTextBox::CanOpenLink() const {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart(), end = c.selectionEnd();
  if (start >= linkStart && end <= linkEnd) return true;
  return start < end;
}

// ---------------------------------------------------------------- events

void CQLTextBox::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // Coming back from our own context menu is no new focus.
  if (event->reason() == Qt::PopupFocusReason && focused) return;
  focused = true;
  ReloadIfChanged();
}

void CQLTextBox::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // A context menu keeps the box the target of the text commands.
  if (event->reason() == Qt::PopupFocusReason) return;
  focused = false;
}

int CQLTextBox::CharAtPoint(const QPoint& point) const {
  // cursorForPosition gives the nearest caret place; the character under the
  // point is the one after it, or before it when the point is left of the caret.
  const QTextCursor c = cursorForPosition(point);
  int p = c.position();
  if (point.x() < cursorRect(c).x() && p > c.block().position()) --p;
  return p;
}

void CQLTextBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    const auto link = LinkAt(CharAtPoint(point));
    if (link.first >= 0) {
      linkStart = link.first;
      linkEnd = link.second;
    }
  }
  if (event->button() == Qt::RightButton) {
    // The context menu comes through contextMenuEvent; the text never sees the press.
    event->accept();
    return;
  }
  if (ownDragSelect && event->button() == Qt::LeftButton && !textCursor().hasSelection())
    dragAnchor = cursorForPosition(point).position();
  QPlainTextEdit::mousePressEvent(event);
}

void CQLTextBox::mouseMoveEvent(QMouseEvent* event) {
  if (ownDragSelect && dragAnchor >= 0 && (event->buttons() & Qt::LeftButton)) {
    // Character by character from the press point, not word by word.
    const int p = cursorForPosition(event->position().toPoint()).position();
    QTextCursor c(document());
    c.setPosition(std::min(dragAnchor, document()->characterCount() - 1));
    c.setPosition(p, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    event->accept();
    return;
  }
  QPlainTextEdit::mouseMoveEvent(event);
}

void CQLTextBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragAnchor = -1;
  QPlainTextEdit::mouseReleaseEvent(event);
}

void CQLTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const auto link = LinkAt(CharAtPoint(event->position().toPoint()));
    if (link.first >= 0) {
      // Opens the link once; no word gets selected.
      event->accept();
      ActivateLink(GetTextRange(link.first, link.second));
      return;
    }
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void CQLTextBox::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!ownerFrame) return;
  if (boxName != "textBox1" && boxName != "textBox2") return;
  // From the keyboard: just above and left of the box's corner.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(-1, -1))
                                                                   : event->globalPos();
  ownerFrame->ShowTextMenu(at);
}

void CQLTextBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (ownShiftDown && (event->modifiers() & Qt::ShiftModifier)) {
    if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down) {
      if (!textCursor().hasSelection()) keyAnchor = textCursor().position();
    }
    if (key == Qt::Key_Down) {
      ShiftDown();
      event->accept();
      return;
    }
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier) &&
      !isReadOnly()) {
    // A line break inside a paragraph has no place in a plain-text note: it is a
    // paragraph end like any other.
    QTextCursor c = textCursor();
    c.insertText(QStringLiteral("\n"));
    setTextCursor(c);
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

bool CQLTextBox::ShiftDown() {
  // Extend by exactly one display line, keeping the moving end's column.
  const QTextCursor cur = textCursor();
  const int start = cur.selectionStart(), end = cur.selectionEnd();
  const int moving = start == keyAnchor ? end : start;
  QTextDocument* doc = document();
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  QTextBlock block = doc->findBlock(moving);
  if (!block.isValid()) return false;
  layout->blockBoundingRect(block);  // lays the paragraph out if it is not yet
  QTextLayout* tl = block.layout();
  const int rel = moving - block.position();
  const QTextLine line = tl->lineForTextPosition(rel);
  if (!line.isValid()) return false;
  const qreal x = line.cursorToX(rel);
  QTextBlock nextBlock = block;
  QTextLine next;
  if (line.lineNumber() + 1 < tl->lineCount()) {
    next = tl->lineAt(line.lineNumber() + 1);
  } else {
    nextBlock = block.next();
    while (nextBlock.isValid() && !nextBlock.isVisible()) nextBlock = nextBlock.next();
    if (!nextBlock.isValid()) return false;  // the last line: nothing changes
    layout->blockBoundingRect(nextBlock);
    if (nextBlock.layout()->lineCount() == 0) return false;
    next = nextBlock.layout()->lineAt(0);
  }
  const int target = nextBlock.position() + next.xToCursor(x);
  QTextCursor c(doc);
  c.setPosition(std::min(keyAnchor, doc->characterCount() - 1));
  c.setPosition(target, QTextCursor::KeepAnchor);
  setTextCursor(c);
  ensureCursorVisible();
  return true;
}
