#include "note/NoteFile.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "fs/CodePage.h"

namespace notefile {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Valid UTF-8 with every bad byte replaced by U+FFFD: the read-only display.
std::string LossyUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = codepage::Utf8SequenceLength(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// An iconv descriptor opened once per thread and direction: opening one costs
// more than converting a note of a few kilobytes (a search decodes thousands).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Ready for a new text: no state left from the last one.
  iconv_t Reset() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

std::optional<std::string> Convert(Converter& converter, std::string_view in) {
  if (!converter.Valid()) return std::nullopt;
  iconv_t cd = converter.Reset();
  std::string out(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  std::size_t done = 0;
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = out.data() + done;
    std::size_t dstLeft = out.size() - done;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    done = out.size() - dstLeft;
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      ok = false;  // EILSEQ or EINVAL: not valid, or no counterpart
      break;
    }
    // glibc counts characters converted "irreversibly" (substituted); refuse those.
    if (r != 0) {
      ok = false;
      break;
    }
  }
  if (!ok) return std::nullopt;
  out.resize(done);
  return out;
}

// The CP932 characters the converter takes: one flag for each single byte and
// each lead and trail byte pair, found once by asking it of each. iconv is
// stateless for CP932, so a text converts exactly when each of its characters
// does, which the table answers without converting it.
class Cp932Table {
 public:
  Cp932Table() : pairs_(1 << 16, false) {
    Converter converter("UTF-8", "CP932");
    for (int b = 0; b < 256; ++b) {
      const char one[] = {static_cast<char>(b)};
      if (!codepage::IsLeadByte(static_cast<unsigned char>(b), CodePage::Cp932)) {
        single_[std::size_t(b)] = Convert(converter, std::string_view(one, 1)).has_value();
        continue;
      }
      for (int t = 0; t < 256; ++t) {
        const char two[] = {static_cast<char>(b), static_cast<char>(t)};
        pairs_[std::size_t(b << 8 | t)] = Convert(converter, std::string_view(two, 2)).has_value();
      }
    }
  }

  bool Valid(std::string_view s) const {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b < 0x80) continue;
      if (!codepage::IsLeadByte(b, CodePage::Cp932)) {
        if (!single_[b]) return false;
        continue;
      }
      if (i + 1 >= s.size() || !pairs_[std::size_t(b << 8 | static_cast<unsigned char>(s[i + 1]))])
        return false;
      ++i;
    }
    return true;
  }

 private:
  std::array<bool, 256> single_{};
  std::vector<bool> pairs_;
};

