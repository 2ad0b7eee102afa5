// CFFPlayWin: the child window of the play window into which the player helper (or, in the media
// player, the player library) draws its video. It paints its background and, while a play runs,
// the newest picture, which it takes from the window's shared picture surface every 30 ms (and
// when its owner asks), whole at its proportions and centred on black at any size of the window;
// the last picture of a play stays shown after its end.
#pragma once

#include <cstdint>
#include <vector>

#include "ReUse/VideoSurface/VideoSurface.h"
#include "platform/mfc/CDialog.h"

#define IDD_FFPLAYWIN 196
#define TIMER_HELPER_PICTURE 1

class CFFPlayWin : public CDialog {
 public:
  explicit CFFPlayWin(CWnd* pParent = nullptr);

  COLORREF m_crBackground = 0x404040;

  // Starts looking for the pictures of a helper just started for this window.
  void WatchHelperPicture();
  // Takes the helper's newest picture now, when there is one; once the helper has said that no
  // more come, its last picture stays shown and the looking ends. The timer does this every 30 ms;
  // a player library that made the surface before its start returned is held from then on, so its
  // last picture is taken however soon its play ends.
  void TakeHelperPicture();
  // The name of this window's picture surface.
  std::string SurfaceName() const;
  // Whether it still looks for pictures: until it has taken the helper's last one.
  bool Watching() const { return m_bWatching; }
  // The helper's last picture (0x00RRGGBB rows) and its size; empty before any.
  std::vector<uint32_t> m_picture;
  int m_nPictureWidth = 0, m_nPictureHeight = 0;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  videosurface::Reader m_surface;
  bool m_bWatching = false;
};
