// Spoiled files for the end-to-end tests of bad input: copies of whole media cut short (a broken
// copy, a full disc), empty files, noise under a media file's name, pictures whose header claims a
// size far beyond their data, and a video whose pictures are blank. Each answers the path it
// wrote; empty when it could not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace e2e {

// The first `share` of the bytes of `source`, written to `path`.
std::string CutCopy(const std::string& source, const std::string& path, double share = 0.5);
// A file of no bytes.
std::string EmptyFile(const std::string& path);
// `bytes` bytes of noise (the same for every run).
std::string NoiseFile(const std::string& path, size_t bytes);
// A copy of the PNG whose header says `width` x `height` (its check sum made right, so that only
// the size lies), with the PNG's own pixel data.
std::string PngClaiming(const std::string& png, const std::string& path, uint32_t width, uint32_t height);
// A copy of the baseline JPEG whose frame header says `width` x `height`.
std::string JpegClaiming(const std::string& jpeg, const std::string& path, uint16_t width, uint16_t height);
// A copy of the AVI whose pictures are blank bytes (damaged::WriteAviWithBlankPictures): its
// streams, times and index as they were, and no picture of it decodes.
std::string BlankPicturesCopy(const std::string& avi, const std::string& path);

}  // namespace e2e
