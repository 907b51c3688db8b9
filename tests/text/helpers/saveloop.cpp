// Saves the note named on the command line again and again through its
// document, alternating a text of 'a's and one of 'b's of the note's own
// length, until it is killed. Prints "saving" once the first save is done.
#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

#include "text/NoteDocument.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const std::string note = argv[1];
  NoteDocument document;
  NoteDocument::Read read = NoteDocument::ReadFile(note);
  if (read.outcome != NoteDocument::Read::Ok) return 2;
  document.Take(std::move(read));
  const int size = document.Text()->characterCount() - 1;
  for (unsigned round = 0;; ++round) {
    QTextCursor all(document.Text());
    all.select(QTextCursor::Document);
    all.insertText(QString(size, QLatin1Char(round % 2 ? 'a' : 'b')));
    // A save that failed: the test sees the exit.
    if (document.Write(note).outcome != Note::WriteResult::Written) return 1;
    if (round == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
