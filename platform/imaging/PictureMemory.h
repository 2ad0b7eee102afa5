// How the process keeps memory that pictures give back.
#pragma once

namespace imaging {

// Keeps the memory of freed pictures (up to a frame of 32 MB, a 4K picture's size) in the
// process for the next one instead of handing it back to the system at once: a program that
// makes and drops frame-sized pictures at every frame would otherwise have the system map and
// clear each page anew, which costs more than the effects that use the pictures. Call once, at
// start-up, before other threads run. Does nothing where the C library has no such setting.
void KeepPictureMemory();

}  // namespace imaging
