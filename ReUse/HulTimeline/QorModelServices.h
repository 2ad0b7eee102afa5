// The services that the recording container provides to the project model: the decoder of own
// recordings, their stream information, the cursor images of cursor lists, and the quiz and survey
// data stored in recordings and in the project's survey file. Everything else is left to the
// services that derive from this one (the media reader, images and the external tool), which do
// nothing here.
#pragma once

#include "ReUse/HulTimeline/ModelServices.h"

// Installs the deleters of the GDI+ and GDI modules for what the model adopts: GDI+ bitmaps are
// deleted, bitmap handles given back with DeleteObject. The editor does this once at start-up.
void SetGdiplusModelDeleters();

class QorModelServices : public NullModelServices {
 public:
  // A QorClipDecoder of the recording (made also when the file cannot be read).
  ClipDecoderRef CreateRecordingDecoder(const CString& path, const CString& tempFolder) override;
  // The PNG bytes of a cursor picture and back, in memory (no temporary files are needed).
  bool EncodeCursorImage(HBITMAP bitmap, const CString& folder, std::vector<uint8_t>* png) override;
  HBITMAP DecodeCursorImage(const uint8_t* png, size_t size, const CString& tempImagePath) override;
  bool GetRecordingInfo(const CString& path, MediaProbe* probe) override;
  int LoadSurveyData(const CString& path, CArray<SurveyRecord>* list, int offset) override;
  int SaveSurveyData(const CString& path, const CArray<SurveyRecord>& list) override;
  int GetRecordingEndOffset(const CString& path) override;
};
