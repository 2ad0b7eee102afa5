/*
 * Checks byte by byte that CAesManager XORs its input with a sixteen-byte mask made from the key
 * and repeated along the data, so that running the operation again restores the input. The
 * expected bytes do not come from the class under test: kMask0123 holds the mask of one fixed key,
 * and RefSBox computes the substitution table through RefMul. The file tests share the AesFiles
 * fixture, which gives each of them a fresh folder and helpers to write a source and read back the
 * result. They cover whole-file mode, with its padding and length trailer, and region mode, which
 * has neither.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/AES/AesCipher.h"
#include "ReUse/AES/AesManager.h"

namespace {

using Bytes = std::vector<BYTE>;

// The mask of the key text "0123456789abcdef", worked out by hand from the FIPS-197 tables:
// byte i is K[i] ^ S(K[i]) for i = 0, 3, 6, 9, 12, 15 and K[i] ^ InvS(K[i]) otherwise.
const BYTE kMask0123[16] = {
    0x30 ^ 0x04, 0x31 ^ 0x2E, 0x32 ^ 0xA1, 0x33 ^ 0xC3,  // S(30) InvS(31) InvS(32) S(33)
    0x34 ^ 0x28, 0x35 ^ 0xD9, 0x36 ^ 0x05, 0x37 ^ 0xB2,  // InvS(34) InvS(35) S(36) InvS(37)
    0x38 ^ 0x76, 0x39 ^ 0x12, 0x61 ^ 0xD8, 0x62 ^ 0xAB,  // InvS(38) S(39) InvS(61) InvS(62)
    0x63 ^ 0xFB, 0x64 ^ 0x8C, 0x65 ^ 0xBC, 0x66 ^ 0x33,  // S(63) InvS(64) InvS(65) S(66)
};

// An independent S-box: the multiplicative inverse as x^254 by repeated multiplication, then
// the affine map written bit by bit.
BYTE RefMul(BYTE a, BYTE b) {
  // Multiplies without carries first and reduces afterwards. The product can reach bit 14 (0x80
  // shifted by 7), so r has to be wider than a byte. RefMul(0x80, 0x02) gives 0x100, which the
  // reduction by 0x11B turns into 0x1B.
  unsigned r = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (1 << i)) r ^= static_cast<unsigned>(a) << i;
  }
  // Runs from the top bit down because clearing one bit can set others that still lie above bit 7:
  // clearing bit 14 flips bits 10 and 9.
  for (int bit = 14; bit >= 8; --bit) {
    if (r & (1u << bit)) r ^= 0x11Bu << (bit - 8);
  }
  return static_cast<BYTE>(r);
}

// For non-zero x the power x^255 is 1, so x^254 is its inverse. Zero has no inverse and counts as
// 0, which leaves only the constant: RefSBox(0) is 0x63.
BYTE RefSBox(BYTE x) {
  BYTE inv = 1;
  for (int i = 0; i < 254; ++i) inv = RefMul(inv, x);
  if (x == 0) inv = 0;
  BYTE out = 0;
  for (int i = 0; i < 8; ++i) {
    // Output bit i is the XOR of inverse bits i, i+4, i+5, i+6 and i+7, wrapped at 8, with bit i
    // of 0x63. The final & 1 drops the other bits that each shift brings along.
    int bit = ((inv >> i) ^ (inv >> ((i + 4) % 8)) ^ (inv >> ((i + 5) % 8)) ^ (inv >> ((i + 6) % 8)) ^
               (inv >> ((i + 7) % 8)) ^ (0x63 >> i)) &
              1;
    out = static_cast<BYTE>(out | (bit << i));
  }
  return out;
}

class AesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/aes_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  CString Path(const char* name) const { return CString((dir_ + "/" + name).c_str()); }
  static void Write(const CString& path, const Bytes& data) {
    std::ofstream f(path.GetString(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // A file that cannot be opened reads as empty, just like a file of length 0, so tests that
  // expect no file ask Exists instead.
  static Bytes Read(const CString& path) {
    std::ifstream f(path.GetString(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  static bool Exists(const CString& path) { return access(path, F_OK) == 0; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
  }
  // The factor 131 is odd, so the bytes within one run of 256 all differ, and the i >> 8 term
  // shifts each following run by one so that the pattern does not repeat. With seed 1 it starts
  // 17, 148.
  static Bytes Pattern(size_t n, unsigned seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return b;
  }

  std::string dir_;
};

}  // namespace

TEST(AesCipher, SBoxesMatchTheStandardTables) {
  // Values printed in FIPS-197.
  EXPECT_EQ(CAesCipher::SubByte(0x00), 0x63);
  EXPECT_EQ(CAesCipher::SubByte(0x01), 0x7C);
  EXPECT_EQ(CAesCipher::SubByte(0x53), 0xED);
  EXPECT_EQ(CAesCipher::SubByte(0xFF), 0x16);
  EXPECT_EQ(CAesCipher::InvSubByte(0x00), 0x52);
  EXPECT_EQ(CAesCipher::InvSubByte(0x01), 0x09);
  EXPECT_EQ(CAesCipher::InvSubByte(0xFF), 0x7D);
  // The round trip over all 256 values also pins InvSubByte completely: if it undoes SubByte for
  // each byte, SubByte reaches each value once and no input of InvSubByte is left out.
  for (int v = 0; v < 256; ++v) {
    const BYTE b = static_cast<BYTE>(v);
    EXPECT_EQ(CAesCipher::SubByte(b), RefSBox(b)) << v;
    EXPECT_EQ(CAesCipher::InvSubByte(CAesCipher::SubByte(b)), b) << v;
  }
}

TEST(AesCipher, PartialBlockTouchesOnlyItsOwnBytes) {
  BYTE key[32] = {0};
  CAesCipher cipher;
  cipher.MakeKey(2, key);
  BYTE src[5] = {0, 0, 0, 0, 0};
  // Longer than the five source bytes and filled beforehand, so the last three positions show
  // whether the cipher writes on towards the end of the block.
  BYTE dst[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  cipher.EncryptEcb(src, 5, dst);
  const BYTE expected[8] = {0x63, 0x52, 0x52, 0x63, 0x52, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Bytes(dst, dst + 8), Bytes(expected, expected + 8));
}

// Forty input bytes come back as 48, the next multiple of 16. The added bytes are zero before
// masking, so they show the bare mask: byte 40 is kMask0123[8], or 0x4E. Within the input, byte 17
// is 0x7A ^ 0x1F = 0x65.
TEST(AesManager, BufferBytesAreTheInputCombinedWithTheKeyMask) {
  Bytes plain(40);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<BYTE>(i * 7 + 3);
  BYTE* out = nullptr;
  ASSERT_EQ(CAesManager::DecryptBuffer("0123456789abcdef", plain.data(), 40, &out), 1);
  // The result is an array that the caller has to free; the array form of unique_ptr does so even
  // when a later check leaves the test early.
  std::unique_ptr<BYTE[]> owned(out);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(out[i], plain[i] ^ kMask0123[i % 16]) << i;
  for (size_t i = 40; i < 48; ++i) EXPECT_EQ(out[i], kMask0123[i % 16]) << "zero padding, masked";
}

TEST(AesManager, EmptyKeyMasksWithTheTablesOfZero) {
  Bytes zeros(16, 0);
  BYTE* out = nullptr;
  ASSERT_EQ(CAesManager::DecryptBuffer("", zeros.data(), 16, &out), 1);
  std::unique_ptr<BYTE[]> owned(out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], i % 3 == 0 ? 0x63 : 0x52) << i;
}

// The keys have 16, 20 and 41 characters and must give the same mask. The last call changes only
// the sixteenth character, which must still alter byte 15.
TEST(AesManager, OnlyTheFirstSixteenKeyCharactersMatter) {
  Bytes data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(255 - i);
  const char* keys[] = {"0123456789abcdef", "0123456789abcdefGHIJ", "0123456789abcdef0123456789abcdef-and-more"};
  for (const char* key : keys) {
    BYTE* out = nullptr;
    ASSERT_EQ(CAesManager::DecryptBuffer(key, data.data(), 64, &out), 1);
    std::unique_ptr<BYTE[]> owned(out);
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(out[i], data[i] ^ kMask0123[i % 16]) << key << " byte " << i;
  }
  BYTE* other = nullptr;
  ASSERT_EQ(CAesManager::DecryptBuffer("0123456789abcdeX", data.data(), 64, &other), 1);
  std::unique_ptr<BYTE[]> ownedOther(other);
  EXPECT_NE(other[15], data[15] ^ kMask0123[15]);
}

// XOR with the same mask cancels itself, so DecryptBuffer serves in both directions. The sizes lie
// on both sides of a block border, and only the first size bytes are compared because the rest is
// padding.
TEST(AesManager, BufferOperationIsItsOwnInverse) {
  for (int size : {0, 1, 15, 16, 17, 100}) {
    Bytes data(static_cast<size_t>(size) + 1);  // never empty: a null pointer is refused
    for (int i = 0; i < size; ++i) data[static_cast<size_t>(i)] = static_cast<BYTE>(i * 31 + 5);
    BYTE* once = nullptr;
    ASSERT_EQ(CAesManager::DecryptBuffer("key text", data.data(), size, &once), 1);
    std::unique_ptr<BYTE[]> ownedOnce(once);
    BYTE* twice = nullptr;
    // For size 0 the first call must also have returned a real pointer, because this call would
    // refuse a null one.
    ASSERT_EQ(CAesManager::DecryptBuffer("key text", once, size, &twice), 1);
    std::unique_ptr<BYTE[]> ownedTwice(twice);
    EXPECT_EQ(Bytes(twice, twice + size), Bytes(data.begin(), data.begin() + size)) << size;
  }
}

TEST(AesManager, EncryptBufferUsesTheKeyBufferUnchanged) {
  BYTE key[32] = {0};
  const char text[] = "0123456789abcdef";
  // Copies the sixteen characters without the terminator. The raw buffer must give the same mask
  // as that text passed as a string, so the first result byte is 0xA5 ^ 0x34 = 0x91.
  std::copy(text, text + 16, key);
  Bytes data(32, 0xA5);
  BYTE* out = nullptr;
  ASSERT_EQ(CAesManager::EncryptBuffer(key, data.data(), 32, &out), 1);
  std::unique_ptr<BYTE[]> owned(out);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(out[i], 0xA5 ^ kMask0123[i % 16]) << i;
}

TEST(AesManager, BufferOperationsRefuseBadArguments) {
  BYTE data[4] = {1, 2, 3, 4};
  BYTE key[32] = {0};
  BYTE* out = nullptr;
  EXPECT_EQ(CAesManager::DecryptBuffer("k", nullptr, 4, &out), 0);
  EXPECT_EQ(CAesManager::DecryptBuffer("k", data, -1, &out), 0);
  EXPECT_EQ(CAesManager::DecryptBuffer("k", data, 4, nullptr), 0);
  EXPECT_EQ(CAesManager::EncryptBuffer(nullptr, data, 4, &out), 0);
  EXPECT_EQ(CAesManager::EncryptBuffer(key, nullptr, 4, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(AesFiles, WholeFileLayoutOfATwentyByteFile) {
  const Bytes source = Pattern(20);
  Write(Path("src"), source);
  // Start 0 and end 0 select whole-file mode. The 20 bytes are padded to 32, then come eight
  // trailer bytes that begin with the true length, low byte first, which makes 40. The trailer
  // itself is not masked.
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("enc"), "0123456789abcdef", 0, 0, 0), 1);

  const Bytes enc = Read(Path("enc"));
  ASSERT_EQ(enc.size(), 40u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(enc[i], source[i] ^ kMask0123[i % 16]) << i;
  for (size_t i = 20; i < 32; ++i) EXPECT_EQ(enc[i], kMask0123[i % 16]) << "padding " << i;
  const Bytes trailer(enc.begin() + 32, enc.end());
  EXPECT_EQ(trailer, (Bytes{20, 0, 0, 0, 0, 0, 0, 0}));

  BYTE* out = nullptr;
  int size = -1;
  ASSERT_EQ(CAesManager::DecryptFileToBuffer(Path("enc"), "0123456789abcdef", 0, 0, &out, &size), 1);
  std::unique_ptr<BYTE[]> owned(out);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(Bytes(out, out + 20), source);
  EXPECT_EQ(out[32], 0);  // the buffer holds 33 bytes, the last one zero
}

TEST_F(AesFiles, RoundTripOfWholeFiles) {
  // The lengths must stay in ascending order: enc and dec are reused, and a destination keeps its
  // old bytes behind the new ones. Length 16 after 17 would find enc still 40 bytes long instead
  // of 24.
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 4096u}) {
    const Bytes source = Pattern(length, static_cast<unsigned>(length));
    Write(Path("src"), source);
    ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("enc"), "secret", 0, 0, 0), 1) << length;
    EXPECT_EQ(Read(Path("enc")).size(), (length + 15) / 16 * 16 + 8) << length;

    BYTE* out = nullptr;
    int size = -1;
    ASSERT_EQ(CAesManager::DecryptFileToBuffer(Path("enc"), "secret", 0, 0, &out, &size), 1) << length;
    std::unique_ptr<BYTE[]> owned(out);
    ASSERT_EQ(size, static_cast<int>(length));
    EXPECT_EQ(Bytes(out, out + size), source) << length;

    if (length > 0) {
      ASSERT_EQ(CAesManager::DecryptFile(Path("enc"), Path("dec"), "secret", 0, 0, 0), 1) << length;
      EXPECT_EQ(Read(Path("dec")), source) << length;
    } else {
      // The two calls differ for an empty payload: DecryptFileToBuffer succeeds with size 0, while
      // DecryptFile returns 0 and creates no file.
      EXPECT_EQ(CAesManager::DecryptFile(Path("enc"), Path("dec0"), "secret", 0, 0, 0), 0);
      EXPECT_FALSE(Exists(Path("dec0")));
    }
  }
}

// The destination is never cut: an older, longer file keeps the bytes behind what is written,
// in whole-file mode as in region mode.
TEST_F(AesFiles, WholeFileResultNeverCutsTheDestination) {
  Write(Path("src"), Pattern(20));
  Write(Path("enc"), Bytes(500, 0x77));
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("enc"), "k", 0, 0, 0), 1);
  const Bytes enc = Read(Path("enc"));
  ASSERT_EQ(enc.size(), 500u);
  EXPECT_EQ(Bytes(enc.begin() + 32, enc.begin() + 40), (Bytes{20, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(enc.begin() + 40, enc.end()), Bytes(460, 0x77));

  // Deciphered from a copy that holds only the enciphered file, into a longer destination.
  Write(Path("enc40"), Bytes(enc.begin(), enc.begin() + 40));
  Write(Path("dec"), Bytes(500, 0x77));
  ASSERT_EQ(CAesManager::DecryptFile(Path("enc40"), Path("dec"), "k", 0, 0, 0), 1);
  // Only the 20 bytes of the true length are written back, without the 12 padding bytes, so the
  // old content starts again at byte 20.
  Bytes expected = Pattern(20);
  expected.resize(500, 0x77);
  EXPECT_EQ(Read(Path("dec")), expected);
}

TEST_F(AesFiles, RegionIsMaskedInPlaceInsideItsOwnFile) {
  const Bytes original = Pattern(64);
  Write(Path("f"), original);
  // The end is inclusive: 16 to 47 are 32 bytes. Destination offset 16 equals the start, so the
  // region is replaced in place, and without padding or trailer the file keeps its size.
  ASSERT_EQ(CAesManager::EncryptFile(Path("f"), Path("f"), "0123456789abcdef", 16, 47, 16), 1);
  Bytes after = Read(Path("f"));
  ASSERT_EQ(after.size(), 64u);
  for (size_t i = 0; i < 64; ++i) {
    // The start is a multiple of 16, so i % 16 is the right mask index whether it is counted from
    // the file or from the region.
    const BYTE expected = (i >= 16 && i < 48) ? static_cast<BYTE>(original[i] ^ kMask0123[i % 16]) : original[i];
    EXPECT_EQ(after[i], expected) << i;
  }

  BYTE* out = nullptr;
  int size = 0;
  ASSERT_EQ(CAesManager::DecryptFileToBuffer(Path("f"), "0123456789abcdef", 16, 47, &out, &size), 1);
  std::unique_ptr<BYTE[]> owned(out);
  EXPECT_EQ(size, 32);
  EXPECT_EQ(Bytes(out, out + 32), Bytes(original.begin() + 16, original.begin() + 48));

  ASSERT_EQ(CAesManager::DecryptFile(Path("f"), Path("f"), "0123456789abcdef", 16, 47, 16), 1);
  EXPECT_EQ(Read(Path("f")), original);
}

TEST_F(AesFiles, DestinationOffsets) {
  const Bytes source = Pattern(16);
  Write(Path("src"), source);
  Bytes masked(16);
  for (size_t i = 0; i < 16; ++i) masked[i] = source[i] ^ kMask0123[i];

  // -1 appends.
  Write(Path("a"), Bytes(5, 1));
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("a"), "0123456789abcdef", 0, 15, -1), 1);
  Bytes expectedA(5, 1);
  expectedA.insert(expectedA.end(), masked.begin(), masked.end());
  EXPECT_EQ(Read(Path("a")), expectedA);

  // An offset past the end leaves zeros in between; a missing file is created.
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("b"), "0123456789abcdef", 0, 15, 10), 1);
  Bytes expectedB(10, 0);
  expectedB.insert(expectedB.end(), masked.begin(), masked.end());
  EXPECT_EQ(Read(Path("b")), expectedB);

  // A region written inside a longer file keeps what follows it.
  Write(Path("c"), Bytes(40, 9));
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("c"), "0123456789abcdef", 0, 15, 4), 1);
  Bytes expectedC(40, 9);
  std::copy(masked.begin(), masked.end(), expectedC.begin() + 4);
  EXPECT_EQ(Read(Path("c")), expectedC);

  EXPECT_EQ(CAesManager::EncryptFile(Path("src"), Path("d"), "k", 0, 15, -2), 0);
  EXPECT_FALSE(Exists(Path("d")));
}

TEST_F(AesFiles, NoTemporaryFilesStayBehind) {
  Write(Path("src"), Pattern(100));
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("enc"), "k", 0, 0, 0), 1);
  ASSERT_EQ(CAesManager::DecryptFile(Path("enc"), Path("dec"), "k", 0, 0, 0), 1);
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dec", "enc", "src"}));
}

TEST_F(AesFiles, BadSourcesAreRefusedAndWriteNothing) {
  Write(Path("short"), Pattern(10));
  struct Case {
    const char* source;
    int start;
    int end;
  } cases[] = {
      {"missing", 0, 0},                     // a missing file
      {"missing", 0, 15}, {"short", 0, 15},  // a region past the end of the file
      {"short", 8, 3},                       // a reversed region
      {"short", -1, 4},                      // a negative start
      {"short", 11, 0},                      // a whole-file start past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CAesManager::EncryptFile(Path(c.source), Path("out"), "k", c.start, c.end, 0), 0)
        << c.source << " " << c.start << " " << c.end;
    EXPECT_FALSE(Exists(Path("out")));
    // Both variables start at values that no successful call would leave, so the checks show that
    // a refusal sets out to null but does not touch size. A caller must look at the result before
    // using size.
    BYTE* out = reinterpret_cast<BYTE*>(1);
    int size = -7;
    EXPECT_EQ(CAesManager::DecryptFileToBuffer(Path(c.source), "k", c.start, c.end, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, -7);
    EXPECT_EQ(CAesManager::DecryptFile(Path(c.source), Path("out"), "k", c.start, c.end, 0), 0);
    EXPECT_FALSE(Exists(Path("out")));
  }
  EXPECT_EQ(CAesManager::EncryptFile(CString(dir_.c_str()), Path("out"), "k", 0, 0, 0), 0) << "a folder";
}

TEST_F(AesFiles, DamagedWholeFilesAreRefused) {
  struct Case {
    const char* name;
    Bytes content;
  } cases[] = {
      {"shorter than the trailer", Bytes(7, 0)},
      {"length beyond the data", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 0, 0, 0, 0}},
      {"negative length",
       Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
  };
  // The first case has seven bytes, too few for a trailer. The others claim 17 bytes where 16 are
  // stored, and 0xFFFFFFFF, which is -1 as a signed 32-bit number.
  for (const Case& c : cases) {
    Write(Path("bad"), c.content);
    BYTE* out = nullptr;
    int size = -7;
    EXPECT_EQ(CAesManager::DecryptFileToBuffer(Path("bad"), "k", 0, 0, &out, &size), 0) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
    EXPECT_EQ(size, -7) << c.name;
  }
  // An empty payload is a valid file of length 0.
  Write(Path("empty"), Bytes(8, 0));
  BYTE* out = nullptr;
  int size = -7;
  ASSERT_EQ(CAesManager::DecryptFileToBuffer(Path("empty"), "k", 0, 0, &out, &size), 1);
  std::unique_ptr<BYTE[]> owned(out);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(out[0], 0);
}

TEST_F(AesFiles, RegionOfPartialBlockDecipheredFromAFile) {
  const Bytes source = Pattern(50);
  Write(Path("src"), source);
  ASSERT_EQ(CAesManager::EncryptFile(Path("src"), Path("enc"), "key", 0, 0, 0), 1);
  // The first 20 masked bytes: a length that is no whole number of blocks.
  BYTE* out = nullptr;
  int size = 0;
  // Region mode takes bytes 0 to 19 as they stand and does not use the trailer: the size is 20,
  // not the 50 stored there.
  ASSERT_EQ(CAesManager::DecryptFileToBuffer(Path("enc"), "key", 0, 19, &out, &size), 1);
  std::unique_ptr<BYTE[]> owned(out);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(Bytes(out, out + 20), Bytes(source.begin(), source.begin() + 20));
  // Twenty bytes need two blocks, 32 bytes, and the closing zero follows at index 32.
  EXPECT_EQ(out[32], 0);
}