// Paragraph ends to '\n'; the first style met is the note's style.
std::string SplitLineEnds(std::string_view s, LineEnd& style) {
  const std::size_t firstCr = s.find('\r'), firstLf = s.find('\n');
  if (firstCr == std::string_view::npos && firstLf == std::string_view::npos)
    style = LineEnd::CrLf;
  else if (firstLf < firstCr)
    style = LineEnd::Lf;
  else
    style = firstCr + 1 < s.size() && s[firstCr + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
  // Whole runs between CRs are copied at a time; a CR, with the LF after it
  // if there is one, becomes one '\n'.
  std::string out;
  out.reserve(s.size());
  std::size_t start = 0;
  for (std::size_t cr = firstCr; cr != std::string_view::npos; cr = s.find('\r', start)) {
    out.append(s.substr(start, cr - start));
    out += '\n';
    start = cr + 1;
    if (start < s.size() && s[start] == '\n') ++start;
  }
  out.append(s.substr(start));
  return out;
}

// '\n' to the note's line end, after prefix (a byte-order mark or nothing), in
// one buffer sized once: whole runs between line ends are copied at a time.
std::string JoinLineEnds(std::string_view s, LineEnd style, std::string_view prefix) {
  std::string out;
  if (style == LineEnd::Lf) {
    out.reserve(prefix.size() + s.size());
    out.append(prefix);
    out.append(s);
    return out;
  }
  const std::string_view end = style == LineEnd::CrLf ? std::string_view("\r\n") : "\r";
  std::size_t lines = 0;
  if (style == LineEnd::CrLf)
    for (std::size_t nl = s.find('\n'); nl != std::string_view::npos; nl = s.find('\n', nl + 1))
      ++lines;
  out.reserve(prefix.size() + s.size() + lines);
  out.append(prefix);
  for (std::size_t start = 0;;) {
    const std::size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      out.append(s.substr(start));
      return out;
    }
    out.append(s.substr(start, nl - start));
    out.append(end);
    start = nl + 1;
  }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Fast path over ASCII, eight bytes at a time.
    std::uint64_t word;
    while (i + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += sizeof word;
    }
    if (i >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = codepage::Utf8SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool HoldsReservedCharacters(std::string_view utf8) {
  // U+2029 is E2 80 A9; U+FDD0 and U+FDD1 are EF B7 90 and EF B7 91. memchr
  // finds the lead bytes far faster than a loop over every byte.
  const auto holds = [utf8](char lead, auto matches) {
    const char* const end = utf8.data() + utf8.size();
    for (const char* p = utf8.data();
         (p = static_cast<const char*>(std::memchr(p, lead, std::size_t(end - p)))) != nullptr;
         ++p)
      if (end - p >= 3 && matches(static_cast<unsigned char>(p[1]), static_cast<unsigned char>(p[2])))
        return true;
    return false;
  };
  return holds('\xE2', [](unsigned b1, unsigned b2) { return b1 == 0x80 && b2 == 0xA9; }) ||
         holds('\xEF', [](unsigned b1, unsigned b2) { return b1 == 0xB7 && (b2 == 0x90 || b2 == 0x91); });
}

std::size_t CountChars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;  // each character start
    if (c >= 0xF0) ++n;           // outside the BMP: two UTF-16 units
  }
  return n;
}

bool IsValidCp932(std::string_view bytes) {
  static const Cp932Table table;
  return table.Valid(bytes);
}

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  thread_local Converter converter("UTF-8", "CP932");
  return Convert(converter, bytes);
}

std::optional<std::string> Utf8ToCp932(std::string_view text) {
  thread_local Converter converter("CP932", "UTF-8");
  return Convert(converter, text);
}

Decoded Decode(std::string_view bytes) {
  Decoded d;
  std::string_view body = bytes;
  std::string utf8;
  if (body.substr(0, kBom.size()) == kBom) {
    d.format.bom = true;
    body.remove_prefix(kBom.size());
  }
  if (IsValidUtf8(body)) {
    d.format.encoding = Encoding::Utf8;
    utf8.assign(body);
  } else if (!d.format.bom) {
    // Notes from Windows: CP932, taken only when it converts back to the very
    // same bytes, so that saving can never change what was not edited.
    auto converted = Cp932ToUtf8(body);
    auto back = converted ? Utf8ToCp932(*converted) : std::nullopt;
    if (back && *back == body) {
      d.format.encoding = Encoding::Cp932;
      utf8 = std::move(*converted);
    } else {
      d.status = Status::Undecodable;
      utf8 = LossyUtf8(body);
    }
  } else {
    d.status = Status::Undecodable;
    utf8 = LossyUtf8(body);
  }
  d.text = SplitLineEnds(utf8, d.format.lineEnd);
  if (d.status == Status::Ok && HoldsReservedCharacters(d.text)) d.status = Status::Reserved;
  if (CountChars(d.text) > kMaxChars) {
    d.status = Status::TooLarge;
    d.text.clear();
  }
  return d;
}

std::optional<std::string> Encode(std::string_view text, const Format& format,
                                  bool knownValid) {
  // Line ends are ASCII: the text is valid exactly when it is valid with them
  // joined, so it is checked once, before any copy.
  if (format.encoding == Encoding::Utf8) {
    if (!knownValid && !IsValidUtf8(text)) return std::nullopt;
    return JoinLineEnds(text, format.lineEnd, format.bom ? kBom : std::string_view());
  }
  auto converted = Utf8ToCp932(JoinLineEnds(text, format.lineEnd, {}));
  if (!converted) return std::nullopt;
  if (format.bom) converted->insert(0, kBom);
  return converted;
}

