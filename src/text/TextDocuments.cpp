/*
 * Keeps weak references to the notes shown in one window and gives each the same journal place,
 * whether it was added before or after that place was set. A lookup by path then lets a second box
 * share a document that is already shown.
 */
#include "text/TextDocuments.h"

#include <algorithm>

#include "text/NoteDocument.h"

void TextDocuments::SetJournalPlace(const std::string& folder, const std::string& notebookRoot) {
  journalFolder_ = folder;
  notebookRoot_ = notebookRoot;
  notebook_ = notebook::Identity::Of(notebookRoot);
  for (const std::weak_ptr<NoteDocument>& weak : documents_)
    if (std::shared_ptr<NoteDocument> document = weak.lock())
      document->SetJournalPlace(folder, notebookRoot, notebook_);
}

void TextDocuments::Add(const std::shared_ptr<NoteDocument>& document) {
  document->SetJournalPlace(journalFolder_, notebookRoot_, notebook_);
  documents_.push_back(document);
}

std::shared_ptr<NoteDocument> TextDocuments::Find(const std::string& path,
                                                  const NoteDocument* except) const {
  // Expired entries are dropped only here, so a const lookup changes the list, which is mutable
  // for that.
  std::erase_if(documents_, [](const std::weak_ptr<NoteDocument>& d) { return d.expired(); });
  for (const std::weak_ptr<NoteDocument>& weak : documents_)
    if (std::shared_ptr<NoteDocument> document = weak.lock();
        document && document.get() != except && document->HoldsFile(path))
      return document;
  return nullptr;
}
