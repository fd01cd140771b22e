#include "report/file_digest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string hexDigits(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned i = 0; i < length; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

// The digest of the context's input so far; empty when the library refuses.
std::string finish(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context, digest, &length) != 1) return "";
  return hexDigits(digest, length);
}

DigestContext startSha256() {
  DigestContext context(EVP_MD_CTX_new());
  if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
  return context;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  DigestContext context = startSha256();
  if (!context || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) return "";
  return finish(context.get());
}

bool digestFile(const std::string& path, FileDigest& digest, std::string& reason) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    reason = std::strerror(errno);
    return false;
  }
  DigestContext context = startSha256();
  if (!context) {
    reason = "the SHA-256 digest is not available";
    return false;
  }
  digest.size = 0;
  char block[1 << 16];
  while (size_t got = std::fread(block, 1, sizeof block, file.get())) {
    if (EVP_DigestUpdate(context.get(), block, got) != 1) {
      reason = "the SHA-256 digest failed";
      return false;
    }
    digest.size += got;
  }
  if (std::ferror(file.get())) {
    reason = "read error";
    return false;
  }
  digest.sha256 = finish(context.get());
  if (digest.sha256.empty()) {
    reason = "the SHA-256 digest failed";
    return false;
  }
  return true;
}
