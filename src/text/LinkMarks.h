#pragma once
// The link marks a box draws: the document's links near the view as the box's
// extra selections, and those of the paragraph holding an input method's
// composition painted by hand (Qt would draw them over the composition).
//
// The extra selections are rebuilt from the document's list, never while the
// document is being changed: Qt keeps the cursors of the marks in a set it
// restores after some changes, and a cursor freed meanwhile corrupts the heap.
// So a change only asks for a rebuild (Schedule), which runs from the event
// loop or before the next paint, whichever comes first.
#include <QRegion>
#include <QTextBlock>
#include <QTextCharFormat>

class CQLTextBox;

class LinkMarks {
 public:
  explicit LinkMarks(CQLTextBox& box) : box_(box) {}

  void Schedule();
  // Rebuilds the marks now when a rebuild was asked for (before a paint).
  void UpdateIfPending() {
    if (pending_) Update();
  }
  // The marks of the text about to go (a load): dropped, and nothing pending.
  void Clear();
  // Whether some marks are on screen: scrolling then brings in new ones.
  bool OnScreen() const { return onScreen_; }
  // After the box painted the exposed region.
  void PaintBesideComposition(const QRegion& exposed);

 private:
  void Update();
  QTextCharFormat Look() const;
  // The paragraph holding an input method's composition, else an invalid one.
  QTextBlock ComposingBlock() const;

  CQLTextBox& box_;
  bool updating_ = false;  // the extra selections are being rebuilt
  bool onScreen_ = false;  // some extra selections are set
  bool pending_ = false;   // a rebuild is asked for
};
