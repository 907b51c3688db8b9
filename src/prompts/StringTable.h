#pragma once
// The program's string table (res/strings.inc), loaded by number. A number with
// no text gives the empty string.
#include <string>

std::string LoadString(int id);
