#pragma once
// Names a screen reader reads for the parts of Qt's own dialogs that come
// without one.
class QFileDialog;
class QWidget;

namespace AccessibleNames {

// Within root: each label's buddy takes the label's text (without its
// mnemonic and colon), a field standing in for a list takes the list's name,
// and a list without a label takes the name of the field above it. Parts
// named already keep their names.
void FromLabels(QWidget* root);

// Qt's file dialog: the above, the label of its folder box (a combo box
// reads its value, the folder, as its name) and the divider between the
// places and the files.
void OfFileDialog(QFileDialog& dialog);

}  // namespace AccessibleNames
