// The timeline window's painting: backgrounds, the ruler with its scale and marker dots, the row
// headers, the items of every track row, the selection, the range marks and the play-head. The
// paint records the rectangles that the mouse code tests afterwards.
#include <algorithm>
#include <cmath>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/ShapeMaker.h"

namespace {

void FillColor(CDC* dc, const CRect& r, COLORREF color) {
  // DrawShape takes a pointer to a rectangle that it could write to, so a local copy is handed
  // over to keep the caller's r const.
  CRect rc = r;
  CGdiDrawing::DrawShape(dc, color, color, 0, &rc);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

// Clips the DC to a rounded rectangle (the clip regions of clip bodies and bars).
void ClipRound(CDC* dc, const CRect& r, int corner) {
  // A region leaves out its right and bottom edges, hence the extra pixel on both. RGN_AND only
  // ever narrows the clipping already in place, so a caller must bracket this with SaveDC and
  // RestoreDC to get the wider area back.
  CRgn rgn;
  rgn.CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, corner, corner);
  dc->SelectClipRgn(&rgn, RGN_AND);
}

Gdiplus::Color Argb(int a, int r, int g, int b) {
  return Gdiplus::Color(static_cast<BYTE>(a), static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

void FillArgb(CDC* dc, const CRect& r, Gdiplus::Color color) {
  if (r.IsRectEmpty()) return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::SolidBrush brush(color);
  g.FillRectangle(&brush, r.left, r.top, r.Width(), r.Height());
}

void FillVerticalGradient(CDC* dc, const CRect& r, Gdiplus::Color top, Gdiplus::Color bottom) {
  // GDI+ cannot build a gradient brush over a rectangle without width or height. The test also
  // catches inverted rectangles, such as a bar whose right edge was capped to the left of its
  // start.
  if (r.IsRectEmpty()) return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()), top, bottom,
                                     Gdiplus::LinearGradientModeVertical);
  g.FillRectangle(&brush, r.left, r.top, r.Width(), r.Height());
}

}  // namespace

// Paints back to front: flat backgrounds, ruler, track rows, headers and toolbar, and finally the
// play-head and marks. The ruler has to come before the head and marks because DrawRulerRow sets
// m_headTop, from which both take their top edge.
void CTimelineDlg::OnPaint() {
  CPaintDC dc(this);
  // The paint DC already exists here, so the update region is validated even when nothing is drawn
  // and Windows does not keep sending WM_PAINT.
  if (m_rows.GetSize() < 2) return;
  if (m_pProjManager) m_duration = m_pProjManager->GetDisplayDuration();
  if (m_duration <= 0) m_duration = 120000;

  FillColor(&dc, m_clientRect, m_backColor);
  FillColor(&dc, m_topBandRect, m_topBandColor);
  FillColor(&dc, m_headerRect, m_backColor);
  FillColor(&dc, m_trackArea, m_trackAreaColor);
  FillColor(&dc, m_vScrollRect, m_backColor);
  FillColor(&dc, m_rows[0].rect, m_toolbarColor);
  DrawRulerRow(&dc);
  DrawRowHeaders(&dc, TRUE);
  // The effect and annotation rows only ever set this flag to TRUE, so it has to be cleared before
  // the rows are drawn or a handle from the previous paint would seem to remain.
  m_selHasHandle = FALSE;
  DrawTrackRows(&dc);
  DrawRowHeaders(&dc, FALSE);
  DrawToolbar(&dc);

  int old = dc.SetROP2(R2_NOTXORPEN);
  DrawPlayheadHead(&dc, m_headPt.x, m_headPt.y);
  DrawMark(&dc, TRUE);
  DrawMark(&dc, FALSE);
  dc.SetROP2(old);
  // The line takes its position from the head just drawn. MovePlayheadLine later reads the same
  // point to know where the old line stands.
  m_playheadPt = m_headPt;
  old = dc.SetROP2(R2_NOT);
  DrawPlayheadLine(&dc);
  dc.SetROP2(old);
}

// ---- Ruler ----

