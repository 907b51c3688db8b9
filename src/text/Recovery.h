#pragma once
// Where a modified text goes when the program must end without asking (the
// system ends the session or sends SIGTERM) and its own file cannot take it:
// ${XDG_DATA_HOME:-~/.local/share}/quillery/recovered/. The next start says
// which texts are there. Where that folder cannot be had safely (a link,
// another user's folder), the text goes beside the note, under a name that
// says what it is, and the program says where. Plain C++.
#include <string>
#include <string_view>
#include <vector>

namespace Recovery {

// The recovery folder, or "" when it cannot be used.
std::string Folder();
// Writes bytes to a new file of the folder named from the time and noteName;
// failing that, to a new file in fallbackFolder (the note's own folder) named
// the same way. Gives the path written, or "" when neither could take it.
std::string Save(std::string_view noteName, std::string_view bytes,
                 const std::string& fallbackFolder = {});
// The files saved there that no start has told of yet; from now on they count
// as told.
std::vector<std::string> TakeUntold();

}  // namespace Recovery
