#include "text/Recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "fs/AtomicFile.h"
#include "fs/DirectoryInfo.h"
#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"

namespace Recovery {
namespace {

// The names already told of, one a line, in a hidden file of the folder.
constexpr const char* kTold = ".told";

}  // namespace

std::string Folder() { return Directory::OwnDataFolder("quillery/recovered"); }

namespace {

// A new file in folder named from the time and noteName; its path, or "".
std::string SaveIn(const std::string& folder, std::string_view noteName, std::string_view bytes,
                   std::string_view tag) {
  if (folder.empty()) return {};
  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S-", &local);
  const std::string name =
      std::string(stamp) + std::string(tag) + std::string(noteName.empty() ? "note.txt" : noteName);
  AtomicFile::Options options;
  options.links = AtomicFile::Links::Refuse;
  options.replace = false;
  options.mode = 0600;
  // Two texts of one name in one second: the second gets a number.
  for (int n = 0; n < 100; ++n) {
    const std::string path =
        Path::Combine(folder, n == 0 ? name : std::to_string(n) + "-" + name);
    try {
      AtomicFile::Write(path, bytes, options);
      return path;
    } catch (const CFileException& e) {
      if (e.m_lOsError != EEXIST) return {};
    }
  }
  return {};
}

}  // namespace

std::string Save(std::string_view noteName, std::string_view bytes,
                 const std::string& fallbackFolder) {
  std::string saved = SaveIn(Folder(), noteName, bytes, {});
  if (saved.empty()) {
    // Never dropped: beside the note, where the tree shows it, and said.
    saved = SaveIn(fallbackFolder, noteName, bytes, "recovered-");
    if (!saved.empty())
      std::fprintf(stderr, "quillery: the recovery folder cannot be used; the unsaved text of %s is in %s\n",
                   std::string(noteName).c_str(), saved.c_str());
  }
  return saved;
}

std::vector<std::string> TakeUntold() {
  const std::string folder = Folder();
  if (folder.empty()) return {};
  const std::string toldPath = Path::Combine(folder, kTold);
  std::set<std::string> told;
  std::string toldText;
  try {
    AtomicFile::ReadResult read = AtomicFile::Read(toldPath, 1u << 20);
    if (read.status == AtomicFile::ReadStatus::Ok) toldText = std::move(read.bytes);
  } catch (const CFileException&) {
  }
  for (std::size_t start = 0; start < toldText.size();) {
    const std::size_t end = std::min(toldText.find('\n', start), toldText.size());
    told.insert(toldText.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> untold;
  for (const FileInfo& file : DirectoryInfo(folder).GetFiles())
    if (told.find(file.Name()) == told.end()) untold.push_back(file.FullName());
  std::sort(untold.begin(), untold.end());
  if (untold.empty()) return untold;
  for (const std::string& path : untold) toldText += Path::GetFileName(path) + "\n";
  AtomicFile::Options options;
  options.links = AtomicFile::Links::Refuse;
  options.mode = 0600;
  try {
    AtomicFile::Write(toldPath, toldText, options);
  } catch (const CFileException&) {
    // Told again next time rather than never.
  }
  return untold;
}

}  // namespace Recovery
