#pragma once
// What a user and a screen reader find on the bar above a box: its buttons,
// in order, and its message (the bar's accessible description).
#include <QList>
#include <QPushButton>
#include <QString>

#include "text/NoteBar.h"

inline QList<QPushButton*> BarButtons(const NoteBar& bar) {
  return bar.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

inline QString BarMessage(const NoteBar& bar) { return bar.accessibleDescription(); }
