#pragma once
// The folder and path selection dialogs' parts, found by the names they are
// built with: the tree, OK ("ok") and, in the path dialog, the "relative" and
// "absolute" switches.
#include <QAbstractButton>
#include <QDialog>

#include "tree/ClassQLTreeCtrl.h"

inline ClassQLTreeCtrl* PickerTree(const QDialog& dialog) {
  return dialog.findChild<ClassQLTreeCtrl*>(QStringLiteral("tree"));
}

inline QAbstractButton* PickerButton(const QDialog& dialog, const char* name) {
  return dialog.findChild<QAbstractButton*>(QLatin1String(name));
}
