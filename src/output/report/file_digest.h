// The fingerprint of an input file as a report names it: its size and its SHA-256
// (FIPS 180-4), computed with OpenSSL's EVP digest interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

struct FileDigest {
  uint64_t size = 0;   // bytes
  std::string sha256;  // 64 lower-case hexadecimal digits
};

// Reads the file at path to its end. False, with the reason, when it cannot be read.
bool digestFile(const std::string& path, FileDigest& digest, std::string& reason);
