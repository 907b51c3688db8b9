#pragma once
// The two checksums of the journal of unsaved edits, written here so that the
// note library needs nothing beyond the standard library: SHA-256 (FIPS 180-4)
// names a notebook's journals and identifies the bytes a journal's edits apply
// to; CRC32 (the polynomial of zlib, gzip and PNG, so its values can be checked
// against any of them) frames every record, so that a record cut short or
// damaged on disk is told from a whole one. Plain C++.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace journal {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  Digest Finish();

 private:
  void Block(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

Digest Sha256Of(std::string_view bytes);
std::string ToHex(const Digest& digest);

// CRC32 of bytes, continuing from crc (0 to begin).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace journal
