#pragma once
// The documents of one window and their files' life on disk. A file shown in
// both boxes is one document (held weakly: a document lives as long as a box
// shows it). The manager watches each document's file and its folder, so a
// change another program makes reaches the document wherever the tree is
// (collapsed folders too); what came together is gathered for a moment, and
// nothing is told while a question, a menu or an operation is under way.
//
// The program's own writes are announced for as long as they last
// (ExpectedChange, which a document's write takes): the watch follows the
// file the write leaves, and the document's identity, which the write brings
// up to date, tells any later event of it from another program's change.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "note/NoteIdentity.h"

class NoteDocument;

class DocumentManager : public QObject {
  Q_OBJECT

 public:
  explicit DocumentManager(QObject* parent = nullptr);
  ~DocumentManager() override;

  // The notebook whose notes the documents are, and the folder where they
  // keep their journals of unsaved edits (NoteDocument::SetJournalPlace): for
  // the documents added from now on, and those there.
  void SetJournalPlace(const std::string& folder, const std::string& notebookRoot);
  void Add(const std::shared_ptr<NoteDocument>& document);
  // A document other than `except` that holds the file at path, or null.
  std::shared_ptr<NoteDocument> Find(const std::string& path, const NoteDocument* except) const;

  // Whether what the disk did must wait (beside a question, a menu or an
  // operation, which always make it wait): a label being edited, a drag.
  void SetMustWait(std::function<bool()> mustWait) { mustWait_ = std::move(mustWait); }
  // Looks at every document's file soon (something changed on disk nearby).
  void CheckSoon();
  // The paths watched now (the documents' files and folders).
  std::vector<std::string> Watched() const;

  // How long changes are gathered before they are looked at (milliseconds).
  static constexpr int kGatherMs = 200;

  // The program writes path while this lives: the write is its own.
  class ExpectedChange {
   public:
    ExpectedChange(DocumentManager* manager, std::string path);
    ~ExpectedChange();
    ExpectedChange(const ExpectedChange&) = delete;
    ExpectedChange& operator=(const ExpectedChange&) = delete;

   private:
    DocumentManager* manager_;
    std::string path_;
  };

 signals:
  // The file of document changed on disk, or went, by another program's hand.
  void changedOnDisk(NoteDocument* document);

 private:
  void Rewatch();
  void OnEvent(const QString& path);
  void Act();
  std::vector<std::shared_ptr<NoteDocument>> Alive() const;

  mutable std::vector<std::weak_ptr<NoteDocument>> documents_;
  std::string journalFolder_;
  std::string notebookRoot_;
  notebook::Identity notebook_;
  QFileSystemWatcher watcher_;
  QTimer timer_;
  std::map<std::string, int> expected_;  // paths being written by the program
  std::function<bool()> mustWait_;
  bool acting_ = false;
};
