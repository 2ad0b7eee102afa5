// The editor's services for the project model: what QorModelServices gives for own recordings,
// plus ordinary media files read in process (their information and a media reader as the clip
// decoder, or through the external tool), GDI+ bitmap copies, thumbnails and image files, and the default parameter
// blocks of the editor's video effects.
#pragma once

#include "ReUse/HulTimeline/QorModelServices.h"

class MediaModelServices : public QorModelServices {
 public:
  // A media reader opened on the path; made also when the file cannot be opened (no frames then).
  ClipDecoderRef CreateMediaReader(const CString& path, RecordedPictureSize recorded) override;
  Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap* bitmap) override;
  Gdiplus::Bitmap* MakeThumbnail(Gdiplus::Bitmap* bitmap, int width, int height) override;
  std::vector<uint8_t> CreateDefaultEffectParams(int effectId) override;
  bool GetMediaInfo(const CString& path, MediaProbe* probe) override;
  bool GetAudioInfo(const CString& path, MediaProbe* probe) override;
  // Through the external program "ffmpeg" of the tool folder and its report.
  bool GetMediaInfoByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                          MediaProbe* probe) override;
  bool ConvertToMp3ByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                          MediaProbe* probe) override;
  void ExtractFrameByTool(const CString& toolFolder, const CString& sourcePath, const CString& tempFolder,
                          const CString& imagePath, int64_t ms) override;
  Gdiplus::Bitmap* LoadImageFile(const CString& path) override;
  bool GetImageSize(Gdiplus::Bitmap* bitmap, int* width, int* height) override;
};
