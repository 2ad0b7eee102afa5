// The private messages that the editor's windows send one another (the main window, the timeline,
// the play window, the task panel host and its panels), and the record through which the side
// panels hand a media path to the timeline or the media library. One definition for every window.
#pragma once

#include <cstdint>

#include "platform/user/WinUser.h"

// The clip bin and the media library ask the timeline to add the path of the transfer record:
// wParam 2 for a video or image file, 3 for an audio file.
#define UM_ADD_MEDIA_TO_TIMELINE (WM_USER + 680)
// An item of the frame-item editor was chosen.
#define UM_EDIT_ITEM_SELECTED (WM_USER + 682)
// The current track's items changed (the storyboard, the zoom-and-pan page).
#define UM_TRACK_ITEMS_CHANGED (WM_USER + 687)
// Split at a time: wParam the time in ms, lParam the track index or a negative value for all.
#define UM_SPLIT_AT_TIME (WM_USER + 690)
// The clips of the first track changed; the storyboard rebuilds its strip.
#define UM_TIMELINE_CLIPS_CHANGED (WM_USER + 692)
#define UM_MARKER_LIST_CHANGED (WM_USER + 694)
#define UM_MARKER_NO_OP (WM_USER + 695)
// A marker was chosen: wParam its index.
#define UM_MARKER_SELECTED (WM_USER + 697)
// The frame-item editor over the play window redraws.
#define UM_FRAME_EDITOR_REDRAW (WM_USER + 698)
// The timeline's position tip tells the timeline that it, or the main window, was moved, sized,
// minimised or restored: the timeline shows the tip again where it now belongs.
#define UM_POSITION_TIP_FOLLOW (WM_USER + 699)
// The grid picker tells the window that opened it that a cell was chosen.
#define UM_GRID_ITEM_SELECTED (WM_USER + 1005)
// The play window enters or leaves full screen.
#define UM_PLAYWIN_FULLSCREEN (WM_USER + 3000)
// The task panel host shows the page given in lParam.
#define UM_SHOW_TASK_PAGE (WM_USER + 3003)
// An effect-parameter page changed a value; its owner updates the clip.
#define UM_EFFECT_PARAM_CHANGED (WM_USER + 3009)
// Asks a window for the picture to pick from: wParam 0, lParam = Gdiplus::Image** to fill in.
// The answering window keeps ownership of the picture and returns nonzero.
#define UM_QUERY_PICK_COLOR (WM_USER + 3010)
// An effect-parameter page asks for the preview to be redrawn.
#define UM_EFFECT_PREVIEW_REDRAW (WM_USER + 3011)
// An effect-parameter page applied its values.
#define UM_EFFECT_PARAM_APPLIED (WM_USER + 3012)
// An item chosen in the frame-item editor.
#define UM_FRAME_EDITOR_ITEM_SELECTED (WM_USER + 3013)
// The effect-parameter page changed its layout; the timeline repaints its current row.
#define UM_EFFECT_PAGE_LAYOUT (WM_USER + 9001)

// One path handed from a side panel to the timeline window (kind 1) or to the media library. The
// sender allocates the path (length + 1 bytes, NUL-terminated) with new[]; whoever takes it frees
// it with delete[] and sets it to null. The main window owns the one instance (kind 4 once a
// project's paths are made) and gives its address to every child.
struct MediaTransferRecord {
  uint8_t kind = 0;
  int32_t length = 0;
  char* path = nullptr;
};
