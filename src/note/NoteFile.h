#pragma once
// Note files: how their bytes become the box's text and back. A note is UTF-8
// (with or without a byte-order mark) or, when it is not valid UTF-8, CP932 as
// notes written on Windows are. The encoding, the mark and the line-end style
// found are remembered and used again when the note is written, so a note loaded
// and saved without editing keeps its bytes. Plain C++; paths are byte strings.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fs/AtomicFile.h"

namespace notefile {

// A box holds at most this many characters (UTF-16 units, a line end counting one).
inline constexpr std::size_t kMaxChars = 16777215;

enum class Encoding { Utf8, Cp932 };
enum class LineEnd { CrLf, Lf, Cr };

struct Format {
  Encoding encoding = Encoding::Utf8;
  bool bom = false;
  LineEnd lineEnd = LineEnd::CrLf;  // a note with no line end yet gets CR LF
  friend bool operator==(const Format&, const Format&) = default;
};

enum class Status {
  Ok,           // editable: decoding and encoding back give the same bytes
  Undecodable,  // neither UTF-8 nor CP932 that round-trips: show read-only, never save
  TooLarge,     // more than kMaxChars characters: refuse
  // Holds a character the text box takes as structure and would not give back
  // (U+2029, U+FDD0, U+FDD1): show read-only, never save.
  Reserved,
};

struct Decoded {
  Status status = Status::Ok;
  Format format;
  // UTF-8 with '\n' between paragraphs. For an undecodable note, a display form
  // with U+FFFD for the bytes that could not be read.
  std::string text;
};

Decoded Decode(std::string_view bytes);

// The file's bytes for a text (UTF-8, '\n' between paragraphs) in a format, or
// nothing when the text holds a character the encoding cannot represent.
// knownValid: the text is valid UTF-8 already (as a UTF-16 to UTF-8 conversion
// gives it), so the check is skipped.
std::optional<std::string> Encode(std::string_view text, const Format& format,
                                  bool knownValid = false);

// Where bytes go, piece by piece, as they are made (into the file's writer).
using ByteSink = AtomicFile::ByteSink;

// The same from the text as a document holds it: UTF-16 with U+2029 between
// paragraphs; a lone surrogate is written as '?'. With lineSeparatorsEndLines a
// U+2028 is a line end of the file too (a box that keeps several lines of a long
// note in one paragraph). A UTF-8 note's bytes go to sink in pieces of a small
// buffer (it never fails); for a CP932 note use the second form, which goes
// through Encode.
void EncodeUtf16(std::u16string_view text, const Format& format, const ByteSink& sink,
                 bool lineSeparatorsEndLines = false);
std::optional<std::string> EncodeUtf16(std::u16string_view text, const Format& format,
                                       bool lineSeparatorsEndLines = false);

// The first form for a text that comes in pieces (a document's paragraphs):
// Put each piece, then Finish. A piece never ends inside a surrogate pair. The
// bytes go through a buffer of its own, filled and handed on: the whole note is
// never held twice, and nothing is counted ahead. A piece may also be UTF-8
// with '\n' between lines, known to be valid (text a note was decoded to):
// PutUtf8 copies it, only its line ends written the note's way.
class NoteWriter {
 public:
  NoteWriter(const Format& format, ByteSink sink, bool lineSeparatorsEndLines = false);
  ~NoteWriter();
  NoteWriter(const NoteWriter&) = delete;
  NoteWriter& operator=(const NoteWriter&) = delete;
  void Put(std::u16string_view text);
  void PutUtf8(std::string_view text);
  void Finish();

 private:
  static constexpr std::size_t kBuffer = 1 << 18;
  void Flush();
  ByteSink sink;
  std::unique_ptr<char[]> buffer;
  char* o;
  char lineEnd;
  bool crlf;
  bool lineSeparatorsEndLines;
};

bool IsValidUtf8(std::string_view bytes);
// Whether a UTF-8 text holds U+2029, U+FDD0 or U+FDD1.
bool HoldsReservedCharacters(std::string_view utf8);
// Characters of a text as the box counts them ('\n' text; UTF-16 units).
std::size_t CountChars(std::string_view text);

// Whether bytes convert from CP932 (Cp932ToUtf8 gives a text), told without
// converting them: what a reader of many notes asks of each.
bool IsValidCp932(std::string_view bytes);
// CP932 <-> UTF-8; nothing when the input is not valid in its encoding or has no
// counterpart in the other.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);
std::optional<std::string> Utf8ToCp932(std::string_view text);

// The largest file that can hold kMaxChars characters; bigger files are refused
// without being read.
inline constexpr std::size_t kMaxBytes = 3 * kMaxChars + 3;

}  // namespace notefile
