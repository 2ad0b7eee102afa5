/*
 * Collects the play data of one recording in a local record and moves it to the caller only at the
 * end, so an early exit leaves nothing half filled. ReadRecordingPlayData first settles that the
 * head can be read, then takes the frame table, the settings records and the cursor track. The
 * three settings readers share one running offset, which fixes their order. Stored pictures and
 * cursor images are turned into image objects by the services, with temporary files in the given
 * folder, and cursor records are converted through their byte layout.
 */
#include "ReUse/HulTimeline/RecordingPlayReader.h"

#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/ModelFile.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

namespace {

// A picture stored in the recording (its file bytes) as an image, through a temporary file.
BitmapRef LoadStoredPicture(IModelServices* services, const QorImage& bytes, const CString& tempPath) {
  // Without bytes, or when the temporary file cannot be written, the result is null and no image
  // is loaded.
  if (bytes.empty() || !modelfile::WriteFileReplacing(tempPath, bytes.data(), bytes.size())) return nullptr;
  BitmapRef picture = AdoptBitmap(services->LoadImageFile(tempPath));
  modelfile::RemoveFileIfPresent(tempPath);
  return picture;
}

// A fresh GUID in each name keeps the picture's and the graphic's temporary files apart within one
// folder.
CString NewTempPath(const CString& folder) { return folder + "/" + CGuid::NewGuidText() + ".dat"; }

// Cursor images as bitmap handles; an image that cannot be decoded is left out.
void DecodeImages(IModelServices* services, const CArray<QorImage>& images, const CString& tempPath,
                  std::vector<BitmapHandleRef>* out) {
  // Order is kept but positions may shift: if the second of three images fails to decode, the
  // third ends up at index 1.
  for (const QorImage& png : images) {
    if (BitmapHandleRef image = AdoptBitmapHandle(services->DecodeCursorImage(png.data(), png.size(), tempPath))) {
      out->push_back(std::move(image));
    }
  }
}

}  // namespace

CursorRecord ToModelCursorRecord(const RecordingCursorRecord& stored, BitmapHandleRef image) {
  // The two record types meet only in their bytes, so both must agree on the 96-byte cursor
  // layout.
  uint8_t bytes[CursorRecordLayout::kSize];
  QorWriteRecord(stored, bytes);
  CursorRecord record;
  DecodeCursorRecord(bytes, &record);
  record.cursorImage = std::move(image);
  return record;
}

bool ReadRecordingPlayData(IModelServices* services, const CString& path, const CString& folder,
                           RecordingPlayData* out) {
  if (!services || !out) return false;
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  RecordingPlayData data;
  bool enciphered = false;
  // A zero or negative global offset counts as the start of the file.
  const int64_t base = g_recordingBaseOffset > 0 ? g_recordingBaseOffset : 0;
  if (!ReadRecordingHead(path, base, CString(), &header, &data.videoInfo, &data.audioInfo, &enciphered) || enciphered) {
    return false;  // only a plain head is read further
  }
  // dataOffset leaves out the base, while the frame table is read with it added: with a base of
  // 1000 the table reader gets 1000 + kQorDataStart.
  data.dataOffset = kQorDataStart;
  data.frameOffsets =
      std::make_shared<const std::vector<int32_t>>(ReadFrameTable(path, data.videoInfo, base + kQorDataStart));

  // The settings records behind the streams.
  int offset = GetRecordingTailOffset(path, CString());
  // The results of the readers below are not tested, so the records start as zeros and have
  // defined content even where nothing is read into them.
  RecordingWindowSettings window = QorZeroRecord<RecordingWindowSettings>();
  RecordingTextOverlay overlay = QorZeroRecord<RecordingTextOverlay>();
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  QorImage picture, graphic;
  const CString pictureTemp = NewTempPath(folder);
  const CString graphicTemp = NewTempPath(folder);
  // Each reader receives the same offset by pointer, so these three calls must stay in this order.
  ReadWindowSettings(path, pictureTemp, &offset, &window, &picture);
  ReadTextOverlay(path, graphicTemp, &offset, &overlay, &graphic);
  ReadSettingsBlock84(path, &offset, &stamp);
  data.windowSettings = StoredRecordBytes(window);
  data.textOverlay = StoredRecordBytes(overlay);
  data.settingsBlock84 = StoredRecordBytes(stamp);
  if (!folder.IsEmpty()) {
    data.windowPicture = LoadStoredPicture(services, picture, pictureTemp);
    data.overlayGraphic = LoadStoredPicture(services, graphic, graphicTemp);
  }

  // The cursor track: its images and its records with their own images.
  const CString cursorTemp = folder + "/plcurst.dat";
  CArray<QorImage> imagesA, imagesB;
  CArray<RecordingCursor> cursors;
  LoadCursorTrack(path, cursorTemp, &imagesA, &imagesB, &cursors);
  auto track = std::make_shared<RecordingCursorTrack>();
  DecodeImages(services, imagesA, cursorTemp, &track->imagesA);
  DecodeImages(services, imagesB, cursorTemp, &track->imagesB);
  for (const RecordingCursor& cursor : cursors) {
    BitmapHandleRef image;
    // Unlike the two image lists, a cursor record without a usable image is kept, with a null
    // handle.
    if (!cursor.image.empty()) {
      image = AdoptBitmapHandle(services->DecodeCursorImage(cursor.image.data(), cursor.image.size(), cursorTemp));
    }
    track->records.push_back(ToModelCursorRecord(cursor.record, std::move(image)));
  }
  data.cursorTrack = track;
  // Loading the track and decoding the images all use this one path, so it is removed only after
  // the last of them.
  if (!folder.IsEmpty()) modelfile::RemoveFileIfPresent(cursorTemp);
  *out = std::move(data);
  return true;
}