void CTimelineDlg::DrawRulerRow(CDC* dc) {
  if (m_rows.GetSize() < 2) return;
  const CRect r = m_rows[1].rect;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(m_trackArea.left, r.top, m_trackArea.right, r.bottom);
  CRect fill = r;
  fill.OffsetRect(m_hScrollPos, 0);
  // The fill moves with the horizontal scroll, which could leave a bare strip on the right. With a
  // ruler ending at 1500, a scroll of -800 and a track area ending at 1000, the right edge would
  // be 700 and is pulled out to 999.
  if (fill.right <= m_trackArea.right) fill.right = m_trackArea.right - 1;
  FillColor(dc, fill, m_rulerColor);
  CRect lower = fill;
  lower.top = r.top + r.Height() / 2;
  FillColor(dc, lower, m_rulerLowerColor);
  Line(dc, 0, r.top, r.right, r.top);
  HGDIOBJ oldPen = dc->SelectObject(m_rulerLinePen);
  Line(dc, 0, r.bottom, r.right, r.bottom);
  dc->SelectObject(oldPen);
  dc->RestoreDC(saved);

  const int saved2 = dc->SaveDC();
  // The scale and dots get a fresh clip that starts at the ruler's own left edge, so ticks
  // scrolled further left do not run into the header.
  dc->IntersectClipRect(r.left, r.top, m_trackArea.right, r.bottom);
  float fps = 0;
  // Without a manager or a current project fps stays 0, and the frame field of every label then
  // reads 0.
  if (m_pProjManager)
    if (ProjectRecord* project = m_pProjManager->GetCurrentProject()) fps = project->videoInfo.frameRate;
  DrawTimeScale(dc, m_duration, m_zoom, fps);
  DrawMarkerDots(dc);
  dc->RestoreDC(saved2);

  m_headTop = r.top + 4;
  // m_headRect is empty until DrawPlayheadHead has run once, so this places the head at the
  // ruler's start on the first paint and leaves it alone afterwards.
  if (m_headRect.IsRectEmpty()) m_headPt = CPoint(r.left, m_headTop);
}

