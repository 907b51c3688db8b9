#pragma once
// One window per notebook. The first start on a folder listens on a local
// socket named after the folder's real path, in a folder only this user can
// enter; a second start on the same folder asks that window to come to the
// front and ends. Different notebooks do not meet.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>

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
  int Lock() const;

  QString socketPath_;
  QLocalServer server_;
};
