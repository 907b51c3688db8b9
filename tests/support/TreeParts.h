#pragma once
// What a user finds of a tree's label edit: the field open over the label.
#include <QLineEdit>

#include "tree/CQLTreeView.h"

// The open label editor, or null while no label is being edited. A closed
// editor is hidden at once and deleted later, so only a shown one counts.
inline QLineEdit* LabelEditorOf(const CQLTreeView& view) {
  if (!view.IsLabelEditing()) return nullptr;
  for (QLineEdit* editor : view.viewport()->findChildren<QLineEdit*>())
    if (!editor->isHidden()) return editor;
  return nullptr;
}
