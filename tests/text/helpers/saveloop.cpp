// Saves the note named on the command line again and again through the text
// box, alternating a text of 'a's and one of 'b's of the note's own length,
// until it is killed. Prints "saving" once the first save is done.
#include <QApplication>
#include <cstdio>

#include "text/CQLTextBox.h"
#include "text/TextBoxRef.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const std::string note = argv[1];
  CQLTextBox box;
  TextBoxRef ref(&box);
  ref.LoadFile(note);
  const int size = box.toPlainText().size();
  for (unsigned round = 0;; ++round) {
    box.selectAll();
    box.insertPlainText(QString(size, QLatin1Char(round % 2 ? 'a' : 'b')));
    ref.SaveFile(note);
    if (box.IsModified()) return 1;  // a save failed: the test sees the exit
    if (round == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
