#pragma once
// The documents the boxes of one window show, so that a file shown in one box
// is the same document when the other box shows it. Holds them weakly: a
// document lives as long as a box shows it.
#include <memory>
#include <string>
#include <vector>

#include "note/NoteIdentity.h"

class NoteDocument;

class TextDocuments {
 public:
  // Where the documents of the window keep their journals of unsaved edits
  // (NoteDocument::SetJournalPlace); those added from now on, and those there.
  void SetJournalPlace(const std::string& folder, const std::string& notebookRoot);
  void Add(const std::shared_ptr<NoteDocument>& document);
  // A document other than `except` that holds the file at path, or null.
  std::shared_ptr<NoteDocument> Find(const std::string& path, const NoteDocument* except) const;

 private:
  mutable std::vector<std::weak_ptr<NoteDocument>> documents_;
  std::string journalFolder_;
  std::string notebookRoot_;
  notebook::Identity notebook_;
};
