#include "Montaro/App/MediaModelServices.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// A media reader as the decoder of a clip. The reader closes its file when it is destroyed.
//
// The engine takes one picture per frame of the stream's rate (the rate the clip's record holds)
// from the time it asked for. The pictures are given so, each the one the file shows at its frame's
// time: where the file's pictures start later than the file (its sound first) or leave a gap (a
// variable frame rate), the picture before is given again (the first picture, before the first);
// pictures that fall between two frames of the rate are passed over. A file that turns its
// pictures to be shown gives them turned, unless the clip recorded their stored size where the
// shown one differs (its project was saved before pictures were turned): then they are given as
// stored, as they were shown when the project was saved.
class MediaReaderDecoder : public ClipDecoder {
 public:
  MediaReaderDecoder(const CString& path, RecordedPictureSize recorded) : recorded_(recorded) {
    reader_.Init("");
    reader_.Open(path.GetString());
  }
  bool IsRecording() const override { return false; }
  int Seek(int64_t ms) override {
    from_ = static_cast<double>(std::max<int64_t>(ms, 0));
    given_ = 0;
    ahead_.reset();
    last_.reset();
    return reader_.Seek(static_cast<double>(ms));
  }
  Gdiplus::Bitmap* GetFrame(int streamIndex) override {
    if (streamIndex != stream_) {
      stream_ = streamIndex;
      const double rate = reader_.m_engine.StreamFrameRate(streamIndex);
      period_ = rate > 0 ? 1000.0 / rate : 0;
      reader_.SetPicturesAsStored(RecordedAsStored(streamIndex));
    }
    const double due = from_ + static_cast<double>(given_++) * period_;
    for (;;) {
      if (!ahead_ && !ReadAhead()) return nullptr;
      // Without a rate or a time there is nothing to pace by: the pictures come as they are.
      if (period_ <= 0 || aheadMs_ < 0) return Give(due);
      if (aheadMs_ < due - period_ / 2) {
        last_ = std::move(ahead_);  // its frame has gone by; it stands until the next one
        continue;
      }
      if (aheadMs_ <= due + period_ / 2) return Give(due);
      // Its time has not come: the picture shown until then.
      return frameops::CloneFull(last_ ? last_.get() : ahead_.get());
    }
  }
  void Close() override {
    reader_.Close();
    ahead_.reset();
    last_.reset();
  }

 private:
  // Whether the clip recorded the stream's stored picture size where its shown size differs.
  bool RecordedAsStored(int streamIndex) {
    int width = 0, height = 0;
    if (!reader_.m_engine.StoredPictureSize(streamIndex, &width, &height)) return false;
    const PictureTurn turn = reader_.m_engine.StreamTurn(streamIndex);
    return recorded_.IsStoredNotShown(width, height, turn.ShownWidth(width, height), turn.ShownHeight(width, height));
  }
  bool ReadAhead() {
    Gdiplus::Bitmap* bitmap = nullptr;
    reader_.GetFrame(stream_, &bitmap, nullptr);
    ahead_.reset(bitmap);
    aheadMs_ = static_cast<double>(reader_.GetFrameTime());
    return bitmap != nullptr;
  }
  // Hands out the picture read ahead. The next is read at once: only when it does not come with
  // the next frame is a copy of this one kept to stand until then.
  Gdiplus::Bitmap* Give(double due) {
    Gdiplus::Bitmap* out = ahead_.release();
    last_.reset();
    if (ReadAhead() && period_ > 0 && aheadMs_ > due + 1.5 * period_) last_.reset(frameops::CloneFull(out));
    return out;
  }

  CMediaReader reader_;
  const RecordedPictureSize recorded_;
  int stream_ = -1;
  double period_ = 0;                       // ms per frame of the stream's rate; 0 when it has none
  double from_ = 0;                         // the time of the first frame after the last seek (ms)
  int64_t given_ = 0;                       // frames given since
  std::unique_ptr<Gdiplus::Bitmap> ahead_;  // the next picture of the file, read ahead
  double aheadMs_ = -1;                     // its time (-1: none)
  std::unique_ptr<Gdiplus::Bitmap> last_;   // the picture that stands until the one ahead is due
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

ClipDecoderRef MediaModelServices::CreateMediaReader(const CString& path, RecordedPictureSize recorded) {
  return std::make_shared<MediaReaderDecoder>(path, recorded);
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

// A picture in a format the picture codecs lack (WebP) is decoded by the media libraries.
Gdiplus::Bitmap* MediaModelServices::LoadImageFile(const CString& path) { return LoadPictureFile(path); }

bool MediaModelServices::GetImageSize(Gdiplus::Bitmap* bitmap, int* width, int* height) {
  if (!bitmap) return false;
  if (width) *width = static_cast<int>(bitmap->GetWidth());
  if (height) *height = static_cast<int>(bitmap->GetHeight());
  return true;
}
