// The records through which the clip and media panels keep and hand over media: the clip-bin
// entry (292 bytes, also the record of the clip bin's item file), the media-library entry (588
// bytes, also the record of the library file) and the transfer record that carries one path to
// the timeline window or to the media library.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/base/base.h"

#include "Montaro/Common/EditorMessages.h"

// Puts a new copy of the path into the record with the kind.
void SetTransferPath(MediaTransferRecord* record, uint8_t kind, const CString& path);

// The wParam of UM_ADD_MEDIA_TO_TIMELINE for a file: 3 for a sound file (one that holds no picture
// stream, whatever its extension), 2 for a video or image file.
WPARAM TimelineKindOfPath(const CString& path);

// A path field holds at most this many characters before its terminator.
constexpr int kPanelPathChars = 259;

// One file of the clip bin: a GUID (32 upper-case hexadecimal digits, no terminator) and the path.
struct ClipBinItem {
  static constexpr size_t kSize = 292;
  char id[32] = {};
  char path[260] = {};
};
static_assert(sizeof(ClipBinItem) == ClipBinItem::kSize, "ClipBinItem is a plain 292-byte record");
void EncodeClipBinItem(const ClipBinItem& item, uint8_t* b);
ClipBinItem DecodeClipBinItem(const uint8_t* b);

// One folder or file of the media library.
struct MediaLibItem {
  static constexpr size_t kSize = 588;
  char id[32] = {};
  char parentId[32] = {};  // all zero at the top level
  char name[260] = {};
  char path[260] = {};  // all zero for a folder
  int32_t isFolder = 0;
};
static_assert(sizeof(MediaLibItem) == MediaLibItem::kSize, "MediaLibItem is a plain 588-byte record");
void EncodeMediaLibItem(const MediaLibItem& item, uint8_t* b);
MediaLibItem DecodeMediaLibItem(const uint8_t* b);

// A new GUID as 32 upper-case hexadecimal digits, without dashes.
CString NewPanelItemId();
// Copies text into a fixed field, zero-filling the rest; FALSE (field left zero) when it does not
// fit with its terminator.
BOOL CopyPanelText(char* field, size_t size, const CString& text);
// The text of a fixed field up to its first zero (the whole field when it has none).
CString PanelText(const char* field, size_t size);
