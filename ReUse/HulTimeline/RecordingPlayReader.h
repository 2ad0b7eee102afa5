// Reads what the play list needs of an own recording straight from its file, for a recording clip
// that has no open decoder to hand it over: the stream information of the head, the frame offset
// table, the settings records with their picture and graphic, and the cursor track, through the
// recording container's section readers, which check every count and size against the file.
#pragma once

#include <memory>
#include <vector>

#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/PlayTrack.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

// Fills *out from the recording. False, with *out untouched, when the file holds no whole head or
// its head is not a plain one (flag 0 or more). Pictures and cursor images become images through
// the services, by way of temporary files in `folder`.
bool ReadRecordingPlayData(IModelServices* services, const CString& path, const CString& folder,
                           RecordingPlayData* out);

// A settings record of a recording as the stored bytes the play list keeps.
template <class Record>
std::shared_ptr<const std::vector<uint8_t>> StoredRecordBytes(const Record& record) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof(Record));
  QorWriteRecord(record, bytes->data());
  return bytes;
}

// A cursor effect of a recording's cursor track as the model's cursor record, with its own image.
CursorRecord ToModelCursorRecord(const RecordingCursorRecord& stored, BitmapHandleRef image);
