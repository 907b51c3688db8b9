#pragma once
// The journal file's layout, shared by its reader and its writer (not part of
// the journal's interface). Integers are little-endian.
//
//   "QLJOURNL"  u32 version  u32 n  header fields (n bytes)  u32 CRC32 of all before
//   base (the length the header gives)
//   records: u32 length  u32 CRC32 of the length's bytes and the payload  payload
//     payload: u8 type  i64 time  [edit: u32 position  u32 removed]  UTF-8 text
//
// Header fields: u8 base kind, u8 encoding, u8 byte-order mark, u8 line end
// (the format of a text base), i64 start time, the note's file identity (u8
// exists, u64 device, u64 inode, i64 size, i64 and i64 modification time, i64
// and i64 change time), 32 bytes of SHA-256 of the base, u64 base length, u32
// length and bytes of the notebook's real path, the same of the note's path.
// A later version may add fields after these; a reader skips them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "note/Journal.h"

namespace journal::format {

inline constexpr std::size_t kHeaderFixed = 16;  // magic, version, length
inline constexpr std::size_t kMaxHeaderPayload = 1u << 20;
inline constexpr std::size_t kFrame = 8;        // a record's length and CRC
inline constexpr std::size_t kEditFixed = 17;   // type, time, position, removed
inline constexpr std::size_t kTextFixed = 9;    // type, time

void PutU32(std::string& out, std::uint32_t v);
void PutU64(std::string& out, std::uint64_t v);
// A length (four bytes) and the bytes.
void PutString(std::string& out, std::string_view text);
std::uint32_t GetU32(const char* p);
std::uint64_t GetU64(const char* p);

struct HeaderInfo {
  Header header;
  std::uint64_t baseLength = 0;
  std::uint64_t end = 0;  // where the base begins
};
// The header at the start of bytes, when it is whole and intact.
std::optional<HeaderInfo> ParseHeader(std::string_view bytes);

// A record's frame and fixed fields for a text that follows it: a writer
// writes a long text after it without copying it into one buffer.
std::string RecordPrefix(RecordType type, Time time, std::uint32_t position,
                         std::uint32_t removed, std::string_view text);

// Walks the records from start, handing each intact one (its text apart) to
// sink, and gives where the last intact one ends; damage says what stopped it.
using RecordSink = std::function<void(Record&&, std::string_view text)>;
std::uint64_t WalkRecords(std::string_view bytes, std::uint64_t start, Damage& damage,
                          const RecordSink& sink);

// Reads n bytes at offset (fewer at the end of the file); false on an error.
bool ReadAt(int fd, std::uint64_t offset, std::size_t n, std::string& out);
// Writes all of bytes at offset: 0, or the system's error.
int WriteAt(int fd, std::uint64_t offset, std::string_view bytes);

// UTF-16 to UTF-8 appended to out; paragraphs: U+2029 becomes '\n';
// lineSeparators: so does U+2028. A lone surrogate becomes '?'.
void AppendUtf8(std::string& out, std::u16string_view text, bool paragraphs, bool lineSeparators);

}  // namespace journal::format
