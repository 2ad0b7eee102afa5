// Callout outline shapes from path text and SVG files: a shape of one or more subpaths drawn into
// a picture with a style taken from the input (outline, solid or gradient fill, transparency,
// rotation), its bounds, the outline drawn with anchored points, and an SVG file's path elements.
// Input: a style byte block, then the path text; a text that holds "<svg" is also read as a file.
#include <cstring>
#include <memory>
#include <string>

#include "Montaro/Compose/SvgManager.h"
#include "fuzz/FuzzDrawing.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdiplus/gdiplus.h"

using Gdiplus::RectF;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kStyleBytes = 12;
  if (size < kStyleBytes) return 0;
  ShapeStyle style;
  style.outlineOff = data[0] & 1;
  style.penWidth = static_cast<int8_t>(data[1] % 16);
  style.outlineColour = RGB(data[2], 0, 0);
  style.fillOff = data[3] & 1;
  style.fillColour = RGB(0, data[4], 0);
  style.gradientMode = data[5] % 3;
  style.fillColour2 = RGB(0, 0, data[6]);
  style.gradientOn = data[7] & 1;
  style.rotation = static_cast<int32_t>(data[8]) * 3;
  style.transparency = static_cast<int8_t>(data[9] % 101);
  const float width = 8.0f + data[10] % 64, height = 8.0f + data[11] % 64;
  const std::string text(reinterpret_cast<const char*>(data + kStyleBytes), size - kStyleBytes);
  const CString pathText(text.c_str());

  Gdiplus::Bitmap picture(80, 80, Gdiplus::PixelFormat32bppARGB);
  RectF target(4, 4, width, height), bounds;
  CArray<CPoint> points;
  CSvgManager::DrawShapePaths(nullptr, &target, &bounds, 0, pathText, &style, &points, &picture);

  Gdiplus::PointF origin;
  RectF pathBounds;
  CSvgManager::ComputePathBounds(&origin, &pathBounds, pathText);
  {
    Gdiplus::Graphics g(&picture);
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 1.0f);
    RectF source(0, 0, 100, 100);
    uint32_t flags = data[0] & 0x10 ? CSvgManager::kAnchorRight | CSvgManager::kAnchorBottom : 0;
    CSvgManager::DrawPathOutline(&g, &pen, 0, &target, &source, data[0] & 0x20 ? &flags : nullptr, pathText);
  }
  if (text.find("<svg") != std::string::npos) {
    CStringArray lines;
    CSvgManager::ReadSvgFile(fuzz::WriteScratchFile("shape.svg", text), &lines);
    fuzz::MemoryDc canvas(80);
    CSvgManager::RenderSvgLines(canvas.Cdc(), &target, &bounds, 0, &lines);
  }
  return 0;
}