NoteWriter::NoteWriter(const Format& format, ByteSink sink, bool lineSeparatorsEndLines)
    : sink(std::move(sink)),
      buffer(new char[kBuffer]),
      o(buffer.get()),
      lineEnd(format.lineEnd == LineEnd::Lf ? '\n' : '\r'),
      crlf(format.lineEnd == LineEnd::CrLf),
      lineSeparatorsEndLines(lineSeparatorsEndLines) {
  if (format.bom) o = std::copy(kBom.begin(), kBom.end(), o);
}

NoteWriter::~NoteWriter() = default;

void NoteWriter::Flush() {
  char* const first = buffer.get();
  if (o != first) sink(std::string_view(first, static_cast<std::size_t>(o - first)));
  o = first;
}

void NoteWriter::Finish() { Flush(); }

void NoteWriter::PutUtf8(std::string_view text) {
  char* const last = buffer.get() + kBuffer - 2;  // room for a line end
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view run = text.substr(0, end);
    while (!run.empty()) {
      if (o >= last) Flush();
      const std::size_t n = std::min(run.size(), static_cast<std::size_t>(last - o));
      o = std::copy_n(run.data(), n, o);
      run.remove_prefix(n);
    }
    if (end == std::string_view::npos) break;
    if (o >= last) Flush();
    *o++ = lineEnd;
    if (crlf) *o++ = '\n';
    text.remove_prefix(end + 1);
  }
}

void NoteWriter::Put(std::u16string_view text) {
  constexpr char16_t kParagraph = 0x2029, kLine = 0x2028;
  char* const last = buffer.get() + kBuffer - 40;  // room for one round of the loop below
  char* o = this->o;  // a local through the loop: the compiler keeps it in a register
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    if (o >= last) {
      this->o = o;
      Flush();
      o = this->o;
    }
#ifdef __SSE2__
    // Runs of ASCII eight units at a time, narrowed in one instruction.
    while (end - p >= 8 && o < last) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      o += 8;
      p += 8;
    }
    if (p == end) break;
    if (o >= last) continue;
#endif
    // The eight units that held something else go one at a time.
    for (const char16_t* stop = p + std::min<std::ptrdiff_t>(8, end - p); p < stop;) {
      const char16_t c = *p++;
      if (c < 0x80) {
        *o++ = char(c);
      } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (c == kParagraph || (c == kLine && lineSeparatorsEndLines)) {
        *o++ = lineEnd;
        if (crlf) *o++ = '\n';
      } else if (c < 0xD800 || c >= 0xE000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
        const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (*p++ - 0xDC00);
        *o++ = char(0xF0 | (u >> 18));
        *o++ = char(0x80 | ((u >> 12) & 0x3F));
        *o++ = char(0x80 | ((u >> 6) & 0x3F));
        *o++ = char(0x80 | (u & 0x3F));
      } else {
        *o++ = '?';  // a lone surrogate, as Qt's own UTF-8 conversion writes it
      }
    }
  }
  this->o = o;
}

void EncodeUtf16(std::u16string_view text, const Format& format, const ByteSink& sink,
                 bool lineSeparatorsEndLines) {
  NoteWriter writer(format, sink, lineSeparatorsEndLines);
  writer.Put(text);
  writer.Finish();
}

std::optional<std::string> EncodeUtf16(std::u16string_view text, const Format& format,
                                       bool lineSeparatorsEndLines) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  const auto append = [&out](std::string_view piece) { out.append(piece); };
  if (format.encoding == Encoding::Utf8) {
    EncodeUtf16(text, format, append, lineSeparatorsEndLines);
    return out;
  }
  // CP932: to UTF-8 with '\n' between paragraphs first, then as any text.
  EncodeUtf16(text, Format{Encoding::Utf8, false, LineEnd::Lf}, append, lineSeparatorsEndLines);
  return Encode(out, format, true);
}

}  // namespace notefile
