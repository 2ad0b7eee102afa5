// The windows the timeline opens that live in other folders of the editor: the clip video
// configuration dialog, the audio clip edit dialog and the position tip. Each call stands here as
// one small function, so the timeline works (and is tested) whether or not that window is built
// into the program; where it is missing the call does nothing.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

class CWnd;
class CQorProjManager;
struct ClipOverlaySettings;
struct ClipVideoConfig;
struct ClipAudioSettings;

// Runs the clip video configuration dialog modally on the clip's blocks (edited in place).
// overlayPages is TRUE when the clip lies on another track than the first.
void RunClipVideoConfigDialog(CQorProjManager* pm, ClipOverlaySettings* overlay, ClipVideoConfig* config,
                              BOOL overlayPages);
// Runs the audio clip edit dialog modally on the clip's audio settings (edited in place).
void RunClipAudioEditDialog(ClipAudioSettings* settings);

// The position tip: a small popup with one text, made on first use as a child of the timeline.
// It keeps the text and the screen rectangle it was last shown with.
class CTimelinePosTip {
 public:
  CTimelinePosTip() = default;
  ~CTimelinePosTip();
  CTimelinePosTip(const CTimelinePosTip&) = delete;
  CTimelinePosTip& operator=(const CTimelinePosTip&) = delete;

  // Shows the tip over the screen rectangle with the text.
  void Show(CWnd* owner, const CRect& screenRect, const CString& text);
  void Destroy();

  CString m_text;      // the text shown last
  CRect m_screenRect;  // where it was shown last
  BOOL m_shown = FALSE;

 private:
  CWnd* m_window = nullptr;  // the tip window (a CTimelinePosTipDlg), null until first shown
};
