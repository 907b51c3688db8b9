#pragma once
// Where a search or a key takes the selection in a text, worked out on the
// document alone (the boxes showing it lay it out at one width, so its lines
// are theirs). Positions are character positions (a paragraph end counting one).
#include <QString>

class QTextDocument;
namespace search {
class Pattern;
}

namespace textnav {

struct Found {
  enum Kind { None, Here, Wrapped } kind = None;
  int start = 0, end = 0;
};
// The first match of pattern starting at or after selectionEnd (backward: the
// last one starting before selectionStart), going round once past the end
// (the start). The notebook search's engine matches, line by line.
Found FindNext(const QTextDocument& text, int selectionStart, int selectionEnd,
               const search::Pattern& pattern, bool backward);

// The position one display line below moving, at the same column; -1 on the
// last line. Paragraphs not laid out yet are laid out.
int LineBelow(QTextDocument& text, int moving);

// The display-independent line holding p: its start and the position after
// its line end (a line inside a joined paragraph ends at U+2028).
struct Line {
  int start = 0, end = 0;
};
Line LineAround(const QTextDocument& text, int p);

}  // namespace textnav
