#pragma once
// Where a modified text goes when the program must end without asking (the
// system ends the session or sends SIGTERM) and its own file cannot take it:
// ${XDG_DATA_HOME:-~/.local/share}/quillery/recovered/. The next start says
// which texts are there. Plain C++.
#include <string>
#include <string_view>
#include <vector>

namespace Recovery {

std::string Folder();
// Writes bytes to a new file of the folder named from the time and noteName;
// gives its path, or "" when it could not be written.
std::string Save(std::string_view noteName, std::string_view bytes);
// The files saved there that no start has told of yet; from now on they count
// as told.
std::vector<std::string> TakeUntold();

}  // namespace Recovery
