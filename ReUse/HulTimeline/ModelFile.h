// File access of the project model: whole-file reads, and saves that never destroy the old file
// before the new one is complete (a temporary file beside it, every write checked, then a rename
// over the old one). Plus a bounded cursor over the bytes of a file, so that no count or length read
// from a file can reach past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace modelfile {

bool FileExists(const char* path);

// The longest file of the project model that is read: far more than any project file or list
// holds (about a quarter of a million clips with every block), and little enough to hold in memory
// at once. A longer file is a wrong file or damage, and is never read.
constexpr size_t kMaxModelFileBytes = size_t(256) << 20;

// What reading a whole file came to.
enum class ReadResult {
  kRead,        // the bytes are there
  kUnreadable,  // missing, not a plain file, a failed read, or no memory for it
  kTooLarge,    // longer than the limit: nothing was read
};
// Reads the whole file when it holds at most `limit` bytes; `out` is empty unless it was read.
ReadResult ReadWholeFileWithin(const char* path, size_t limit, std::vector<uint8_t>* out);
// Reads the whole file within kMaxModelFileBytes; false when it is missing, cannot be read or is
// longer.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out);
// Writes the bytes to a temporary file beside `path` and puts it in place of `path` as one step that
// a crash or a power cut cannot leave half done (CFileManager::PutFileInPlace: a replaced file's
// mode kept). False, with no temporary file left, when any step fails; the old file is untouched
// unless only the last flush of the folder failed.
bool WriteFileReplacing(const char* path, const void* data, size_t size);
// Removes the file; true when it is gone afterwards (also when it never existed).
bool RemoveFileIfPresent(const char* path);

// Reads fields in order from a byte buffer; every read is checked against the bytes that remain.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  size_t Remaining() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  // The next n bytes, or null (and nothing consumed) when fewer remain.
  const uint8_t* Take(size_t n) {
    if (n > Remaining()) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool ReadI32(int32_t* v);
  bool ReadI64(int64_t* v);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Appends fields to a byte buffer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
  // Appends n zero bytes and returns their address (valid until the next append).
  uint8_t* Grow(size_t n);
  void PutI32(int32_t v);
  void PutI64(int64_t v);
  void PutBytes(const void* data, size_t n);

 private:
  std::vector<uint8_t>* out_;
};

}  // namespace modelfile
