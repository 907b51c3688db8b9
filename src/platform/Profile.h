#pragma once
// INI profile functions: sections and keys matched without regard to ASCII case,
// other lines kept as they are, a missing file/section/key giving the default,
// writing creating the file and section and replacing the file atomically.
// A settings file that is a symbolic link, read-only or no regular file is read
// (without waiting on a pipe) but never written.
#include <cstddef>
#include <string>
#include <string_view>

namespace Profile {

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& fileName);
// The value cut to bufferSize - 1 bytes, as a caller's buffer of that size holds it.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::string& fileName);
// False when the file could not be written (missing or unwritable directory, a
// link, a read-only or special file).
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& fileName);

}  // namespace Profile