// Draws short ticks at a fixed spacing and, at every tenth, fifth or second one, a longer tick
// with a time label. The duration argument is ignored; the scale runs on to the right edge of the
// track area.
void CTimelineDlg::DrawTimeScale(CDC* dc, int64_t, float zoom, float fps) {
  if (m_rows.GetSize() < 2 || zoom <= 0 || m_pixelsPerSecond <= 0) return;
  HGDIOBJ oldPen = dc->SelectObject(m_tickPen);
  CFont* oldFont = dc->SelectObject(&m_rulerFont);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(0xCACACA);
  const CRect r = m_rows[1].rect;
  const CRect ticks(r.left, r.top, r.right, r.top + r.Height() / 2);
  const CRect labels(r.left, ticks.bottom, r.right, r.bottom);

  double step = 5.0;
  // Below zoom 1 the step in seconds grows as the zoom shrinks, which keeps the ticks from
  // crowding. At zoom 0.5 the step is 10 seconds and the spacing 10 * 0.5 = 5 times
  // m_pixelsPerSecond, the same as at zoom 1.
  if (zoom < 1.0f) step = 5.0 / zoom;
  const double spacing = step * m_pixelsPerSecond * zoom;
  // Labels get denser in time as the zoom rises: with the 5 second step they fall every 50 seconds
  // up to zoom 2, every 25 up to zoom 4 and every 10 beyond.
  const int every = zoom <= 2.0f ? 10 : (zoom <= 4.0f ? 5 : 2);
  int counter = 0;
  // The loop has no limit on k and ends only when x passes the track area, so a spacing of zero
  // must never enter it. Ticks scrolled off to the left are still counted, which keeps the labels
  // on the same times while scrolling.
  for (int k = 1; spacing > 0; ++k) {
    const int x = static_cast<int>(ticks.left + k * spacing) + m_hScrollPos;
    if (x >= m_trackArea.right) break;
    ++counter;
    if (counter < every) {
      Line(dc, x, ticks.top, x, ticks.top + ticks.Height() / 3);
      continue;
    }
    counter = 0;
    Line(dc, x, ticks.top, x, ticks.top + 2 * ticks.Height() / 3);
    const float s = static_cast<float>(k * step);
    // Each unit is peeled off by subtracting the whole-second remainder before dividing. For s =
    // 3725 the remainder is 125, giving 1 hour; 125 leaves 5, giving 2 minutes and 5 seconds, so
    // the label is 1:2:5;0. A fractional step fills the frame field: 66.67 seconds at 25 fps gives
    // 0:1:6;16.
    const int hours = static_cast<int>((s - static_cast<float>(static_cast<int>(s) % 3600)) / 3600);
    const float s1 = s - static_cast<float>(hours * 3600);
    const int minutes = static_cast<int>((s1 - static_cast<float>(static_cast<int>(s1) % 60)) / 60);
    const float s2 = s1 - static_cast<float>(minutes * 60);
    const int seconds = static_cast<int>(s2) % 60;
    const int frames = static_cast<int>((s2 - static_cast<float>(seconds)) * fps);
    // A label needs 80 pixels. Where that would pass the ruler's right edge the text is left out,
    // but the tick has already been drawn.
    if (x + 80 <= labels.right) {
      CString text;
      text.Format("%d:%d:%d;%d", hours, minutes, seconds, frames);
      CRect box(x, labels.top, x + 80, labels.bottom);
      dc->DrawText(text, &box, DT_BOTTOM | DT_SINGLELINE);
    }
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
  dc->SelectObject(oldPen);
}

// Returns the dot's scrolled rectangle, and paints it only when dc is not null, so the geometry
// can be had without drawing. A missing manager or an index out of range gives an empty rectangle.
CRect CTimelineDlg::DrawMarkerDot(CDC* dc, int marker) {
  if (!m_pProjManager || m_rows.GetSize() < 2 || marker < 0 || marker >= m_pProjManager->markerList.GetSize())
    return CRect();
  // The divisor is a double so that start / d keeps its fraction. A start of 30000 in 120000 is
  // 0.25, which at zoom 2 and a timeline width of 800 lands 400 pixels right of the track area's
  // left edge, before scrolling.
  const double d = m_duration > 0 ? static_cast<double>(m_duration) : 1.0;
  const int x = static_cast<int>(m_trackArea.left + m_zoom * (m_pProjManager->markerList[marker].start / d) *
                                                        static_cast<double>(m_timelineWidth));
  const int c = m_rows[1].rect.bottom - 5;
  CRect dot(x - 4, c - 4, x + 4, c + 4);
  dot.OffsetRect(m_hScrollPos, 0);
  if (dc) {
    if (marker == m_pProjManager->currentMarker) {
      CGdiDrawing::DrawShape(dc, 0x00C864, 0x00C864, 12, &dot);
      // Only the current marker's rectangle is kept; the other dots are drawn without being
      // recorded.
      m_markerRect = dot;
    } else {
      CGdiDrawing::DrawShape(dc, 0x9C9C39, 0x9C9C39, 12, &dot);
    }
  }
  return dot;
}

void CTimelineDlg::DrawMarkerDots(CDC* dc) {
  if (!m_pProjManager) return;
  for (INT_PTR i = 0; i < m_pProjManager->markerList.GetSize(); ++i) DrawMarkerDot(dc, static_cast<int>(i));
}

// ---- Row headers ----

void CTimelineDlg::DrawRowHeaders(CDC* dc, BOOL rulerOnly) {
  if (m_rows.GetSize() < 2) return;
  const CRect ruler = m_rows[1].rect;
  HGDIOBJ black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = dc->SelectObject(black);
  Line(dc, m_headerRect.left, ruler.bottom, ruler.left, ruler.bottom);
  // A pen must be out of the DC before it is deleted, so the old one is selected back first. The
  // other temporary pens here follow the same order.
  dc->SelectObject(oldPen);
  ::DeleteObject(black);
  if (!m_pProjManager || m_pProjManager->GetProjectList()->projects.empty()) return;

  const int oldMode = dc->SetBkMode(TRANSPARENT);
  HGDIOBJ linePen = ::CreatePen(PS_SOLID, 1, 0xE6E6E6);
  oldPen = dc->SelectObject(linePen);
  CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp());
  for (INT_PTR i = 1; i < m_rows.GetSize(); ++i) {
    CRect h(m_headerRect.left, m_rows[i].rect.top, m_trackArea.left, m_rows[i].rect.bottom);
    const int saved = dc->SaveDC();
    // The ruler's header stays put, while the headers of track rows follow the vertical scroll and
    // are clipped below the ruler so that they cannot slide over it.
    if (i > 1) {
      h.OffsetRect(0, m_vScrollPos);
      dc->IntersectClipRect(m_headerRect.left, ruler.bottom + 1, m_trackArea.right, m_trackArea.bottom);
    }
    if (i == m_curRow) {
      // The current row's glow is a 3 pixel slice of a 9 pixel high ellipse. For a header from 100
      // to 160, y0 is 100 + 30 + 12 = 142, so rows 142 to 144 show while the ellipse starts at
      // 141.
      const int y0 = h.top + h.Height() / 2 + 12;
      const int saved2 = dc->SaveDC();
      dc->IntersectClipRect(m_headerRect.left, y0, m_trackArea.right, y0 + 3);
      Gdiplus::Graphics g(dc->GetSafeHdc());
      g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
      Gdiplus::Rect ellipse(h.left + 20, y0 - 1, h.Width() - 40, 9);
      // A header 40 pixels wide or less leaves no room for the ellipse, and a gradient brush over
      // such a rectangle would fail.
      if (ellipse.Width > 0) {
        Gdiplus::LinearGradientBrush glow(ellipse, Argb(255, 60, 100, 0), Argb(255, 240, 240, 0),
                                          Gdiplus::LinearGradientModeVertical);
        g.FillEllipse(&glow, ellipse);
      }
      dc->RestoreDC(saved2);
    }
    if (i == 1) {
      h.right -= 5;
      if (h.PtInRect(m_hoverPt)) FillVerticalGradient(dc, h, Argb(255, 80, 80, 80), Argb(255, 200, 200, 200));
      HGDIOBJ b = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
      HGDIOBJ o = dc->SelectObject(b);
      Line(dc, h.left, h.top, h.right, h.top);
      dc->SelectObject(o);
      ::DeleteObject(b);
      CShapeMaker glyph;
      glyph.m_glyphColor = 0xFF778899;
      HDC hdc = dc->GetSafeHdc();
      glyph.DrawMenuGlyph(&hdc, h.left + 10, h.top, h.Width() - 25, h.Height());
      // The DC state is restored here because both ways out of this branch skip the RestoreDC at
      // the end of the loop.
      dc->RestoreDC(saved);
      if (rulerOnly) break;
      continue;
    }
    if (TrackRecord* track = RowTrack(static_cast<int>(i))) {
      Gdiplus::Image* icon = nullptr;
      // The cast gives null when the application object is of another class, and the row is then
      // drawn without an icon.
      if (app) {
        switch (track->kind) {
          case kTrackVideo: icon = app->m_pImgTrackVideo; break;
          case kTrackAudio: icon = app->m_pImgTrackAudio; break;
          case kTrackText: icon = app->m_pImgTrackText; break;
          case kTrackCallout: icon = app->m_pImgTrackCallout; break;
          case kTrackCursor: icon = app->m_pImgTrackCursor; break;
          case kTrackSurvey: icon = app->m_pImgTrackSurvey; break;
          default: break;
        }
      }
      if (icon) {
        Gdiplus::Graphics g(dc->GetSafeHdc());
        g.DrawImage(icon, h.CenterPoint().x - 10, h.top + h.Height() / 2 - 10, 20, 20);
      }
    }
    Line(dc, h.left + 10, h.bottom, h.right, h.bottom);
    dc->RestoreDC(saved);
  }
  dc->SelectObject(oldPen);
  ::DeleteObject(linePen);
  dc->SetBkMode(oldMode);
}

