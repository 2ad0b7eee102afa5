// A small memory device context with a bitmap selected, as the windows draw into, for the targets
// whose readers end in drawing.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/CDC.h"

namespace fuzz {

class MemoryDc {
 public:
  explicit MemoryDc(int size) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    cdc_.Attach(dc_);
  }
  ~MemoryDc() {
    cdc_.Detach();
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;

  HDC Handle() const { return dc_; }
  CDC* Cdc() { return &cdc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  CDC cdc_;
};

}  // namespace fuzz
