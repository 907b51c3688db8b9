#pragma once
// A read-only view of two texts line by line: the hunks of history::DiffLines
// with three kept lines around each change, removed lines on light red, added
// ones on light green, a short header line before each hunk. The line numbers
// of both sides and a − / + sign are drawn in a margin left of the text, so
// they line up whatever the text's glyphs (full-width Japanese included) and
// are not part of the text a reader selects and copies. Each line is one
// block of the document; its kind is a property of the block's format.
#include <QPlainTextEdit>
#include <QString>
#include <QTextFormat>
#include <cstddef>
#include <string_view>
#include <vector>

class QTextBlock;

// A line of the view's document: what it is and its numbers, read from its
// block's format, where the margin and any other reader of the document find
// them.
namespace DiffBlock {
enum class Kind { Kept, Removed, Added, Header };
// The properties of a block's format that hold its Kind (an int) and, in a
// diff, its line numbers on the old and the new side.
constexpr int kKindProperty = QTextFormat::UserProperty + 1;
constexpr int kOldNumberProperty = QTextFormat::UserProperty + 2;
constexpr int kNewNumberProperty = QTextFormat::UserProperty + 3;

Kind KindOf(const QTextBlock& block);
// A block's line numbers on the old and the new side; 0 where it has none
// (a header, the side a line is not in). A text shown as it is numbers the
// new side.
std::size_t OldNumberOf(const QTextBlock& block);
std::size_t NewNumberOf(const QTextBlock& block);
}  // namespace DiffBlock

class DiffView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit DiffView(QWidget* parent = nullptr);

  // The differences turning oldText into newText (UTF-8, lines ending in LF,
  // a CR before it belonging to the line end). Identical texts show
  // "違いはありません。".
  void ShowDiff(std::string_view oldText, std::string_view newText);
  // One text as it is (UTF-8), its lines numbered in one column.
  void ShowText(std::string_view text);
  // No text, with a short line saying why.
  void ShowNothing(const QString& why);

  // The diff of two texts in a small modal dialog with a 閉じる button,
  // started through ModalDialog::Run. oldTitle and newTitle say what each
  // side is.
  static void ShowDialog(QWidget* parent, const QString& title, const QString& oldTitle,
                         std::string_view oldText, const QString& newTitle,
                         std::string_view newText);
  // "− <oldTitle> にだけある行　+ <newTitle> にだけある行": the line above a
  // diff that says which side is which.
  static QString Legend(const QString& oldTitle, const QString& newTitle);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Margin;
  struct Numbers {
    std::size_t oldNumber = 0, newNumber = 0;
  };

  // The margin's width: where every line's text starts.
  int MarginWidth() const;
  void Clear();
  void UpdateMargin();
  void PaintMargin(QPaintEvent* event);

  Margin* margin;
  bool textMode = false;
  std::size_t largestNumber = 0;
};
