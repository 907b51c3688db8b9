#pragma once
// A search result as it is opened: the note, the match's place as the text
// searched counted it, and which text that was (the note's file as read, or
// the text a box held with its unsaved edits, at one revision). Offsets are
// used only in that very text; in any other (edited since, reloaded, another
// file) the match is found again near the line it was on.
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <string>

#include "fs/FileIdentity.h"
#include "search/Pattern.h"

class CQLTextBox;

struct SearchResult {
  std::string path;       // the note's full path
  std::size_t line = 0;   // 1 for the first line
  int position = 0;       // the match in the text searched (UTF-16 units, a line end counting one)
  int length = 0;
  QString match;          // the words found
  std::string lineText;   // the line they were found on (UTF-8; a window of a long line)
  std::shared_ptr<const search::Pattern> pattern;
  // The text searched: a box's document at a revision, or (document null)
  // the file with this identity.
  QPointer<QTextDocument> document;
  int revision = 0;
  FileIdentity file;
};

// Selects the result's match in the box, which holds its note: by the
// offsets when the box holds the text that was searched, else a match in the
// text the box holds now: on a line that is still the line it was found on
// (or holds it, or is held by it), the nearest such, else on the nearest
// line. False, with the caret put on the line it was on, when the text holds
// no match any more.
bool ShowResult(CQLTextBox& box, const SearchResult& result);
