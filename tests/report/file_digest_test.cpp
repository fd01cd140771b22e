#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "report/file_digest.h"
#include "support/test_directory.h"

namespace {

struct DigestCase {
  const char* what;
  std::string message;
  const char* sha256;
};

// Test vectors of FIPS 180-4's examples (NIST CSRC "SHA256.pdf", "SHA256_2.pdf") and the
// one-million-a message of FIPS 180-2 appendix B.3; the 64-byte block boundary case was
// computed with coreutils sha256sum.
const DigestCase kCases[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"one million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"exactly one block", std::string(64, 'x'),
     "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
};

TEST(FileDigest, Sha256OfKnownMessages) {
  for (const DigestCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sha256Hex(c.message), c.sha256);
  }
}

TEST(FileDigest, FileGivesItsSizeAndTheDigestOfItsBytes) {
  const auto dir = freshTestDirectory("digest");
  for (const DigestCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "input.bin";
    std::ofstream(path, std::ios::binary) << c.message;
    FileDigest digest;
    std::string reason;
    ASSERT_TRUE(digestFile(path.string(), digest, reason)) << reason;
    EXPECT_EQ(digest.size, c.message.size());
    EXPECT_EQ(digest.sha256, c.sha256);
  }
}

TEST(FileDigest, MissingFileGivesTheSystemsReason) {
  FileDigest digest;
  std::string reason;
  EXPECT_FALSE(digestFile((freshTestDirectory("digest") / "absent.wk1").string(), digest, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
