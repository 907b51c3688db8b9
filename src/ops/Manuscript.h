#pragma once
// Carrying text from the note (textBox1) into the manuscript (textBox2), and
// writing the manuscript under a new name.
struct OpsPanes;

namespace Manuscript {

void OnCopyToManuscript(const OpsPanes& panes);     // ID_COPY_TO_MANUSCRIPT
void OnMoveToManuscript(const OpsPanes& panes);     // ID_MOVE_TO_MANUSCRIPT
void OnCopyAllToManuscript(const OpsPanes& panes);  // ID_COPY_ALL_TO_MANUSCRIPT (always enabled)
void OnSaveManuscriptAs(const OpsPanes& panes);     // ID_SAVE_MANUSCRIPT_AS (always enabled)
// Enable rule of ID_COPY_TO_MANUSCRIPT and ID_MOVE_TO_MANUSCRIPT: textBox1 has
// a selection.
bool CanTransferSelection(const OpsPanes& panes);

}  // namespace Manuscript
