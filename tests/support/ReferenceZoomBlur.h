// The zoom blur as the filter kit worked it out pixel by pixel, each sample's offset shrunk step by
// step in 16.16 fixed point and the weighted sums divided: the reference its faster forms are
// compared with.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/ObjImage.h"

class ReferenceZoomBlur : public FCImageEffect {
 public:
  explicit ReferenceZoomBlur(int length, double centreX = 0, double centreY = 0)
      : m_length(std::max(length, 1)), m_fx(std::clamp(centreX, -2.0, 2.0)), m_fy(std::clamp(centreY, -2.0, 2.0)) {}
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver*) override {
    const FCObjImage src(img);
    if (!src.IsValidImage()) return;
    const int w = img.Width(), h = img.Height();
    const int64_t cx = int64_t(w * (1 + m_fx) / 2 * 65536), cy = int64_t(h * (1 + m_fy) / 2 * 65536);
    const int64_t length = m_length;
    const BYTE* const pixels = src.GetBits(0);
    const size_t pitch = size_t(src.GetPitch());
    for (int y = 0; y < h; ++y) {
      BYTE* out = img.GetBits(y);
      for (int x = 0; x < w; ++x, out += 4) {
        uint32_t sum[3] = {0, 0, 0}, alpha = 0, n = 0;
        auto take = [&](const BYTE* p) {
          const uint32_t a = p[3];
          sum[0] += p[0] * a;
          sum[1] += p[1] * a;
          sum[2] += p[2] * a;
          alpha += a;
          ++n;
        };
        take(pixels + size_t(y) * pitch + size_t(x) * 4);
        int64_t ox = (int64_t(x) << 16) - cx, oy = (int64_t(y) << 16) - cy;
        for (int i = 0; i < 16; ++i) {
          ox -= ((ox / 16) * length) / 1024;
          oy -= ((oy / 16) * length) / 1024;
          const int64_t sx = (ox + cx + 0x8000) >> 16, sy = (oy + cy + 0x8000) >> 16;
          if (sx >= 0 && sy >= 0 && sx < w && sy < h) take(pixels + size_t(sy) * pitch + size_t(sx) * 4);
        }
        if (alpha == 0) {
          out[0] = out[1] = out[2] = 255;
          out[3] = 0;
          continue;
        }
        for (int c = 0; c < 3; ++c) out[c] = BYTE(sum[c] / alpha);
        out[3] = BYTE(alpha / n);
      }
    }
  }

 private:
  int m_length;
  double m_fx, m_fy;
};
