/*
 * Holds one owned image and applies numbered editing commands to it. A caller loads a bitmap,
 * fills m_settings where the command reads them, stores an id with SetCommand and calls
 * ApplyCommand, which checks the image and hands over to Run. Run looks for the id among the fixed
 * 3x3 kernels, then in a switch that calls the kit directly or goes through a helper for work of
 * several steps. Quarter turns also move the points in m_points, so that they stay on the same
 * pixels.
 */
#include "Montaro/Render/xImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Montaro/Render/OctreeQuantizer.h"

namespace {

// The settings' interpolation and edge modes in the kit's numbering.
constexpr InterpolationMethod kRotateInterpolation[7] = {IM_NEAREST_NEIGHBOUR, IM_BILINEAR, IM_BICUBIC, IM_BICUBIC2,
                                                         IM_BSPLINE,           IM_LANCZOS,  IM_HERMITE};
// Modes 0, 1 and 2 share one kit method and differ only in the replacement colour that Run passes:
// the pixel at (0, 0), opaque black, or none.
constexpr OverflowMethod kRotateEdge[7] = {OM_BACKGROUND, OM_BACKGROUND, OM_BACKGROUND, OM_WRAP,
                                           OM_REPEAT,     OM_MIRROR,     OM_TRANSPARENT};
// Resize modes 3 to 7.
constexpr InterpolationMethod kResizeInterpolation[5] = {IM_BICUBIC, IM_BICUBIC2, IM_BSPLINE, IM_LANCZOS, IM_HERMITE};

struct FixedKernel {
  int id;
  long kernel[9];
  long divisor, offset;
};

// For blur, soften and sharpen the divisor equals the sum of the weights (sharpen: 15 - 8 = 7), so
// flat areas keep their brightness. Emboss and edges sum to 0, so flat areas end up at the offset,
// 127 or 255.
constexpr FixedKernel kFixedKernels[] = {
    {IMAGE_CMD_EMBOSS, {0, 0, -1, 0, 0, 0, 1, 0, 0}, -1, 127},
    {IMAGE_CMD_BLUR, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0},
    {IMAGE_CMD_SOFTEN, {1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0},
    {IMAGE_CMD_SHARPEN, {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0},
    {IMAGE_CMD_EDGES, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, -1, 255},
};

// RGBQUAD starts with blue while COLORREF keeps red in its lowest byte, so the channels are picked
// out one by one.
RGBQUAD FromColorRef(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

}  // namespace

CxImageManager::CxImageManager() : m_settings{} {}

CxImageManager::~CxImageManager() { delete m_image; }

// The old image is gone before the argument is checked: a null pointer returns false and leaves a
// new, empty image in place.
bool CxImageManager::CreateFromHBITMAP(HBITMAP* bitmap) {
  delete m_image;
  m_image = new CxImage();
  if (!bitmap) return false;
  return m_image->CreateFromHBITMAP(*bitmap, nullptr, false);
}

HBITMAP CxImageManager::ToHBITMAP(HDC dc, BOOL transparency) {
  return m_image ? m_image->MakeBitmap(dc, transparency != FALSE) : nullptr;
}

BYTE* CxImageManager::GetRow(int row) {
  // A negative row has to be caught here, because the conversion to DWORD would turn -1 into
  // 4294967295.
  if (!m_image || row < 0) return nullptr;
  return m_image->GetBits(DWORD(row));
}

int CxImageManager::ApplyCommand(int /*unused*/) {
  if (!m_image || !m_image->IsValid()) return 0;
  return Run() ? 1 : 0;
}

// Must run after the image has turned, since h is the new height, which is the old width. In a 100
// x 50 picture the point (10, 20) becomes (20, 100 - 10 - 1) = (20, 89).
void CxImageManager::RotatePointsLeft() {
  if (!m_image) return;
  const LONG h = LONG(m_image->GetHeight());
  for (POINT& p : m_points) p = POINT{p.y, h - p.x - 1};
}

// Also needs the size after the turn: w is the old height, so in a 100 x 50 picture (10, 20)
// becomes (50 - 20 - 1, 10) = (29, 10).
void CxImageManager::RotatePointsRight() {
  if (!m_image) return;
  const LONG w = LONG(m_image->GetWidth());
  for (POINT& p : m_points) p = POINT{w - p.y - 1, p.x};
}

// Expects a valid image, which ApplyCommand has checked.
bool CxImageManager::Run() {
  CxImage& img = *m_image;
  const CxImageSettings& s = m_settings;
  for (const FixedKernel& k : kFixedKernels) {
    if (k.id == m_command) return img.Filter(k.kernel, 3, k.divisor, k.offset);
  }
  switch (m_command) {
    case IMAGE_CMD_MIRROR: return img.Mirror(false, true);
    case IMAGE_CMD_FLIP: return img.Flip(false, true);
    case IMAGE_CMD_NEGATIVE: return img.Negative();
    case IMAGE_CMD_GRAYSCALE: return img.GrayScale();
    case IMAGE_CMD_ROTATE: {
      // Both values index tables of seven entries below.
      if (s.rotateInterpolation < 0 || s.rotateInterpolation > 6 || s.rotateEdgeMode < 0 || s.rotateEdgeMode > 6)
        return false;
      RGBQUAD background{0, 0, 0, 255};
      const RGBQUAD* replacement = nullptr;
      if (s.rotateEdgeMode == 0) {
        background = img.GetPixelColor(0, 0);
        replacement = &background;
      } else if (s.rotateEdgeMode == 1) {
        replacement = &background;
      }
      return img.Rotate2(s.rotateAngle, kRotateInterpolation[s.rotateInterpolation], kRotateEdge[s.rotateEdgeMode],
                         replacement, true, s.rotateKeepSize != FALSE);
    }
    case IMAGE_CMD_RESIZE: {
      const long w = s.resizeWidth, h = s.resizeHeight;
      switch (s.resizeMode) {
        case 0: return img.Resample(w, h, 1);
        case 1: return img.Resample(w, h, 0);
        case 2:
          // The shrinking path is taken only when both sides get smaller; 100 x 100 to 50 x 100
          // goes to the bilinear resampling instead.
          if (w < long(img.GetWidth()) && h < long(img.GetHeight())) return img.QIShrink(w, h);
          return img.Resample2(w, h, IM_BILINEAR, OM_REPEAT);
        default:
          // Modes 0 to 2 are handled above, so 3 to 7 map to table entries 0 to 4.
          if (s.resizeMode > 7) return false;
          return img.Resample2(w, h, kResizeInterpolation[s.resizeMode - 3], OM_REPEAT);
      }
    }
    case IMAGE_CMD_DECREASE_BPP: return ReduceDepth();
    case IMAGE_CMD_INCREASE_BPP: return img.IncreaseBpp(s.increaseDepth);
    case IMAGE_CMD_DITHER: return img.Dither(s.ditherMethod);
    case IMAGE_CMD_THRESHOLD:
      if (s.thresholdMode) return img.Threshold2(s.thresholdLevel, true, RGBQUAD{255, 255, 255, 0}, true);
      return img.Threshold(s.thresholdLevel);
    case IMAGE_CMD_COLORS:
      if (s.colorMode == 1) return img.Colorize(s.colorizeHue, s.colorizeSaturation, s.colorizeBlend / 100.0f);
      if (s.colorMode == 2) return img.Solarize(s.solarizeLevel, s.solarizeLinked != 0);
      return img.ShiftRGB(s.shiftRed, s.shiftGreen, s.shiftBlue);
    case IMAGE_CMD_LIGHTEN: return img.Light(10);
    case IMAGE_CMD_DARKEN: return img.Light(-10);
    case IMAGE_CMD_CONTRAST_UP: return img.Light(0, 10);
    case IMAGE_CMD_CONTRAST_DOWN: return img.Light(0, -10);
    case IMAGE_CMD_ERODE: return img.Erode(3);
    case IMAGE_CMD_DILATE: return img.Dilate(3);
    case IMAGE_CMD_ROTATE_LEFT:
      // The points move only after the image has turned; a failed turn leaves them matching the
      // unchanged picture.
      if (!img.RotateLeft()) return false;
      RotatePointsLeft();
      return true;
    case IMAGE_CMD_ROTATE_RIGHT:
      if (!img.RotateRight()) return false;
      RotatePointsRight();
      return true;
    case IMAGE_CMD_GAMMA:
      if (s.gammaPerChannel) return img.GammaRGB(s.gammaRed, s.gammaGreen, s.gammaBlue);
      return img.Gamma(s.gamma);
    case IMAGE_CMD_MEDIAN: return img.Median(3);
    case IMAGE_CMD_NOISE: return img.Noise(25);
    case IMAGE_CMD_STRETCH_LUMINANCE: return img.HistogramStretch(0, 0);
    case IMAGE_CMD_STRETCH_LINKED: return img.HistogramStretch(1, 0);
    case IMAGE_CMD_STRETCH_CHANNELS: return img.HistogramStretch(2, 0);
    case IMAGE_CMD_STRETCH_LUMINANCE_CUT: return img.HistogramStretch(0, 0.005);
    case IMAGE_CMD_STRETCH_LINKED_CUT: return img.HistogramStretch(1, 0.005);
    case IMAGE_CMD_STRETCH_CHANNELS_CUT: return img.HistogramStretch(2, 0.005);
    case IMAGE_CMD_EQUALIZE: return img.HistogramEqualize();
    case IMAGE_CMD_NORMALIZE: return img.HistogramNormalize();
    case IMAGE_CMD_LOG_CURVE: return img.HistogramLog();
    case IMAGE_CMD_ROOT_CURVE: return img.HistogramRoot();
    case IMAGE_CMD_GAUSSIAN_1: return img.GaussianBlur(1.0f);
    case IMAGE_CMD_GAUSSIAN_2: return img.GaussianBlur(2.0f);
    case IMAGE_CMD_CONTOUR: return img.Contour();
    case IMAGE_CMD_JITTER: return img.Jitter(2);
    case IMAGE_CMD_CIRCLE_1: return img.CircleTransform(1, 0, 100.0f);
    case IMAGE_CMD_CIRCLE_0: return img.CircleTransform(0, 0, 100.0f);
    case IMAGE_CMD_TWIST: return img.CircleTransform(2, 0, 100.0f);
    case IMAGE_CMD_CIRCLE_3: return img.CircleTransform(3, 0, 100.0f);
    case IMAGE_CMD_CIRCLE_4: return img.CircleTransform(4, 0, 1.0f);
    case IMAGE_CMD_EDGE_ENHANCE: return img.Edge(2);
    case IMAGE_CMD_SKEW:
      return img.Skew(s.skewGainX, s.skewGainY, s.skewPivotX, s.skewPivotY, s.skewInterpolation != 0);
    case IMAGE_CMD_UNSHARP: return img.UnsharpMask(5.0f, 0.5f, 0);
    case IMAGE_CMD_TEXT_BLUR: return img.TextBlur(100, 2, 3, true, true);
    case IMAGE_CMD_RED_EYE: return img.RedEyeRemove(0.8f);
    case IMAGE_CMD_SOFT_SELECTION: return SoftenSelectionBorder();
    case IMAGE_CMD_SELECTIVE_BLUR: return img.SelectiveBlur(1.0f, 25);
    case IMAGE_CMD_CUSTOM_FILTER: {
      long kernel[25];
      // Any size other than 3 is taken as 5. The copy is needed because the settings hold int and
      // the filter takes long.
      const bool small = s.kernelSize == 3;
      for (int i = 0; i < (small ? 9 : 25); ++i) kernel[i] = small ? s.kernel3[i] : s.kernel5[i];
      return img.Filter(kernel, small ? 3 : 5, s.kernelDivisor, s.kernelOffset);
    }
    case IMAGE_CMD_CANVAS: return ExpandCanvas();
    case IMAGE_CMD_SATURATE_HSL: return img.Saturate(25, 1);
    case IMAGE_CMD_SATURATE_YUV: return img.Saturate(25, 2);
    case IMAGE_CMD_DESATURATE_YUV: return img.Saturate(-20, 2);
    case IMAGE_CMD_AUTO_SATURATE: return AutoSaturate(false);
    case IMAGE_CMD_AUTO_SATURATE_HALF: return AutoSaturate(true);
    case IMAGE_CMD_ADAPTIVE_THRESHOLD: return img.AdaptiveThreshold(0, 64, nullptr, 0, 0.5f);
    case IMAGE_CMD_TRACE: return img.Trace(RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 0, 0});
    default: return false;
  }
}

// Reduces the colour depth, with an octree palette if asked for. The transparent colour is read
// first because the reduction replaces the palette; afterwards the entry nearest to it becomes the
// transparent index.
bool CxImageManager::ReduceDepth() {
  CxImage& img = *m_image;
  const CxImageSettings& s = m_settings;
  const bool hadTransparent = img.IsTransparent();
  const RGBQUAD transparent = img.GetTransColor();
  // The palette buffers hold 16 and 256 entries: larger counts are cut to them.
  long colours = s.reduceColorCount;
  RGBQUAD palette[256] = {};
  const RGBQUAD* table = nullptr;
  if (s.reducePaletteMethod == 1 && (s.reduceDepth == 4 || s.reduceDepth == 8)) {
    const long capacity = s.reduceDepth == 4 ? 16 : 256;
    // The count must fit both the target depth and the buffer: 20 colours at depth 4 become 16,
    // and 300 at depth 8 become 256.
    colours = std::clamp(colours, 0L, capacity);
    COctreeQuantizer quantizer(unsigned(colours), s.reduceDepth == 8 && colours > 16 ? 7 : 8);
    if (!quantizer.ProcessImage(static_cast<const BITMAPINFOHEADER*>(img.GetDIB()))) return false;
    quantizer.GetColorTable(palette);
    table = palette;
  }
  if (!img.DecreaseBpp(s.reduceDepth, s.reduceErrorDiffusion != 0, table, DWORD(std::max(colours, 0L)))) return false;
  bool alpha = false;
  // Palette alpha is switched off unless at least one entry carries a nonzero alpha byte.
  for (DWORD i = 0; i < img.GetNumColors(); ++i) alpha |= img.GetPaletteColor(BYTE(i)).rgbReserved != 0;
  if (!alpha) img.AlphaPaletteEnable(false);
  if (hadTransparent) img.SetTransIndex(img.GetNearestIndex(transparent));
  return true;
}

bool CxImageManager::ExpandCanvas() {
  CxImage& img = *m_image;
  const CxImageSettings& s = m_settings;
  const RGBQUAD colour = s.canvasUseTransparent ? img.GetTransColor() : FromColorRef(s.canvasColor);
  if (s.canvasExplicit) return img.Expand(s.canvasLeft, s.canvasTop, s.canvasRight, s.canvasBottom, colour);
  const long dw = long(s.canvasWidth) - long(img.GetWidth()), dh = long(s.canvasHeight) - long(img.GetHeight());
  // Centring gives the odd pixel to the far side: widening 101 to 200 leaves 99, split into 49 and
  // 50. Without centring the near margin is 0 and the far one takes the whole difference.
  const long left = s.canvasCentreH ? dw / 2 : 0, top = s.canvasCentreV ? dh / 2 : 0;
  return img.Expand(left, top, dw - left, dh - top, colour);
}

// Blurs only along the selection's edge. One copy of the mask is turned into an outline and set as
// a temporary selection; the other is put back after the blur, whether or not that succeeded. If
// there was no mask to keep, the temporary selection is deleted.
bool CxImageManager::SoftenSelectionBorder() {
  CxImage& img = *m_image;
  CxImage border, keep;
  img.SelectionGetMask(border);
  img.SelectionGetMask(keep);
  border.Edge(2);
  border.Negative();
  img.SelectionSet(border);
  const bool blurred = img.GaussianBlur(1.0f);
  if (keep.IsValid()) {
    img.SelectionSet(keep);
  } else {
    img.SelectionDelete();
  }
  return blurred;
}

// Measures how far one colour-difference channel spreads around its middle, 128, and raises
// saturation until the nearer limit is reached. The measuring is done on a converted copy, so a
// failed conversion leaves the image as it was.
bool CxImageManager::AutoSaturate(bool half) {
  CxImage yuv(*m_image);
  if (!yuv.ConvertColorSpace(2, 0)) return false;
  long y[256], u[256], v[256];
  yuv.Histogram(y, u, v);
  const long* hist = half ? v : u;  // U in the green bytes, V in the blue ones
  int low = 0, high = 255;
  while (low < 255 && hist[low] == 0) ++low;
  while (high > 0 && hist[high] == 0) --high;
  const double fLow = low < 128 ? 128.0 / (128 - low) : 128.0;
  const double fHigh = high > 128 ? 128.0 / (high - 128) : 128.0;
  // The smaller factor wins so that neither end is pushed past its limit. Low 96 and high 192 give
  // 128 / 32 = 4 and 128 / 64 = 2, so f is 2 and the amount is 100, or 50 when half is set.
  const double f = std::min(fLow, fHigh);
  return m_image->Saturate(long((f - 1) * (half ? 50 : 100)), 2);
}