// ---- Track rows ----

void CTimelineDlg::DrawTrackRows(CDC* dc) {
  if (!m_pProjManager || m_pProjManager->GetProjectList()->projects.empty() || m_rows.GetSize() < 2) return;
  const int rulerBottom = m_rows[1].rect.bottom;
  // Rows 0 and 1 are the toolbar and the ruler, so row i belongs to track i - 2. That offset is
  // what the comparison with currentTrack below relies on.
  for (INT_PTR i = 2; i < m_rows.GetSize(); ++i) {
    TimelineRowRecord* row = &m_rows[i];
    const CRect shifted = ShiftedRow(static_cast<int>(i));
    int saved = dc->SaveDC();
    dc->IntersectClipRect(0, rulerBottom, m_trackArea.right, m_trackArea.bottom);
    // Each fill reaches at least to the bottom of the track area, wiping everything beneath the
    // row as well. The rows must therefore be painted from top to bottom, and the last one also
    // clears the space under it.
    FillColor(dc,
              CRect(m_trackArea.left, shifted.top + 1, m_trackArea.right,
                    std::max<LONG>(shifted.bottom - 1, m_trackArea.bottom)),
              m_trackAreaColor);
    dc->RestoreDC(saved);

    TrackRecord* track = RowTrack(static_cast<int>(i));
    if (track) {
      if (row->kind == kTrackVideo) {
        DrawVideoClips(dc, m_duration, row, track, static_cast<int>(i) - 2 == m_pProjManager->currentTrack);
        DrawEffectBars(dc, m_duration, row, track);
      } else if (row->kind == kTrackAudio) {
        DrawAudioClips(dc, m_duration, row, track, static_cast<int>(i) - 2 == m_pProjManager->currentTrack);
        DrawEffectBars(dc, m_duration, row, track);
      } else {
        DrawAnnotationItems(dc, m_duration, row, track);
      }
    }
    // The row's dividing line is drawn after its items so that they cannot cover it, and a row
    // without a track still gets one.
    saved = dc->SaveDC();
    dc->IntersectClipRect(0, rulerBottom, m_trackArea.right, m_trackArea.bottom);
    HGDIOBJ black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = dc->SelectObject(black);
    Line(dc, m_trackArea.left, shifted.bottom, m_trackArea.right, shifted.bottom);
    dc->SelectObject(old);
    ::DeleteObject(black);
    dc->RestoreDC(saved);
  }
}

CRect CTimelineDlg::TransitionArrowRect(const CRect& rc, const ClipRecord* clip) {
  if (!clip || !clip->transition) return CRect();
  const int w = SpanWidth(clip->transition->duration);
  // The arrow ends one pixel before the clip's right edge and reaches back by the transition's
  // width. It is always 26 pixels high, from 9 above the clip's top to 17 below it.
  return CRect(rc.right - 1 - w, rc.top - 9, rc.right - 1, rc.top + 17);
}

