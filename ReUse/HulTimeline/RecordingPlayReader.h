// Reads what the play list needs of an own recording straight from its file, for a recording clip
// that has no open decoder to hand it over: the stream information of the head, the frame offset
// table, the settings records with their picture and graphic, and the cursor track. Every count and
// size read from the file is checked against the file before anything is read or allocated. The
// recording container's own section readers can take the place of this one function.
#pragma once

#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/PlayTrack.h"

// Where the recording's head lies in its file (recordings start at the file's start).
constexpr int64_t kRecordingBaseOffset = 0;

// Fills *out from the recording. False, with *out untouched, when the file cannot be opened or its
// head is not a plain one (flag 0 or more: enciphered, or no recording). Pictures and cursor images
// are loaded through the services, by way of temporary files in `folder`.
bool ReadRecordingPlayData(IModelServices* services, const CString& path, const CString& folder,
                           RecordingPlayData* out);
