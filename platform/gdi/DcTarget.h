// The seam between the GDI module and its users that draw into the same pixels (GDI+, the window
// layer). A device context draws into one 32-bit pixel store: the bitmap selected into a memory
// DC, or the backing store of a window. Pixels are B,G,R,X bytes (xRGB in a little-endian DWORD),
// rows top-down, `stride` bytes apart. The stride is negative for a bottom-up 32-bit DIB section
// (`bits` is then its top row, the last row in memory).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/WinTypes.h"

namespace gdi {

struct DcTarget {
  BYTE* bits = nullptr;  // top-left pixel of the store
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  // Device coordinates of logical (0,0): the window origin of a child drawn into its top-level
  // store, plus SetViewportOrgEx / SetWindowOrgEx offsets.
  POINT origin{0, 0};
  // The effective clip in device pixels (store coordinates), as a list of disjoint rectangles;
  // empty with clipped == false means "no clip" (the whole store).
  bool clipped = false;
  std::vector<RECT> clip;
  // Filled by GetDcTarget for pixels other threads share (a window's store, the screen's): the
  // hold of SharedPixelsMutex(), released when the last copy of it goes. Draw into `bits` while
  // it is kept, on the thread that got it. Never given to CreateDcForStore.
  std::shared_ptr<void> held;
};

// ---- Pixels shared between threads ----
// A window's backing store is drawn into by every thread that has a DC of the window (its own
// thread paints it while a player's thread draws its pictures through a DC it keeps), and the
// window layer copies the stores to the screen's store, which "DISPLAY" DCs draw into and screen
// captures read. This one process-wide lock guards all of those pixels: every GDI and GDI+ call
// drawing into or reading a window DC or the "DISPLAY" DC holds it for the call, and so does the
// window layer wherever it reads or replaces a store (the copy to the screen, the SDL screen's
// copy to its window, the test driver's read, a resize). Pixels of memory DCs (bitmaps) are not
// shared and not locked.
//
// Lock order (a lock on the left may be held while taking one on its right, never the reverse):
//   the window layer's state lock -> SharedPixelsMutex -> the GDI module's own locks (handle table,
//   font cache and matching, screen state, DIB-section mirror) and GDI+'s kept-memory lock.
// So the window layer may draw and compose while holding its state lock (the cursor, the copy to
// the screen), and a thread holding this lock never takes the state lock: it is held only inside a
// drawing call or a copy of pixels, which runs no window procedure, hook, cursor painter or other
// caller's code and waits for no other thread. Recursive: a drawing call may make another.
std::recursive_mutex& SharedPixelsMutex();
// Takes SharedPixelsMutex() until the last copy of the result goes (on the same thread).
std::shared_ptr<void> HoldSharedPixels();

// Fills `out` with the current pixel store, origin and clip of `dc`. FALSE for an invalid DC or a
// DC with no store (a memory DC with only the stock 1x1 bitmap still has one).
BOOL GetDcTarget(HDC dc, DcTarget* out);
// After drawing into the pixels of GetDcTarget: a DIB section of fewer than 32 bits per pixel is
// drawn through a 32-bit mirror, which this writes back into the section's own bits (nothing to do
// for every other store).
void CommitDcTarget(HDC dc);
}  // namespace gdi

namespace gdi {
// For the window layer: a DC that draws into a store its caller owns (a window's backing store),
// with the target's origin and clip. The store must outlive the DC; freed with DeleteDC.
HDC CreateDcForStore(const DcTarget& target);
// How many drawing calls have reached the store of such a DC so far (0 for an invalid DC): the
// window layer shows what a DC kept out for a long time (a player's) drew without waiting for its
// release.
uint64_t StoreUses(HDC dc);
}  // namespace gdi