// Paints a clip's body, optional thumbnail and file name, and leaves the DC clipped to the visible
// part so that the caller can draw the selection inside it. The caller must save the DC before and
// restore it after.
CRect CTimelineDlg::BeginClipBody(CDC* dc, TimelineRowRecord* row, const ClipRecord* clip, BOOL thumbnail) {
  const int rulerBottom = m_rows[1].rect.bottom;
  CRect rc = GetClipRect(row, clip);
  CRect v = rc;
  v.left = std::max(v.left, m_trackArea.left);
  v.right = std::min(v.right, m_trackArea.right);
  v.top = std::max<LONG>(v.top, rulerBottom);
  // A row scrolled above the ruler would have its bottom above v.top. Using the track area's
  // bottom instead keeps the clip region below the ruler rather than forming it from an inverted
  // rectangle.
  if (v.bottom > m_trackArea.bottom || v.bottom < rulerBottom) v.bottom = m_trackArea.bottom;
  ClipRound(dc, CRect(v.left, v.top + 3, v.right, v.bottom), 5);
  const int r = GetRValue(m_clipColor), g = GetGValue(m_clipColor), b = GetBValue(m_clipColor);
  CGdiDrawing::DrawShadedRectWithFloor(dc, &rc, 6, r, b, g, 5, 0, 0, 0);
  if (thumbnail && clip->thumbnail) {
    // The thumbnail is drawn as a square with the body's height less 2 as its side, whatever the
    // picture's own proportions.
    const int h = rc.Height() - 2;
    Gdiplus::Graphics gr(dc->GetSafeHdc());
    gr.DrawImage(clip->thumbnail.get(), rc.left, rc.top + 1, h, h);
  }
  CRect text = rc;
  dc->DrawText(CFileManager::GetFileNameFromPath(clip->sourcePath), &text, DT_VCENTER | DT_SINGLELINE);
  // The full rectangle is returned, not the visible part v, so the selection and the transition
  // arrow are placed from the clip's real edges.
  return rc;
}

