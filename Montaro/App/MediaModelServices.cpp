#include "Montaro/App/MediaModelServices.h"

#include <climits>
#include <memory>

#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// A media reader as the decoder of a clip. The reader closes its file when it is destroyed.
class MediaReaderDecoder : public ClipDecoder {
 public:
  explicit MediaReaderDecoder(const CString& path) {
    reader_.Init("");
    reader_.Open(path.GetString());
  }
  bool IsRecording() const override { return false; }
  int Seek(int64_t ms) override { return reader_.Seek(static_cast<double>(ms)); }
  Gdiplus::Bitmap* GetFrame(int streamIndex) override {
    Gdiplus::Bitmap* bitmap = nullptr;
    reader_.GetFrame(streamIndex, &bitmap, nullptr);
    return bitmap;
  }
  void Close() override { reader_.Close(); }

 private:
  CMediaReader reader_;
};

// The media manager's probes fill nothing when the file does not open; the start field, set to an
// impossible value first, tells whether they did.
constexpr int64_t kNotOpened = INT64_MIN;

void FillProbe(const MediaClipInfo& clip, const CArray<AudioStreamInfo>& audio, const CArray<VideoStreamInfo>* video,
               MediaProbe* probe) {
  *probe = MediaProbe();
  probe->start = clip.start;
  probe->duration = clip.sourceLength;
  probe->formatName = CString(clip.formatName);
  if (video) {
    for (INT_PTR i = 0; i < video->GetSize(); ++i) probe->videos.push_back(video->GetAt(i));
  }
  for (INT_PTR i = 0; i < audio.GetSize(); ++i) probe->audios.push_back(audio.GetAt(i));
}

}  // namespace

ClipDecoderRef MediaModelServices::CreateMediaReader(const CString& path) {
  return std::make_shared<MediaReaderDecoder>(path);
}

Gdiplus::Bitmap* MediaModelServices::CloneBitmap(Gdiplus::Bitmap* bitmap) {
  if (!bitmap || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return nullptr;
  return bitmap->Clone(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()),
                       Gdiplus::PixelFormat32bppARGB);
}

Gdiplus::Bitmap* MediaModelServices::MakeThumbnail(Gdiplus::Bitmap* bitmap, int width, int height) {
  if (!bitmap || width <= 0 || height <= 0) return nullptr;
  auto* thumbnail = new Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(thumbnail);
    g.DrawImage(bitmap, 0, 0, width, height);
  }
  return thumbnail;
}

std::vector<uint8_t> MediaModelServices::CreateDefaultEffectParams(int effectId) {
  return EditorVideoEffects().CreateDefaultParams(effectId);
}

bool MediaModelServices::GetMediaInfo(const CString& path, MediaProbe* probe) {
  if (!probe) return false;
  LoadMediaLibraries("");  // only the process's first call binds; the editor's comes first
  MediaClipInfo clip;
  clip.start = kNotOpened;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  ::GetMediaInfo(path, &clip, &audio, &video);
  if (clip.start == kNotOpened) return false;
  FillProbe(clip, audio, &video, probe);
  return true;
}

bool MediaModelServices::GetAudioInfo(const CString& path, MediaProbe* probe) {
  if (!probe) return false;
  LoadMediaLibraries("");
  MediaClipInfo clip;
  clip.start = kNotOpened;
  CArray<AudioStreamInfo> audio;
  ::GetAudioInfo(path, &clip, &audio);
  if (clip.start == kNotOpened) return false;
  FillProbe(clip, audio, nullptr, probe);
  return true;
}

bool MediaModelServices::GetMediaInfoByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                                            MediaProbe* probe) {
  if (!probe) return false;
  MediaClipInfo clip;
  clip.start = kNotOpened;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  ::GetMediaInfoByTool(toolFolder, tempFolder, path, &clip, &audio, &video);
  if (clip.start == kNotOpened) return false;
  FillProbe(clip, audio, &video, probe);
  return true;
}

bool MediaModelServices::ConvertToMp3ByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                                            MediaProbe* probe) {
  if (!probe) return false;
  MediaClipInfo clip;
  clip.start = kNotOpened;
  CArray<AudioStreamInfo> audio;
  ::ConvertToMp3ByTool(toolFolder, tempFolder, path, &clip, &audio);
  if (clip.start == kNotOpened) return false;
  FillProbe(clip, audio, nullptr, probe);
  return true;
}

void MediaModelServices::ExtractFrameByTool(const CString& toolFolder, const CString& sourcePath,
                                            const CString& tempFolder, const CString& imagePath, int64_t ms) {
  ::ExtractFrameByTool(toolFolder, sourcePath, tempFolder, imagePath, ms);
}

Gdiplus::Bitmap* MediaModelServices::LoadImageFile(const CString& path) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.ToWide().c_str()));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) return nullptr;
  return bitmap.release();
}

bool MediaModelServices::GetImageSize(Gdiplus::Bitmap* bitmap, int* width, int* height) {
  if (!bitmap) return false;
  if (width) *width = static_cast<int>(bitmap->GetWidth());
  if (height) *height = static_cast<int>(bitmap->GetHeight());
  return true;
}
