// CTimelineDlg: the editor's timeline window, a child dialog of the main window. It shows a toolbar
// row and a ruler row above one row per track of the current project, and lets the user select,
// move, trim, split, copy and paste items, set a time range with two marks and move the play
// position. It keeps no project data: every paint reads the tracks, clips and annotation items from
// the project manager, and every edit goes through the manager's operations, whose broadcasts
// reach all registered windows.
//
// Time mapping: D = m_duration (ms), Wt = m_timelineWidth (pixels of D at zoom 1), z = m_zoom,
// L = the track area's left edge, h = m_hScrollPos (never positive). A time t is drawn at
// x = trunc(L + single(t / D * Wt) * z) + h, and a point x stands for the time
// t = trunc(((x - L - h) / z) / Wt * D), so that both directions agree at every zoom.
#pragma once

#include <cstdint>

#include "Montaro/Timeline/TimelineMessages.h"
#include "Montaro/Timeline/TimelineSeams.h"
#include "ReUse/Control/SkinList/SkinScrollbar.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

class CQorProjManager;
struct ProjectRecord;
struct TrackRecord;
struct ClipRecord;
struct ProbedMedia;
struct EffectEntry;

#define IDD_TIMELINE 142
#define IDR_MENU_COMMON_EDIT 167
#define IDR_MENU_EDIT_AUDIO 169
#define IDR_MENU_TRACK_MAN 251

#define TIMER_HOVER_TRACK 200
#define TIMER_RULER_GUIDE 10
#define TIMER_DRAG_START 300

// Commands of the timeline's popup menus.
#define ID_EDIT_CUT_CLIP 32815
#define ID_EDIT_COPY_CLIP 32816
#define ID_EDIT_PASTE_CLIP 32817
#define ID_REMOVE_FROM_TIMELINE 32818
#define ID_SPLIT_CLIP 32820
#define ID_CROP_CLIP 32821
#define ID_ADD_TO_MEDIA_LIBRARY 32822
#define ID_CROP_TO_SELECTIONS 33008
#define ID_EDIT_AUDIO 33010
#define ID_ADD_AUDIO_POINT 33011
#define ID_DEL_AUDIO_POINT 33012
#define ID_DEL_ALL_AUDIO_POINTS 33013
#define ID_ADD_TRACK 33122
#define ID_DEL_TRACK 33123
#define ID_RENAME_TRACK 33124
#define ID_LOCK_TRACK 33125
#define ID_SELECT_ALL_IN_TRACK 33126
#define ID_TRACK_UP 33127
#define ID_TRACK_DOWN 33128

// Strings the timeline shows.
#define IDS_SELECT_AN_ITEM 107
#define IDS_WRONG_MEDIA_TYPE 108
#define IDS_MEDIA_CANNOT_READ 271  // followed by the path of the file
#define IDS_SELECT_VIDEO_AUDIO 172
#define IDS_SET_START_MARK 211
#define IDS_MARKS_SAME_MEDIA 213

// One row of the timeline: row 0 the toolbar, row 1 the ruler, row i + 2 track i of the project.
struct TimelineRowRecord {
  char trackId[32] = {};  // the track's id (first 32 bytes of its TrackRecord); zero for rows 0, 1
  int8_t kind = 0;        // 0 toolbar, 1 ruler, otherwise the TrackKind of the row's track
  CRect rect;             // for track rows without the vertical scroll offset
  // Clip boxes of the row; the window keeps the list empty, so every loop over it does nothing.
  void* boxes = nullptr;
  int boxCount = 0;
};

// The start and end marks of a time range on one clip.
struct TimelineMarks {
  CRect rect;             // the translucent range last drawn
  CPoint startPt, endPt;  // the marks on the time axis
  int64_t startTime = -1, endTime = -1;
  int row = 0, clip = 0;
};

class CTimelineDlg : public CDialog {
 public:
  explicit CTimelineDlg(CWnd* pParent = nullptr);
  ~CTimelineDlg() override;

  // ---- Set by the owner before the window is created ----
  CQorProjManager* m_pProjManager = nullptr;
  MediaTransferRecord* m_pTransfer = nullptr;
  CString m_appDir;
  CString m_tempDir;

