#pragma once
// The right-hand pane of the main window: the note box (textBox1) over the
// manuscript box (textBox2) in one splitter.
#include <QFrame>

class CQLTextBox;
class QSplitter;

class CTextFrame : public QFrame {
  Q_OBJECT

 public:
  explicit CTextFrame(QWidget* parent = nullptr);

  QSplitter* TextSplitter() const { return textSplitter; }
  // Pane 0 is textBox1, pane 1 textBox2.
  CQLTextBox* Box(int row) const;

  // Height of the upper box.
  int GetUpperPaneHeight() const;
  // The upper box gets this height (at least 10 pixels).
  void SetUpperPaneHeight(int height);

 private:
  QSplitter* textSplitter;
};
