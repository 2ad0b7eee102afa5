/*
 * Converts the panel records to and from fixed byte layouts and fills their text fields. Fields
 * are copied at explicit offsets, so each encoder and its decoder must change together, along with
 * the record size.
 */
#include "Montaro/Panels/PanelRecords.h"

#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/QorProjManager.h"

// The zeroed buffer supplies the terminator, which the length leaves out: "a.wav" gives length 5
// in 6 bytes. The array comes from new[], so releasing it takes delete[].
void SetTransferPath(MediaTransferRecord* record, uint8_t kind, const CString& path) {
  if (!record) return;
  const int length = path.GetLength();
  char* copy = new char[static_cast<size_t>(length) + 1]();
  std::memcpy(copy, static_cast<const char*>(path), static_cast<size_t>(length));
  record->kind = kind;
  record->length = length;
  record->path = copy;
}

WPARAM TimelineKindOfPath(const CString& path) { return CQorProjManager::GetMediaKind(path) == kMediaAudio ? 3 : 2; }

void EncodeClipBinItem(const ClipBinItem& item, uint8_t* b) {
  std::memcpy(b, item.id, 32);
  std::memcpy(b + 32, item.path, 260);
}

ClipBinItem DecodeClipBinItem(const uint8_t* b) {
  ClipBinItem item;
  std::memcpy(item.id, b, 32);
  std::memcpy(item.path, b + 32, 260);
  item.path[259] = 0;  // a stored path always ends inside its field
  return item;
}

void EncodeMediaLibItem(const MediaLibItem& item, uint8_t* b) {
  std::memcpy(b, item.id, 32);
  std::memcpy(b + 32, item.parentId, 32);
  std::memcpy(b + 64, item.name, 260);
  std::memcpy(b + 324, item.path, 260);
  const uint32_t v = static_cast<uint32_t>(item.isFolder);
  // The flag is stored lowest byte first whatever the machine's byte order: 1 becomes 01 00 00 00
  // at offsets 584 to 587.
  for (int i = 0; i < 4; ++i) b[584 + i] = static_cast<uint8_t>(v >> (8 * i));
}

MediaLibItem DecodeMediaLibItem(const uint8_t* b) {
  MediaLibItem item;
  std::memcpy(item.id, b, 32);
  std::memcpy(item.parentId, b + 32, 32);
  std::memcpy(item.name, b + 64, 260);
  std::memcpy(item.path, b + 324, 260);
  item.name[259] = 0;
  item.path[259] = 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[584 + i]) << (8 * i);
  item.isFolder = static_cast<int32_t>(v);
  return item;
}

CString NewPanelItemId() {
  CString id = CGuid::NewGuidText();
  id.Remove('-');
  return id.Left(32);
}

BOOL CopyPanelText(char* field, size_t size, const CString& text) {
  std::memset(field, 0, size);
  // A 260-byte field takes at most 259 characters; a 32-digit id does not fit a 32-byte field
  // here, as no room is left for the terminator.
  if (static_cast<size_t>(text.GetLength()) >= size) return FALSE;
  std::memcpy(field, static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
  return TRUE;
}

CString PanelText(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n]) ++n;
  return CString(field, static_cast<int>(n));
}