void CTimelineDlg::DrawVideoClips(CDC* dc, int64_t, TimelineRowRecord* row, TrackRecord* track, BOOL current) {
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(RGB(255, 255, 255));
  for (int j = 0; j < track->clipCount(); ++j) {
    ClipRecord* clip = &track->clips[static_cast<size_t>(j)];
    if (clip->mediaKind != kMediaVideo && clip->mediaKind != kMediaImage) continue;
    int saved = dc->SaveDC();
    const CRect rc = BeginClipBody(dc, row, clip, TRUE);
    if (current && j == m_pProjManager->currentClip) {
      // m_selRect has to be set before DrawMarksRange, which takes the top and bottom of the range
      // and the place of the handle from it.
      m_selRect = rc;
      DrawMarksRange(dc, clip->mediaKind == kMediaImage);
      m_selHasHandle = clip->mediaKind == kMediaImage;
    }
    // The transition arrow rises 9 pixels above the clip, so the body's clip region must be
    // dropped before it is drawn.
    dc->RestoreDC(saved);
    if (clip->transition) {
      const CRect a = TransitionArrowRect(rc, clip);
      saved = dc->SaveDC();
      ClipRound(dc, CRect(a.left + 1, a.top, a.right, a.bottom), 5);
      // With the height of 26 the shaft is 10 pixels thick, from top + 8 to bottom - 8. The head
      // takes the last 8 pixels of the width, is 18 high at its base and has its tip at
      // mid-height.
      Gdiplus::Point points[7] = {{a.left, a.top + 8},         {a.right - 8, a.top + 8},
                                  {a.right - 8, a.top + 4},    {a.right, a.top + a.Height() / 2},
                                  {a.right - 8, a.bottom - 4}, {a.right - 8, a.bottom - 8},
                                  {a.left, a.bottom - 8}};
      {
        // The inner scope destroys the Graphics object before RestoreDC changes the state of the
        // DC it was made from.
        Gdiplus::Graphics gr(dc->GetSafeHdc());
        if (a.Width() > 0) {
          Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(a.left, a.top, a.Width(), a.Height()), Argb(160, 10, 10, 10),
                                             Argb(160, 240, 240, 240), Gdiplus::LinearGradientModeHorizontal);
          gr.FillPolygon(&brush, points, 7);
        }
        // A transition has no index of its own: it is selected through the index of the clip that
        // holds it.
        if (j == m_pProjManager->SelectedTransition()) {
          Gdiplus::SolidBrush selected(Argb(80, 135, 206, 250));
          gr.FillPolygon(&selected, points, 7);
        }
      }
      dc->RestoreDC(saved);
    }
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

void CTimelineDlg::DrawAudioClips(CDC* dc, int64_t, TimelineRowRecord* row, TrackRecord* track, BOOL current) {
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(RGB(255, 255, 255));
  for (int j = 0; j < track->clipCount(); ++j) {
    const int saved = dc->SaveDC();
    BeginClipBody(dc, row, &track->clips[static_cast<size_t>(j)], FALSE);
    if (current && j == m_pProjManager->currentClip) DrawMarksRange(dc, FALSE);
    dc->RestoreDC(saved);
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

// The bar of an effect along the bottom of the video track's row, as scrolled.
CRect CTimelineDlg::EffectBarRect(const TimelineRowRecord& row, const EffectEntry& e) {
  CRect bar;
  bar.left = TimeToX(e.start);
  bar.right = std::min<LONG>(bar.left + SpanWidth(e.duration), m_trackArea.right);
  bar.top = row.rect.bottom - 20;
  bar.bottom = row.rect.bottom;
  bar.OffsetRect(m_hScrollPos, m_vScrollPos);
  return bar;
}

void CTimelineDlg::DrawEffectBars(CDC* dc, int64_t, TimelineRowRecord* row, TrackRecord* track) {
  const int list = track->effectListIndex;
  // An index outside the lists, including a negative one, means that no bars are drawn for this
  // track.
  if (list < 0 || list >= m_pProjManager->effectLists.GetSize()) return;
  const EffectList& effects = m_pProjManager->effectLists[list];
  for (int k = 0; k < effects.count(); ++k) {
    const CRect bar = EffectBarRect(*row, effects.entries[static_cast<size_t>(k)]);
    const BOOL selected = k == m_pProjManager->CurrentEffectEntry();
    DrawItemBar(dc, bar, selected, "E", TRUE);
    if (selected) m_selHasHandle = TRUE;
  }
}

// Fills bars with one rectangle per record, in list order, so that a bar's index is also its
// record's index. A null row, a missing manager or another kind leaves the array empty.
void CTimelineDlg::BuildItemBars(int kind, const TimelineRowRecord* row, CArray<CRect>* bars) {
  bars->RemoveAll();
  if (!m_pProjManager || !row) return;
  auto bar = [&](int64_t start, int width) {
    CRect r;
    r.left = TimeToX(start);
    r.right = r.left + width;
    r.top = row->rect.bottom - 20;
    r.bottom = row->rect.bottom;
    // Only the horizontal scroll is applied here, unlike in EffectBarRect; DrawAnnotationItems
    // adds the vertical part itself.
    r.OffsetRect(m_hScrollPos, 0);
    bars->Add(r);
  };
  switch (kind) {
    case kTrackText:
      for (INT_PTR i = 0; i < m_pProjManager->captionList.GetSize(); ++i)
        bar(m_pProjManager->captionList[i].start, SpanWidth(m_pProjManager->captionList[i].duration));
      break;
    case kTrackCallout:
      for (INT_PTR i = 0; i < m_pProjManager->calloutList.GetSize(); ++i)
        bar(m_pProjManager->calloutList[i].start, SpanWidth(m_pProjManager->calloutList[i].duration));
      break;
    case kTrackCursor:
      for (INT_PTR i = 0; i < m_pProjManager->cursorList.GetSize(); ++i) {
        const int64_t start = m_pProjManager->cursorList[i].start;
        // A cursor item is drawn without an end of its own, its bar running from its start to the
        // end of the project.
        bar(start, SpanWidth(m_pProjManager->GetDuration() - start));
      }
      break;
    case kTrackSurvey:
      // Survey items mark a moment rather than a span, so they get a fixed width of 10 pixels,
      // which is also why they have no handle for resizing.
      for (INT_PTR i = 0; i < m_pProjManager->surveyList.GetSize(); ++i) bar(m_pProjManager->surveyList[i].start, 10);
      break;
    default: break;
  }
}

void CTimelineDlg::DrawAnnotationItems(CDC* dc, int64_t, TimelineRowRecord* row, TrackRecord* track) {
  const int kind = row->kind;
  // Callouts are loaded on demand from the track's first clip, while painting. As long as the list
  // stays empty, each paint tries again.
  if (kind == kTrackCallout && m_pProjManager->calloutList.IsEmpty() && track->clipCount() > 0)
    m_pProjManager->LoadCalloutRecords(track->clips[0].sourcePath, &m_pProjManager->calloutList);
  const char* letter = nullptr;
  // No bar has index -1, so nothing is highlighted unless the kind below supplies a selection.
  int selected = -1;
  BOOL handle = TRUE;
  switch (kind) {
    case kTrackText:
      letter = "T";
      selected = m_pProjManager->CurrentCaption();
      break;
    case kTrackCallout:
      letter = "O";
      selected = m_pProjManager->CurrentCallout();
      break;
    case kTrackCursor:
      letter = "C";
      selected = m_pProjManager->CurrentCursorItem();
      break;
    case kTrackSurvey:
      letter = "S";
      selected = m_pProjManager->currentSurveyItem;
      handle = FALSE;
      break;
    default: return;
  }
  CArray<CRect> bars;
  BuildItemBars(kind, row, &bars);
  for (INT_PTR i = 0; i < bars.GetSize(); ++i) {
    CRect r = bars[i];
    r.OffsetRect(0, m_vScrollPos);
    const BOOL isSelected = i == selected;
    DrawItemBar(dc, r, isSelected, letter, handle);
    if (isSelected && handle) m_selHasHandle = TRUE;
  }
}

void CTimelineDlg::DrawItemBar(CDC* dc, CRect rc, BOOL selected, CString letter, BOOL handle) {
  const int saved = dc->SaveDC();
  // The gradient, the letter and the highlight are all cut to this rounded shape, which lasts
  // until RestoreDC at the end.
  ClipRound(dc, CRect(rc.left, rc.top + 1, rc.right, rc.bottom), 10);
  FillVerticalGradient(dc, rc, Argb(160, 10, 10, 10), Argb(160, 240, 240, 240));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(0xFAFAFA);
  CRect text = rc;
  dc->DrawText(letter, &text, DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
  if (selected) {
    // The highlight is laid over the letter, and its alpha of 80 out of 255 lets the letter show
    // through.
    FillArgb(dc, rc, Argb(80, 135, 206, 250));
    if (handle) {
      // The handle is a 6 by 6 square inside the right edge, centred in height. For a bar from 100
      // to 120 it runs from 107 to 113.
      const int top = (rc.top + rc.bottom) / 2 - 3;
      FillArgb(dc, CRect(rc.right - 6, top, rc.right, top + 6), Argb(255, 0, 255, 255));
    }
    m_selRect = rc;
  }
  dc->RestoreDC(saved);
}

// ---- Range marks ----

void CTimelineDlg::DrawMarksRange(CDC* dc, BOOL handle) {
  if (!m_pProjManager || m_marks.row < 2) return;
  TrackRecord* track = m_pProjManager->GetCurrentTrack();
  if (!track || m_marks.clip < 0 || m_marks.clip >= track->clipCount()) return;
  const int L = m_trackArea.left;
  CRect r;
  // The mark points are stored unzoomed and unscrolled, so they are scaled about the track area's
  // left edge here. With L = 100, a point at 150, zoom 2 and a scroll of -30 the result is 100 +
  // 50 * 2 - 30 = 170.
  r.left = static_cast<int>(L + (m_marks.startPt.x - L) * m_zoom) + m_hScrollPos;
  r.right = static_cast<int>(L + (m_marks.endPt.x - L) * m_zoom) + m_hScrollPos;
  r.top = m_selRect.top + 2;
  r.bottom = m_selRect.bottom;
  // m_selRect already carries the vertical scroll of the clip it was taken from.
  r.left = std::max<LONG>(r.left, L + 1);
  // Clamping both ends can leave the range inverted when it is scrolled out of view; FillArgb then
  // draws nothing.
  r.right = std::min<LONG>(r.right, m_trackArea.right - 1);
  FillArgb(dc, r, Argb(80, 135, 206, 250));
  if (handle) {
    const int top = (m_selRect.top + m_selRect.bottom) / 2 - 3;
    FillArgb(dc, CRect(m_selRect.right - 6, top, m_selRect.right, top + 6), Argb(255, 0, 255, 255));
  }
  m_marks.rect = r;
}

void CTimelineDlg::DrawMark(CDC* dc, BOOL start) {
  if (!m_pProjManager || !m_pProjManager->GetCurrentClip()) return;
  const int64_t time = start ? m_marks.startTime : m_marks.endTime;
  // A negative time stands for a mark that is not shown, and its stored point is left untouched.
  if (time < 0 || m_duration <= 0) return;
  // Multiplying in 64 bits before dividing avoids both overflow and a fraction cut to zero. With a
  // width of 800, 30000 of 120000 gives 24000000 / 120000 = 200.
  const int64_t u = static_cast<int64_t>(m_contentWidth) * time / m_duration;
  const int x = m_trackArea.left + static_cast<int>(static_cast<float>(u) * m_zoom) + m_hScrollPos;
  if (start)
    DrawStartMark(dc, x, m_trackArea.top - 15, FALSE);
  else
    DrawEndMark(dc, x, m_trackArea.top - 15, FALSE);
  // The point keeps the offset u without zoom or scroll, because DrawMarksRange applies both
  // itself; storing x would count them twice.
  const CPoint pt(m_trackArea.left + static_cast<int>(u), m_trackArea.top + 2);
  if (start)
    m_marks.startPt = pt;
  else
    m_marks.endPt = pt;
}

void CTimelineDlg::DrawStartMark(CDC* dc, int x, int y, BOOL withBand) {
  if (m_rows.GetSize() < 2) return;
  m_startMarkPt = CPoint(x, y);
  const CRect& ruler = m_rows[1].rect;
  // The start mark lies wholly left of x and the end mark wholly right of it, so the two do not
  // overlap when they share a time. Both reach from m_headTop down to the middle of the ruler.
  CRect m(x - m_headWidth / 2, m_headTop, x, ruler.top + ruler.Height() / 2);
  if (withBand) {
    m.left = x - m_headWidth;
    DrawSelectionBand(dc);
  }
  m_startMarkRect = m;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF87CEFA));
  Gdiplus::Point tri[3] = {{m.right, m.top}, {m.right, m.bottom}, {m.left, m.bottom}};
  g.FillPolygon(&brush, tri, 3);
}

void CTimelineDlg::DrawEndMark(CDC* dc, int x, int y, BOOL withBand) {
  if (m_rows.GetSize() < 2) return;
  m_endMarkPt = CPoint(x, y);
  const CRect& ruler = m_rows[1].rect;
  CRect m(x, m_headTop, x + m_headWidth / 2, ruler.top + ruler.Height() / 2);
  if (withBand) {
    m.right = x + m_headWidth;
    DrawSelectionBand(dc);
  }
  m_endMarkRect = m;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF87CEFA));
  Gdiplus::Point tri[3] = {{m.left, m.top}, {m.left, m.bottom}, {m.right, m.bottom}};
  g.FillPolygon(&brush, tri, 3);
}

