#pragma once
// The checksums of the program's own files, from the libraries made for them:
// SHA-256 (OpenSSL's libcrypto) names a notebook's journals and history and
// identifies the bytes a note was read from or written as; CRC32 (zlib, the
// polynomial of gzip and PNG) frames each record of a journal, so that a record
// cut short or damaged on disk is told from a whole one. Plain C++.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace digest {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over bytes given in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(std::string_view bytes);
  Sha256Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

Sha256Digest Sha256Of(std::string_view bytes);
std::string ToHex(const Sha256Digest& digest);

// CRC32 of bytes, continuing from crc (0 to begin).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace digest
