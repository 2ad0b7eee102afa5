// The services that the recording container provides to the project model: the stream
// information of own recordings, and the quiz and survey data stored in recordings and in the
// project's survey file. Everything else is left to the services that derive from this one (the
// media reader, the recording decoder's pictures, images and the external tool), which do nothing
// here.
#pragma once

#include "ReUse/HulTimeline/ModelServices.h"

class QorModelServices : public NullModelServices {
 public:
  bool GetRecordingInfo(const CString& path, MediaProbe* probe) override;
  int LoadSurveyData(const CString& path, CArray<SurveyRecord>* list, int offset) override;
  int SaveSurveyData(const CString& path, const CArray<SurveyRecord>& list) override;
  int GetRecordingEndOffset(const CString& path) override;
};
