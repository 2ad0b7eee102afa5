// The zoom blur as the filter kit worked it out pixel by pixel on one thread, each sample's offset
// shrunk step by step in 16.16 fixed point and the weighted sums divided: the reference its faster
// forms are compared with, as a function and as a kit filter.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/ObjImage.h"

inline void ReferenceZoomBlurImage(FCObjImage& img, int length, double fx, double fy) {
  length = std::max(length, 1);
  fx = std::clamp(fx, -2.0, 2.0);
  fy = std::clamp(fy, -2.0, 2.0);
  const FCObjImage src(img);
  if (!src.IsValidImage()) return;
  const int w = img.Width(), h = img.Height();
  const int64_t cx = int64_t(w * (1 + fx) / 2 * 65536), cy = int64_t(h * (1 + fy) / 2 * 65536);
  for (int y = 0; y < h; ++y) {
    BYTE* out = img.GetBits(y);
    for (int x = 0; x < w; ++x, out += 4) {
      int64_t sum[3] = {0, 0, 0}, alpha = 0, n = 0;
      auto take = [&](const BYTE* p) {
        for (int c = 0; c < 3; ++c) sum[c] += int64_t(p[c]) * p[3];
        alpha += p[3];
        ++n;
      };
      take(src.GetBits(x, y));
      int64_t ox = (int64_t(x) << 16) - cx, oy = (int64_t(y) << 16) - cy;
      for (int i = 0; i < 16; ++i) {
        ox -= ((ox / 16) * length) / 1024;
        oy -= ((oy / 16) * length) / 1024;
        const int64_t sx = (ox + cx + 0x8000) >> 16, sy = (oy + cy + 0x8000) >> 16;
        if (sx >= 0 && sy >= 0 && sx < w && sy < h) take(src.GetBits(int(sx), int(sy)));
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

class ReferenceZoomBlur : public FCImageEffect {
 public:
  explicit ReferenceZoomBlur(int length, double centreX = 0, double centreY = 0)
      : m_length(length), m_fx(centreX), m_fy(centreY) {}
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver*) override {
    ReferenceZoomBlurImage(img, m_length, m_fx, m_fy);
  }

 private:
  int m_length;
  double m_fx, m_fy;
};
