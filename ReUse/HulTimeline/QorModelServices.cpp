/*
 * Adapts the project model's service calls to the recording container's free functions, converting
 * between container arrays and model records on the way. The calls keep no state here, though the
 * end-offset lookup reads the global base offset.
 */
#include "ReUse/HulTimeline/QorModelServices.h"

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/QorClipDecoder.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorOverlay.h"

void SetGdiplusModelDeleters() {
  ModelDeleters deleters;
  deleters.deleteBitmap = [](Gdiplus::Bitmap* bitmap) { delete bitmap; };
  deleters.deleteBitmapHandle = [](HBITMAP bitmap) { DeleteObject(bitmap); };
  SetModelDeleters(deleters);
}

ClipDecoderRef QorModelServices::CreateRecordingDecoder(const CString& path, const CString& tempFolder) {
  return std::make_shared<QorClipDecoder>(path, tempFolder);
}

bool QorModelServices::EncodeCursorImage(HBITMAP bitmap, const CString&, std::vector<uint8_t>* png) {
  return png && QorBitmapToImage(bitmap, png);
}

HBITMAP QorModelServices::DecodeCursorImage(const uint8_t* png, size_t size, const CString&) {
  return QorImageToBitmap(png, size);
}

bool QorModelServices::GetRecordingInfo(const CString& path, MediaProbe* probe) {
  if (!probe) return false;
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  CArray<AudioStreamInfo> audios;
  CArray<VideoStreamInfo> videos;
  // The leading :: reaches the free function; without it the name would resolve to this member.
  // The probe is reset only after success, so a failed read leaves the caller's values as they
  // were.
  if (!::GetRecordingInfo(path, &header, &audios, &videos)) return false;
  *probe = MediaProbe();
  probe->start = header.startMs;
  probe->duration = header.durationMs;
  probe->videos.assign(videos.GetData(), videos.GetData() + videos.GetSize());
  probe->audios.assign(audios.GetData(), audios.GetData() + audios.GetSize());
  return true;
}

// A survey item of the model and of the survey file hold the same 168 bytes and share their texts
// and answers.
int QorModelServices::LoadSurveyData(const CString& path, CArray<SurveyRecord>* list, int offset) {
  if (!list) return 0;
  CArray<SurveyItem> items;
  ::LoadSurveyData(path, &items, offset);
  // Records are appended and the list is not emptied first. The result counts only the items read
  // now: a list of 2 given 3 more holds 5, and 3 is returned.
  for (const SurveyItem& item : items) {
    SurveyRecord record;
    DecodeSurveyRecord(item.record, &record);
    record.content = item.content;
    list->Add(record);
  }
  return static_cast<int>(items.GetSize());
}

int QorModelServices::SaveSurveyData(const CString& path, const CArray<SurveyRecord>& list) {
  CArray<SurveyItem> items;
  for (const SurveyRecord& record : list) {
    SurveyItem item;
    // The content travels beside the encoded bytes, so both must be set before the item is added.
    EncodeSurveyRecord(record, item.record);
    item.content = record.content;
    items.Add(item);
  }
  return ::SaveSurveyData(path, &items);
}

int QorModelServices::GetRecordingEndOffset(const CString& path) {
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  AudioStreamInfo audio = QorZeroRecord<AudioStreamInfo>();
  bool enciphered = false;
  // This read only tests that the path has a recording head; the values it fills are dropped. A
  // negative base offset counts as 0, so -1 reads from the file's start, while 4096 reads from
  // there.
  if (!ReadRecordingHead(path, g_recordingBaseOffset > 0 ? g_recordingBaseOffset : 0, GetRecordingHeaderKey(), &header,
                         &video, &audio, &enciphered))
    return -1;
  return ::GetRecordingEndOffset(path, CString());
}