// ---- Play-head ----

void CTimelineDlg::DrawPlayheadHead(CDC* dc, int x, int) {
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(&m_trackArea);
  m_headPt.x = x;
  const int t = m_headTop;
  const int half = m_headWidth / 2;
  Gdiplus::Point head[5] = {{x - half, t},
                            {x + half, t},
                            {x + half, t + m_headHeight / 2},
                            {x, t + m_headHeight},
                            {x - half, t + m_headHeight / 2}};
  {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    Gdiplus::SolidBrush brush(Argb(255, GetRValue(m_headColor), GetGValue(m_headColor), GetBValue(m_headColor)));
    g.FillPolygon(&brush, head, 5);
  }
  // Recording the rectangle also tells DrawRulerRow that the head has been placed, so it no longer
  // resets it to the ruler's start.
  m_headRect = CRect(x - half, t, x + half, t + m_headHeight);
  dc->RestoreDC(saved);
}

// Moves the play-head directly on the window without waiting for a paint. At an unchanged x it
// returns at once unless the head is being dragged, in which case the line is erased and drawn
// again.
void CTimelineDlg::MovePlayheadLine(int x, int y) {
  if (!m_hWnd || m_rows.GetSize() < 2) return;
  CClientDC dc(this);
  if (x != m_playheadPt.x) {
    DrawRulerRow(&dc);
    const int old = dc.SetROP2(R2_NOTXORPEN);
    DrawPlayheadHead(&dc, x, y);
    dc.SetROP2(old);
    m_headPt.x = x;
  } else if (!m_draggingPlayhead) {
    return;
  }
  // DrawPlayheadLine uses the same vertical span; if the two differed, erasing would leave part of
  // the line behind.
  const int top = m_rows[1].rect.bottom + 1, bottom = m_trackArea.bottom - 2;
  HGDIOBJ oldPen = dc.SelectObject(m_playheadPen);
  const int oldRop = dc.SetROP2(R2_XORPEN);
  // Drawing the same XOR line again restores the pixels beneath it, so this erases the old one.
  // The point (0, 0) means that no line is on screen, and it is set right after erasing so that
  // the line is not toggled twice.
  if (m_playheadPt != CPoint(0, 0) && m_playheadPt.x >= m_trackArea.left && m_playheadPt.x <= m_trackArea.right) {
    Line(&dc, m_playheadPt.x, top, m_playheadPt.x, bottom);
    m_playheadPt = CPoint(0, 0);
  }
  x = std::clamp<int>(x, m_trackArea.left, m_trackArea.right);
  Line(&dc, x, top, x, bottom);
  // The clamped x is stored, since that is where the line really stands and where the next call
  // must erase it.
  m_playheadPt = CPoint(x, y);
  dc.SetROP2(oldRop);
  dc.SelectObject(oldPen);
}

// The caller chooses the raster operation beforehand; this only selects the pen and draws. Nothing
// is drawn while the stored point is (0, 0).
void CTimelineDlg::DrawPlayheadLine(CDC* dc) {
  if (m_playheadPt == CPoint(0, 0) || m_rows.GetSize() < 2) return;
  HGDIOBJ old = dc->SelectObject(m_playheadPen);
  const int x = std::clamp<int>(m_playheadPt.x, m_trackArea.left, m_trackArea.right);
  Line(dc, x, m_rows[1].rect.bottom + 1, x, m_trackArea.bottom - 2);
  dc->SelectObject(old);
}
