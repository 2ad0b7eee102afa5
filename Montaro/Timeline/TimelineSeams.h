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

// The position tip: a small popup with one text, made on first use with the timeline as its parent,
// and so owned by the timeline's top-level window: it stands above that window and under the
// dialogs and message boxes shown after it. It keeps the text and the screen rectangle it was last
// given. While the owner's top-level window is minimised it is not shown anew (it would stand alone
// on the desktop). Once shown it follows its owner: after the owner, or a window that holds it, was
// moved, sized, minimised or restored, it posts UM_POSITION_TIP_FOLLOW to the owner, which shows it
// again where it now belongs (the timeline: at the cursor it last put it at, placed with the layout
// and the place of the windows as they are then).
class CTimelinePosTip {
 public:
  CTimelinePosTip() = default;
  ~CTimelinePosTip();
  CTimelinePosTip(const CTimelinePosTip&) = delete;
  CTimelinePosTip& operator=(const CTimelinePosTip&) = delete;

  // Shows the tip over the screen rectangle with the text.
  void Show(CWnd* owner, const CRect& screenRect, const CString& text);
  void Destroy();
  // The owner took UM_POSITION_TIP_FOLLOW: the next move of a window tells it again.
  void FollowTaken() { m_followPosted = FALSE; }
  // A window was moved, sized, shown or hidden: the owner is told when it is that window or lies in
  // it.
  void WindowPlaced(HWND window);

  CString m_text;      // the text shown last
  CRect m_screenRect;  // where it was shown last
  BOOL m_shown = FALSE;

 private:
  // Starts or stops hearing of the windows placed anew on this thread.
  void Follow(HWND owner);
  void StopFollowing();

  CWnd* m_window = nullptr;  // the tip window (a CTimelinePosTipDlg), null until first shown
  HWND m_owner = nullptr;    // the window it was shown for, which it follows
  BOOL m_followPosted = FALSE;
};
