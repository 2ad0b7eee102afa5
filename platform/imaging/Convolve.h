// The 3 x 3 convolution of the image object's Filter, straight on 32-bit pictures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

// Convolves the blue, green and red of a 32-bit B, G, R, A picture in place with a 3 x 3 kernel
// that reads as printed (its first row over the row above the pixel): each becomes
// sum / divisor + offset held to 0..255, the division truncating and a divisor of 0 taken as 1;
// pixels beyond the border repeat the edge. Each pixel is first laid over opaque white, a channel
// c of alpha a giving (c a + 255 (255 - a) + 127) / 255, and every result is opaque. This is what
// the image object's Filter gives on the picture's bitmap handle made over white, drawn back. The
// rows are split over the cores. False (nothing changed) when a sum of the kernel could leave 32
// bits or the picture is empty.
bool ConvolveOverWhite3x3(uint8_t* pixels, int width, int height, ptrdiff_t stride, const long kernel[9], long divisor,
                          long offset);

}  // namespace imaging