  // ---- Rows, toolbar and scrolling ----
  CArray<TimelineRowRecord> m_rows;
  CArray<CRect> m_toolButtons;
  BOOL m_pasteRange = 0;
  CRect m_zoomSliderRect;
  CStringArray m_toolTips;
  Gdiplus::Image* m_toolImages[30] = {};
  CPoint m_hoverPt{-1, -1};
  int m_hoverTimer = -1;
  CSkinVerticleScrollbar m_vScrollBar;
  CSkinHorizontalScrollbar m_hScrollBar;
  float m_hLineStep = 20.0f;
  float m_hLineStepBase = 20.0f;
  int m_contentWidth = 0;
  int m_hScrollPos = 0;
  float m_vLineStep = 10.0f;
  int m_rowsHeight = 0;
  int m_vScrollPos = 0;
  float m_rowHeight = 40.0f;

  // ---- Geometry and colours ----
  CRect m_clientRect;
  CRect m_topBandRect;
  CRect m_headerRect;
  CRect m_vScrollRect;
  CRect m_trackArea;
  int m_vScrollWidth = 20;
  COLORREF m_topBandColor = 0x161616;
  COLORREF m_toolbarColor = 0x2B2B2B;
  COLORREF m_rulerColor = 0x2F2F2F;
  COLORREF m_rulerLowerColor = 0x212121;
  COLORREF m_backColor = 0x2A2A2A;
  COLORREF m_trackAreaColor = 0x505050;
  COLORREF m_clipColor = 0xA5A5A5;

  // ---- Time axis ----
  int64_t m_duration = 120000;
  int64_t m_timelineWidth = 0;
  float m_zoom = 1.0f;
  int m_zoomLevel = 10;
  float m_pixelsPerSecond = 0;
  HPEN m_tickPen = nullptr;
  HPEN m_rulerLinePen = nullptr;
  CFont m_rulerFont;
  int m_projectIndex = 0;

  // ---- Selection, play-head and drags ----
  int m_curRow = 0;
  BOOL m_effectSelected = 0;
  int m_curClip = -1;
  int m_playheadTimer = -1;
  CPoint m_playheadDragPt{0, 0};
  HPEN m_playheadDragPen = nullptr;
  CPoint m_playheadPt{0, 0};
  HPEN m_playheadPen = nullptr;
  BOOL m_lButtonDown = 0;
  BOOL m_rButtonDown = 0;
  HPEN m_blackPen = nullptr;
  BOOL m_resizing = 0;
  BOOL m_moving = 0;
  BOOL m_copying = 0;
  CRect m_hitRect;
  CPoint m_downPt;
  CRect m_dragFrame;
  int m_dragTimer = -1;
  int m_hitRow = -1;
  int m_hitItem = -1;
  int m_hitEffect = -1;
  int64_t m_downTime = 0;
  // The toolbar button (0 the ruler's header cell) the left button went down on; -1 for none. A
  // button runs only when the button comes up on it again.
  int m_pressedToolButton = -1;
  HCURSOR m_cursorMove = nullptr;
  HCURSOR m_cursorArrow = nullptr;
  HCURSOR m_cursorSizeWE = nullptr;
  BOOL m_selHasHandle = 0;
  int64_t m_trackSpanStart = -1, m_trackSpanEnd = -1;
  TimelineMarks m_marks;
  CRect m_transitionRect{0, 0, 0, 0};
  BOOL m_draggingStartMark = 0;
  BOOL m_draggingPlayhead = 0;
  BOOL m_draggingEndMark = 0;
  int m_headWidth = 20;
  int m_headHeight = 18;
  int m_headTop = 0;
  COLORREF m_headColor = 0x848484;
  CPoint m_startMarkPt;
  CPoint m_headPt;
  CPoint m_endMarkPt;
  CRect m_startMarkRect;
  CRect m_headRect;
  CRect m_endMarkRect;
  BOOL m_startMarkGrabbed = 0;
  BOOL m_endMarkGrabbed = 0;
  CTimelinePosTip m_posTip;
  int m_posTipX = 0;  // the client x the position tip was last put at (the cursor it tells the time of)
  CRect m_selRect;
  CRect m_markerRect{0, 0, 0, 0};
  int m_clipRow = -1, m_clipClip = -1;

  // ---- Rows, geometry and time mapping ----
  void RebuildRows();
  void BuildRows(ProjectRecord* project);
  BOOL AddTrackRow(int track, ProjectRecord* project);
  int FindLastRowOfKind(int8_t kind);
  CRect GetClipRect(const TimelineRowRecord* row, const ClipRecord* clip);
  CRect GetCurrentClipRect(int row);
  void RecalcLayout();
  // The x of a time on the time axis without the scroll offset: trunc(L + single(t / D * Wt) * z).
  int TimeToX(int64_t t) const;
  // The width of a span of length d: trunc(single(d / D * Wt) * z).
  int SpanWidth(int64_t d) const;
  // The time under a client x (the inverse of the drawing's mapping, scroll offset included).
  int64_t XToTime(int x) const;

