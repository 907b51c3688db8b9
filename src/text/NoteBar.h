#pragma once
// The bar at the top of a text box that tells what happened to its note on
// disk (another program changed it, moved it away, or its folder went; a
// reload opened it read-only) and offers what can be done, as editors do for
// files changed on disk. It is never modal and never takes the keyboard: keys
// typed in the box stay in the box, and the bar waits, as long as need be,
// for a click on one of its buttons (or for the keyboard to be moved to it).
#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

class QLayout;
class QLabel;
class QPushButton;

class NoteBar : public QFrame {
  Q_OBJECT

 public:
  explicit NoteBar(QWidget* parent);

  // What the bar tells, one list for every caller, so that a change told
  // already is not told again and no two callers' kinds can be taken for
  // each other.
  enum class Kind {
    None,
    Changed,     // another program changed the note
    Gone,        // the note is gone from its place
    FolderGone,  // its folder is gone
    Replaced,    // something else stands under its name
    Info,        // a word to read, closed by its button
    Restored,    // a text brought back from a journal
  };

  struct Action {
    QString text;
    std::function<void()> run;  // after the bar has gone
  };
  // Shows message with these buttons, in place of what the bar showed.
  void Show(Kind kind, const QString& message, std::vector<Action> actions);
  void Dismiss();
  bool IsShown() const { return shown_; }
  Kind Shown() const { return shown_ ? kind_ : Kind::None; }

 signals:
  // The bar came or went: the box makes room for it.
  void changed();

 private:
  QList<QPushButton*> Buttons() const;

  QLabel* label_;
  QLayout* buttons_;
  bool shown_ = false;
  Kind kind_ = Kind::None;
};
