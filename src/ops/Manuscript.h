#pragma once
// Carrying text from the note (textBox1) into the manuscript (textBox2), and
// writing the manuscript under a new name (commands 135, 136, 137, 32777).
class OpsHost;

namespace Manuscript {

inline constexpr int kCopyToManuscript = 135;
inline constexpr int kMoveToManuscript = 136;
inline constexpr int kCopyAllToManuscript = 137;
inline constexpr int kSaveManuscriptAs = 32777;

void OnCopyToManuscript(OpsHost& host);     // 135
void OnMoveToManuscript(OpsHost& host);     // 136
void OnCopyAllToManuscript(OpsHost& host);  // 137 (always enabled)
void OnSaveManuscriptAs(OpsHost& host);     // 32777 (always enabled)
// Enable rule of 135 and 136: textBox1 has a selection.
bool CanTransferSelection(OpsHost& host);

}  // namespace Manuscript
