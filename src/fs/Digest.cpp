/*
 * Computes SHA-256 through OpenSSL's EVP interface, in pieces or in one call, and CRC32 through
 * zlib. The Sha256 constructor starts the computation, Update may then feed it repeatedly, and a
 * single Finish closes it, after which the object takes no more bytes.
 */
#include "fs/Digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <new>

namespace digest {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  // Only a failed allocation makes these fail: no digest can be had then.
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
    throw std::bad_alloc();
}

// Defaulted here, where Context is complete, because the unique_ptr must be able to delete it.
Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
}

Sha256Digest Sha256::Finish() {
  Sha256Digest out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, out.data(), &length);
  return out;
}

Sha256Digest Sha256Of(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.Finish();
}

std::string ToHex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (const std::uint8_t b : digest) {
    // The high four bits come first: 0xAF gives "af".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace digest
