#pragma once
// A text box's font: the character format the settings file and the font dialog
// speak of, and whether it was chosen with the dialog during this run.
#include <cstdint>
#include <string>
#include <string_view>

struct CharFormat {
  // Mask bits: size, colour, face, offset, character set, bold, italic,
  // underline and strike-out are valid.
  static constexpr std::uint32_t kMask = 0xF800000F;
  enum Effect : std::uint32_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
  static constexpr std::size_t kFaceNameBytes = 31;  // 32 with the terminating zero

  std::uint32_t mask = kMask;
  std::uint32_t effects = 0;
  std::int32_t height = 240;     // twips (1/20 point)
  std::int32_t offset = 0;       // always 0
  std::uint32_t textColor = 0;   // 0x00BBGGRR
  std::uint8_t charSet = 128;    // Shift-JIS
  std::uint8_t pitchAndFamily = 0;
  std::string faceName = "ＭＳ Ｐゴシック";  // UTF-8, at most 31 bytes

  friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

struct TextFont {
  CharFormat format;     // default-constructed: the default font
  bool changed = false;  // chosen with the dialog; only then written to the settings

  static CharFormat DefaultFormat() { return CharFormat{}; }
  friend bool operator==(const TextFont&, const TextFont&) = default;
};

namespace textfont {

// The "Font" section of a settings file: read (an empty face name gives the
// default font) and written (always; callers check `changed`). Key names:
// "Effects", "Height", "TextColor", "CharSet", "PitchAndFamily", "FaceName".
CharFormat Read(const std::string& settingsPath, std::string_view section);
void Write(const CharFormat& format, const std::string& settingsPath, std::string_view section);

// A face name cut to 31 bytes, never inside a UTF-8 character.
std::string CutFaceName(std::string_view name);

}  // namespace textfont
