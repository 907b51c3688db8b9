/*
 * Moves a character format between memory and one section of a settings file, and cuts face names
 * to the byte limit the format allows. Mask and offset are never stored: reading sets them to
 * constants.
 */
#include "text/TextFont.h"

#include <string>

#include "platform/Profile.h"

namespace textfont {

std::string CutFaceName(std::string_view name) {
  if (name.size() <= CharFormat::kFaceNameBytes) return std::string(name);
  // name[n] is the first byte left out. Eleven three-byte characters make 33 bytes: byte 31 is a
  // continuation byte, so n steps back to 30 and ten whole characters stay.
  std::size_t n = CharFormat::kFaceNameBytes;
  // Step back over continuation bytes so no character is cut in half.
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return std::string(name.substr(0, n));
}

CharFormat Read(const std::string& settingsPath, std::string_view section) {
  CharFormat f;
  f.mask = CharFormat::kMask;
  f.offset = 0;
  auto get = [&](std::string_view key) {
    return Profile::GetPrivateProfileInt(section, key, 0, settingsPath);
  };
  f.effects = static_cast<std::uint32_t>(get("Effects"));
  f.height = get("Height");
  f.textColor = static_cast<std::uint32_t>(get("TextColor"));
  f.charSet = static_cast<std::uint8_t>(get("CharSet") & 0xFF);
  f.pitchAndFamily = static_cast<std::uint8_t>(get("PitchAndFamily") & 0xFF);
  // The profile cuts at 31 bytes; a UTF-8 name cut inside a character loses
  // that half character.
  std::string face =
      Profile::GetPrivateProfileString(section, "FaceName", "", CharFormat::kFaceNameBytes + 1,
                                       settingsPath);
  std::size_t end = face.size();
  std::size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(face[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    unsigned char lead = static_cast<unsigned char>(face[start - 1]);
    // The length the lead byte promises is held against the bytes present. A 31-byte name ending
    // in a lone 0xE3 needs 3 and has 1, so it shrinks to 30.
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0x80 && end - (start - 1) < need) face.resize(start - 1);
  }
  f.faceName = face;
  // The other values go too: missing keys read as 0, which would give a height of 0.
  if (f.faceName.empty()) return TextFont::DefaultFormat();
  return f;
}

void Write(const CharFormat& format, const std::string& settingsPath, std::string_view section) {
  auto put = [&](std::string_view key, long long value) {
    Profile::WritePrivateProfileString(section, key, std::to_string(value), settingsPath);
  };
  // Stored signed, so 0xFFFFFFFF is written as -1; the unsigned cast in Read restores the bits.
  put("Effects", static_cast<std::int32_t>(format.effects));
  put("Height", format.height);
  put("TextColor", static_cast<std::int32_t>(format.textColor));
  put("CharSet", format.charSet);
  put("PitchAndFamily", format.pitchAndFamily);
  Profile::WritePrivateProfileString(section, "FaceName", format.faceName, settingsPath);
}

}  // namespace textfont
