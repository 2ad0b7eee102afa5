// The separable Gaussian blur that both image kits use, over interleaved 8-bit channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Blurs `channels` interleaved bytes per pixel in place with a Gaussian of standard deviation
// `sigma` cut at `reach` pixels each side, along the rows and/or the columns; pixels beyond the
// border repeat the edge. Weights are 14-bit fixed point and the pass between the two directions
// keeps 8 fraction bits. False (nothing changed) when memory for the pass is missing.
// The 2 * reach + 1 weights of that Gaussian, 14-bit fixed point summing to exactly 1 << 14.
std::vector<int32_t> GaussianWeights(double sigma, int reach);

bool GaussianBlurInterleaved(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, double sigma,
                             int reach, bool horizontal, bool vertical);

}  // namespace imaging
