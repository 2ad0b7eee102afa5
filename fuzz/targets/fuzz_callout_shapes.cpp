// The callout shape table ("Datas/cltShapes.dat") as the editor loads it at start-up into the
// project manager, and every shape of it drawn into a cell of the shape picker, as the picker and
// playback draw a callout of that shape.
#include <algorithm>

#include "Montaro/Compose/SvgManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "fuzz/FuzzDrawing.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQorProjManager manager;
  manager.LoadTableA(fuzz::WriteScratchFile("cltShapes.dat", data, size));
  const CStringArray& ids = manager.tableAColumns[1];
  const CStringArray& paths = manager.tableAColumns[2];
  const INT_PTR count = std::min<INT_PTR>(std::min(ids.GetSize(), paths.GetSize()), 24);
  if (count == 0) return 0;

  fuzz::MemoryDc target(48);
  for (INT_PTR i = 0; i < count; ++i) {
    CString path = paths[i];
    path.TrimLeft("path=\"");
    path.TrimRight("\"");
    ShapeStyle style;
    style.fillOff = 1;
    Gdiplus::RectF cell(4, 4, 40, 40), bounds;
    CArray<CPoint> points;
    CSvgManager::DrawShapePaths(target.Cdc(), &cell, &bounds, 0, path, &style, &points, nullptr);
  }
  return 0;
}
