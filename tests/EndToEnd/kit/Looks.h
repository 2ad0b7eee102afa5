// What the end-to-end tests look for in a picture or a file: the share of a picture in a colour,
// the times at which a flash clip's picture turns bright, and each flash of an export with its tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/LibavProbe.h"

namespace e2e {

// The share of the pixels (0xRRGGBB in the low bytes) within a small distance of the colour.
double ShareNear(const std::vector<uint32_t>& pixels, uint32_t colour);

// The mean colours of the four quarters of a picture (0xRRGGBB in the low bytes, rows top-down),
// each taken over the middle half of its quarter: top left, top right, bottom left, bottom right.
// Empty for a picture of less than 4 x 4 pixels.
std::vector<uint32_t> QuarterColours(const std::vector<uint32_t>& pixels, int width, int height);
std::vector<uint32_t> QuarterColours(const RgbPicture& picture);
// Each of the colours within `slack` of the one expected (and as many of them).
bool ColoursNear(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& expected, int slack = 48);

// The times at which the picture turns bright (a frame brighter than mid-grey after a darker one).
std::vector<double> FlashTimes(const std::vector<FrameLevel>& frames);

// Each flash of the file and its tone lie together where the project has them (`at`, in seconds):
// the flash and the tone each within a frame of 25 fps of its time, and within a frame of each other.
void ExpectFlashesWithTheirTones(const std::string& file, const std::vector<double>& at);

}  // namespace e2e