  // ---- Drawing ----
  void DrawRulerRow(CDC* dc);
  void DrawTimeScale(CDC* dc, int64_t duration, float zoom, float fps);
  CRect DrawMarkerDot(CDC* dc, int marker);
  void DrawMarkerDots(CDC* dc);
  void DrawRowHeaders(CDC* dc, BOOL rulerOnly);
  void DrawTrackRows(CDC* dc);
  void DrawVideoClips(CDC* dc, int64_t duration, TimelineRowRecord* row, TrackRecord* track, BOOL current);
  void DrawAudioClips(CDC* dc, int64_t duration, TimelineRowRecord* row, TrackRecord* track, BOOL current);
  // Clips the DC to the visible part of a clip's body and paints the body (shade, thumbnail when
  // asked, file name); returns the clip's rectangle. The caller restores the DC.
  CRect BeginClipBody(CDC* dc, TimelineRowRecord* row, const ClipRecord* clip, BOOL thumbnail);
  void DrawEffectBars(CDC* dc, int64_t duration, TimelineRowRecord* row, TrackRecord* track);
  void DrawAnnotationItems(CDC* dc, int64_t duration, TimelineRowRecord* row, TrackRecord* track);
  void DrawItemBar(CDC* dc, CRect rc, BOOL selected, CString letter, BOOL handle);
  void DrawMarksRange(CDC* dc, BOOL handle);
  void DrawMark(CDC* dc, BOOL start);
  void DrawStartMark(CDC* dc, int x, int y, BOOL withBand);
  void DrawEndMark(CDC* dc, int x, int y, BOOL withBand);
  void DrawPlayheadHead(CDC* dc, int x, int y);
  void MovePlayheadLine(int x, int y);
  // The arrow rectangle of a clip's transition, as drawn; empty when the clip has none.
  CRect TransitionArrowRect(const CRect& clipRect, const ClipRecord* clip);
  // The bars of the annotation list of a kind (5 captions, 7 callouts, 8 cursors, 9 surveys) in a
  // row, unshifted by the vertical scroll; the index of each bar is that of its item.
  void BuildItemBars(int kind, const TimelineRowRecord* row, CArray<CRect>* bars);

  // ---- Mouse editing ----
  int RowAtPoint(int x, int y);
  int HitTestItem(int row, int x, int y, CRect* out, int mode);
  void HitTestAtPoint(int x, int y);
  // The effect bar of a video row under a point (15 pixels high at the row's bottom), -1 none.
  int EffectBarAt(int row, int x, int y, CRect* out);
  int BoxAtPoint(int row, int x, int y);
  int MarkerAtPoint(int x, int y);
  BOOL SelectMarkerAt(int x, int y);
  void SelectAtPoint(CPoint* point);
  // The steps of SelectAtPoint.
  int TrackRowAt(CPoint p);
  void InvalidateRowHeader(int row);
  CRect EffectBarRect(const TimelineRowRecord& row, const EffectEntry& e);
  int SelectEffectBarAt(const TimelineRowRecord& row, const TrackRecord* track, CPoint p);
  void ClearMarkedSpan();
  void SelectClipAt(const TimelineRowRecord& row, TrackRecord* track, CPoint p, int* clipHit, int* transitionHit);
  int SelectItemBarAt(int kind, const TimelineRowRecord& row, CPoint p, bool lastWins);
  CPoint MarkPointFromTime(BOOL start);
  void TrackHover(int x, int y);
  void DragPlayheadLine(int x, int y);
  void CheckDragStart(int x, int y);
  void DrawDragFrame(int x);
  void OnRulerClick(int x, int y);
  void FinishDrag(int x, int y);
  // The header cell of the ruler row (the toolbar's button 0).
  CRect RulerHeaderCell();

