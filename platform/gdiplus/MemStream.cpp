/*
 * Implements IStream over a byte vector that the stream owns. Read, Write and Seek share one
 * position, so a caller that has written must seek back before reading its data. The object lives
 * until the last Release deletes it.
 */
#include "platform/gdiplus/MemStream.h"

#include <cstring>
#include <new>

namespace {

class MemStream final : public IStream {
 public:
  // Null data gives an empty stream whatever the size says.
  MemStream(const BYTE* data, UINT size) : bytes_(data ? data : nullptr, data ? data + size : nullptr) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return E_INVALIDARG;
    // The position may lie past the end, where the unsigned subtraction would wrap. With 10 bytes
    // and the position at 8, asking for 4 reads 2 and returns S_FALSE.
    size_t n = pos_ < bytes_.size() ? std::min<size_t>(cb, bytes_.size() - pos_) : 0;
    if (n) std::memcpy(pv, bytes_.data() + pos_, n);
    pos_ += n;
    if (pcbRead) *pcbRead = static_cast<ULONG>(n);
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (!pv && cb) return E_INVALIDARG;
    // Growing fills any gap with zeros: 4 bytes, a seek to 10 and a write of 2 give 12 bytes, with
    // 4 to 9 zero.
    if (pos_ + cb > bytes_.size()) bytes_.resize(pos_ + cb);
    if (cb) std::memcpy(bytes_.data() + pos_, pv, cb);
    pos_ += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULONGLONG* newPosition) override {
    long long base = origin == STREAM_SEEK_CUR   ? static_cast<long long>(pos_)
                     : origin == STREAM_SEEK_END ? static_cast<long long>(bytes_.size())
                                                 : 0;
    if (origin > STREAM_SEEK_END) return E_INVALIDARG;
    long long target = base + move.QuadPart;
    if (target < 0) return E_INVALIDARG;
    pos_ = static_cast<size_t>(target);
    if (newPosition) *newPosition = pos_;
    return S_OK;
  }
  HRESULT GetSize(ULONGLONG* size) override {
    if (!size) return E_INVALIDARG;
    *size = bytes_.size();
    return S_OK;
  }

 private:
  // Private, so that outside code ends the stream through Release.
  ~MemStream() override = default;
  std::vector<BYTE> bytes_;
  size_t pos_ = 0;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit) { return new (std::nothrow) MemStream(pInit, cbInit); }
