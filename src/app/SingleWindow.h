#pragma once
// One window per notebook. The first start on a folder listens on a local
// socket named after the folder's real path, in a folder only this user can
// enter; a second start on the same folder asks that window to come to the
// front and ends. A start on another notebook asks the windows there where
// they lie, so as not to open exactly on top of one.
#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

#include "fs/OpenFile.h"

class SingleWindow : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    First,     // no window has the notebook: this start opens it
    Raised,    // the window that has it came to the front
    NoAnswer,  // a window has it but did not answer in time
  };

  // root: the notebook's folder as the command line gave it (made absolute
  // against currentDirectory). socketFolder: where the sockets live; empty
  // for the user's runtime folder.
  SingleWindow(const std::string& root, const std::string& currentDirectory,
               const std::string& socketFolder = {});

  // Holds a lock beside the socket meanwhile, so two starts at once cannot
  // both take the notebook.
  Outcome Claim(int timeoutMs = 2000);
  // Whether a second start on this notebook can be met at all (a private
  // folder for the socket was found).
  bool Guarded() const { return !socketPath_.isEmpty(); }
  // Opens the notebook although another window holds it (it did not answer).
  void TakeOver();
  const QString& SocketPath() const { return socketPath_; }

  // Where this window lies on the screen (its outer rectangle), told to a
  // start that asks; unset, such a start is told nothing.
  std::function<QRect()> place;
  // The outer rectangles of the other notebooks' windows on this display
  // that answered within timeoutMs altogether.
  QList<QRect> OtherWindows(int timeoutMs = 300) const;
  // Where a window wanted at `wanted` opens: a step down and right while
  // another window has its corner there (within a few pixels), starting again
  // at the top left of `available` when a step would leave it.
  static QPoint ClearOf(const QRect& wanted, const QList<QRect>& others, const QRect& available);

  // $XDG_RUNTIME_DIR when it is the user's own private folder, else a private
  // folder of ours in the temporary folder, else one in the data folder;
  // empty when none can be had.
  static std::string PrivateSocketFolder();

  // The window closes: its socket and its lock file go.
  ~SingleWindow() override;

 signals:
  // Another start asked for this notebook.
  void raiseRequested();

 private:
  void Listen();
  void OnNewConnection();
  // Opens and locks the lock file, the one its name still holds; -1 when it
  // cannot be had.
  fs::OpenFile Lock() const;

  QByteArray display_;  // the display this start is on
  QString socketFolder_;
  QString socketPath_;
  QLocalServer server_;
};