  // ---- Media drop and tracks ----
  // Imports the file into the current row; `probed` is what the look into the file found.
  int AddMediaToCurrentRow(int transferKind, CString path, const ProbedMedia* probed = nullptr);
  void RemoveTrackRows();
  void ResetEditState();
  void RepaintFromRulerRow();
  void ShowTrackMenu(int x, int y);
  void OnAddTrack();
  void OnDelTrack();
  void OnRenameTrack();
  void OnLockTrack();
  void OnSelectAllInTrack();
  void OnTrackUp();
  void OnTrackDown();
  void DrawLockHatch(CDC* dc);
  void DrawTrackSelection(CDC* dc, CRect row);
  // Exchanges the track of row `upper` with the one below it; the rows keep their places and the
  // moved track (now at `current`) stays current.
  void ExchangeTracks(int upper, int current);
  // Runs the track dialog on the project's tracks; FALSE when it was cancelled. The chosen type,
  // name and place come back through the pointers.
  virtual BOOL RunTrackDialog(ProjectRecord* project, int* type, CString* name, int* insertIndex);

  // ---- Commands ----
  void OnRemoveFromTimeline();
  void RemoveSelectedItem();
  int DeleteSelectedEffect();
  void OnSplit(int broadcast);
  int SplitTrackAtTime(int track, int64_t time);
  int SplitAllTracksAtTime(int64_t time);
  void InsertSplitBox(int row, CDC* dc, int index, ClipRecord* second);
  void OpenItemProperties();
  void OnCrop();
  // Shows a message box with a string of the resource module.
  virtual void ShowMessage(UINT stringId);
  // Shows a message box with the text.
  virtual void ShowMessageText(const CString& text);
  // Shows a popup menu of the resource module at a screen point with the timeline as owner.
  virtual void TrackPopupMenu(int x, int y, UINT menuId);

  // ---- Notifications, scrolling and timers ----
  void CreateScrollBars();
  void LayoutScrollBars(BOOL full);
  int64_t UpdateContentWidth();
  void UpdateRowWidths();
  void UpdateHScrollRange();
  void UpdateVScrollRange();
  void ApplyZoom();
  void ResetHScroll();
  void DrawPlayheadLine(CDC* dc);
  void ShowPositionTip(int x, int y);
  // The text the position tip shows for a client x: the time under it with tenths of a second.
  CString PositionTipText(int x);
  // The width of the content at the current zoom.
  int ZoomedContentWidth() const;

  // ---- Toolbar, marks and clip moves ----
  void LoadToolbarImages();
  void LayoutToolbar(CRect row);
  void DrawToolbar(CDC* dc);
  void DrawToolButtonImage(CDC* dc, int button);
  // The toolbar button under the point: 1 to 13, 0 for the ruler's header cell, -1 for none.
  int ToolButtonAt(int x, int y);
  void OnToolbarClick(int x, int y);
  void ApplyZoomLevel(int level);
  void MarkCurrentClip();
  void SetStartMark();
  void SetEndMark();
  BOOL SplitAtMarks();
  BOOL CheckClipSelected();
  void DrawSelectionBand(CDC* dc);
  void DropDraggedClip(int x, int y);
  void DropClipAt(int x, int y, BOOL copy);
  void MoveClipTo(int srcRow, int srcClip, int dstRow, int dstIndex, BOOL copy);
  void PasteRange(int srcRow, int srcClip, int64_t start, int64_t end, int dstRow, int dstIndex);
  BOOL DragItemMove(int x, int y, int row);
  void DragItemEdge(int x, int y, int row);
  // What a drag may make of an item's times: a start on the timeline (from 0, and the item still
  // reaching into the time the timeline shows) and a length that keeps the bar wide enough to pick
  // and to grab by its handle.
  int64_t HeldItemStart(int64_t start) const;
  int64_t HeldItemLength(int64_t length) const;

  // ---- Message handlers ----
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
  afx_msg void OnButton1057() {}
  afx_msg LRESULT OnTimelineRedraw(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAddMediaToTimeline(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTrackItemsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayClock(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerAdded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerListChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerNoOp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerSelected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEffectPageLayout(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSplitAtTime(WPARAM wParam, LPARAM lParam);
  // The main window or the timeline was moved, sized, minimised or restored: the position tip goes
  // back to the cursor it was put at, placed with the timeline's layout and place as they are now.
  afx_msg LRESULT OnPositionTipFollow(WPARAM wParam, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // The track of a row (row - 2) of the current project; null for rows 0 and 1 and missing tracks.
  TrackRecord* RowTrack(int row);
  // The row's rectangle moved by the vertical scroll offset.
  CRect ShiftedRow(int row) const;
  // The point at which the handle square of a rectangle lies, and whether p is in it.
  static CRect HandleSquare(const CRect& rc);
};
