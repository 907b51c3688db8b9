#pragma once
// The main window's parts as a user (and a screen reader) finds them: by the
// names they are built with.
#include <QMenu>
#include <QSplitter>
#include <QToolBar>

#include "app/CMainFrame.h"

inline QToolBar* ToolBarOf(const CMainFrame& frame) {
  return frame.findChild<QToolBar*>(QStringLiteral("toolBar"));
}

// The text boxes' context menu.
inline QMenu* TextMenuOf(const CMainFrame& frame) {
  return frame.findChild<QMenu*>(QStringLiteral("textMenu"));
}

// Tree pane | text panes.
inline QSplitter* MainSplitterOf(const CMainFrame& frame) {
  return frame.findChild<QSplitter*>(QStringLiteral("mainSplitter"));
}
