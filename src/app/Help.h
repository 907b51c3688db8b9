#pragma once
#include <functional>
// The help pages (help/index.html and its stylesheet) and opening them in the
// desktop's browser. They are looked for beside the program (the build tree),
// then in <program dir>/../share/quillery/help (a moved installation), then in
// the data directory the program was installed to.
#include <QString>
#include <QStringList>

enum class HelpTopic {
  Contents,  // the contents: the help menu's topic search
  Window,    // the window and its panes
  Tree,      // the note tree
  Text,      // the text boxes
  Commands,  // menus and commands
  Keys,      // keys
  Links,     // links
  Settings,  // the settings file
};

// Where the help is looked for, in order, for a program in `programDir`.
QStringList HelpSearchDirs(const QString& programDir);
// The first help/index.html found for a program in `programDir`; empty if none.
QString FindHelpFile(const QString& programDir);
// The file URL of the page for `topic` (an anchor of the one page), or an
// empty string when the help is not found.
QString HelpUrl(const QString& helpFile, HelpTopic topic);

// Opens the help at `topic` through the desktop's "open" (of window's seams),
// as a file URL, for the program in `programDir` (empty: the running
// program's directory). Returns false when no help file is found or the
// desktop could not open it.
class QWidget;
// failedLater: as for Shell::Open.
bool OpenHelp(const QWidget* window, HelpTopic topic = HelpTopic::Contents,
              const QString& programDir = QString(),
              const std::function<void()>& failedLater = {});
