#pragma once
// Carrying text from the note (textBox1) into the manuscript (textBox2), and
// writing the manuscript under a new name.
class OpsHost;

namespace Manuscript {

void OnCopyToManuscript(OpsHost& host);     // ID_COPY_TO_MANUSCRIPT
void OnMoveToManuscript(OpsHost& host);     // ID_MOVE_TO_MANUSCRIPT
void OnCopyAllToManuscript(OpsHost& host);  // ID_COPY_ALL_TO_MANUSCRIPT (always enabled)
void OnSaveManuscriptAs(OpsHost& host);     // ID_SAVE_MANUSCRIPT_AS (always enabled)
// Enable rule of ID_COPY_TO_MANUSCRIPT and ID_MOVE_TO_MANUSCRIPT: textBox1 has
// a selection.
bool CanTransferSelection(OpsHost& host);

}  // namespace Manuscript
