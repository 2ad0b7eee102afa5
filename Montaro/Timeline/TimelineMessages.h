// The private messages the timeline window handles or sends that no other header of the tree
// names yet, and the record through which the side panels hand a media path to the timeline.
#pragma once

#include <cstdint>

#include "platform/user/WinUser.h"

// The clip bin and the media library ask the timeline to add the path of the transfer record:
// wParam 2 for a video or image file, 3 for an audio file.
constexpr UINT UM_ADD_MEDIA_TO_TIMELINE = WM_USER + 680;
// The current track's items changed (the storyboard, the zoom-and-pan page).
constexpr UINT UM_TRACK_ITEMS_CHANGED = WM_USER + 687;
// Split at a time: wParam the time in ms, lParam the track index or a negative value for all.
constexpr UINT UM_SPLIT_AT_TIME = WM_USER + 690;
// The clips of the first track changed; the storyboard rebuilds its strip.
constexpr UINT UM_TIMELINE_CLIPS_CHANGED = WM_USER + 692;
constexpr UINT UM_MARKER_LIST_CHANGED = WM_USER + 694;
constexpr UINT UM_MARKER_NO_OP = WM_USER + 695;
// A marker was chosen: wParam its index.
constexpr UINT UM_MARKER_SELECTED = WM_USER + 697;
// The frame-item editor over the play window redraws.
constexpr UINT UM_FRAME_EDITOR_REDRAW = WM_USER + 698;
// The task panel host shows the page given in lParam.
constexpr UINT UM_SHOW_TASK_PAGE = WM_USER + 3003;
// The effect-parameter page changed its layout; the timeline repaints its current row.
constexpr UINT UM_EFFECT_PAGE_LAYOUT = WM_USER + 9001;

// The record through which the clip bin and the media library hand a path to the timeline. kind 1
// means the path is for the timeline. The path is a heap text (new[]) that whoever takes it frees
// with delete[]; length is its length in bytes.
struct MediaTransferRecord {
  uint8_t kind = 0;
  int32_t length = 0;
  char* path = nullptr;
};
