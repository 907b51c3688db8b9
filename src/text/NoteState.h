#pragma once
// What a text box knows of the file it shows: where it is, which state of the
// file it last read or wrote, how its bytes were found, and whether it may be
// written back. Both boxes share one while they show the same file, so that
// one file has one text. Plain C++.
#include <string>

#include "fs/DateTime.h"
#include "fs/FileIdentity.h"
#include "text/NoteFile.h"

struct NoteState {
  std::string filePath;
  DateTime fileTime;        // last-write time when loaded, as the box reports it
  FileIdentity identity;    // the file as last read or written by the box
  notefile::Format format;  // how the note's bytes were found; used to write it back
  // Why the note may not be written back: it could not be decoded, or it holds
  // characters the text box would not give back; shown, never saved.
  bool readOnly = false;
  bool joinedLines = false;  // a long note: several of its lines to a paragraph, U+2028 between
  // A joined UTF-8 note's text as it was decoded ('\n' line ends), for the
  // paragraphs not changed since; empty for other notes.
  std::string loadedText;
};
