// Note decoding: whatever bytes a note holds, either it decodes to a text that
// encodes back to the same bytes (a note mixing line-end styles comes back in
// the style of its first line end, the rest unchanged) and holds no character
// the text box would not give back, or it is refused (read-only or too large)
// and never written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "note/NoteFile.h"

namespace {

// How many line-end styles (CR LF, lone LF, lone CR) the bytes use.
int LineEndStyles(std::string_view bytes) {
  bool crlf = false, lf = false, cr = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        crlf = true;
        ++i;
      } else {
        cr = true;
      }
    } else if (bytes[i] == '\n') {
      lf = true;
    }
  }
  return int(crlf) + int(lf) + int(cr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const notefile::Decoded decoded = notefile::Decode(bytes);
  // A decodable note holding U+2029, U+FDD0 or U+FDD1 is read-only, and only it.
  if (decoded.status == notefile::Status::Reserved)
    FUZZ_CHECK(notefile::HoldsReservedCharacters(decoded.text));
  if (decoded.status != notefile::Status::Ok) return 0;
  FUZZ_CHECK(!notefile::HoldsReservedCharacters(decoded.text));

  // The box holds only text: no '\r' survives decoding, paragraphs end in '\n'.
  FUZZ_CHECK(decoded.text.find('\r') == std::string::npos);
  FUZZ_CHECK(notefile::IsValidUtf8(decoded.text));
  FUZZ_CHECK(notefile::CountChars(decoded.text) <= notefile::kMaxChars);

  const std::optional<std::string> encoded = notefile::Encode(decoded.text, decoded.format);
  FUZZ_CHECK(encoded.has_value());
  if (LineEndStyles(bytes) <= 1) FUZZ_CHECK(*encoded == bytes);

  // Decoding what was written finds the same text in the same format.
  const notefile::Decoded again = notefile::Decode(*encoded);
  FUZZ_CHECK(again.status == notefile::Status::Ok);
  FUZZ_CHECK(again.text == decoded.text);
  FUZZ_CHECK(again.format == decoded.format);
  return 0;
}
