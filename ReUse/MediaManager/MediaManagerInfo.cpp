// Media information, frames and thumbnails of any file, in process: the engine opened for
// decoding for information, the media reader for frames, the recording decoder for the system's
// own recordings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ReUse/FileManager.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpegRecords.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "platform/base/FileSystem.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavformat/avformat.h>
}

std::atomic<int> g_progressPercent{0};

namespace {

void SetFormatName(MediaClipInfo* clip, const char* name) {
  std::memset(clip->formatName, 0, sizeof(clip->formatName));
  if (name) std::strncpy(clip->formatName, name, sizeof(clip->formatName) - 1);
}

bool Valid(int64_t value) { return value != AV_NOPTS_VALUE; }

constexpr int kThumbnailSize = 60;  // both sides of a thumbnail, in pixels

// An engine opened for decoding on the path, or null.
std::unique_ptr<CFFMpeg> OpenEngine(const CString& path) {
  auto engine = std::make_unique<CFFMpeg>();
  engine->m_decoderThreads = 1;  // only the streams' facts are read
  if (!FFmpegBound() || engine->OpenForDecoding(path) < 0 || engine->m_globals->nb_input_files < 1 ||
      !engine->m_globals->input_files[0]) {
    if (FFmpegBound()) engine->CloseDecoders();
    return nullptr;
  }
  return engine;
}

// The file's default sound stream, as the libraries choose it; -1 without sound.
int DefaultSoundStream(AVFormatContext* ctx) {
  const int best = FFCALL(av_find_best_stream)(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  return best >= 0 ? best : -1;
}

// The length in ms of a file that holds sound and no pictures (an attached cover picture is
// none): where its default sound ends, counted from the file's start, which the container's
// duration may overstate by samples the decoder drops (an MP3 encoder's delay and padding). Any
// other file keeps `length`.
int64_t SoundOnlyLength(CFFMpeg* engine, AVFormatContext* ctx, int64_t length) {
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return length;
  }
  const int sound = DefaultSoundStream(ctx);
  const int64_t end = sound >= 0 ? engine->SoundEndMs(sound) : -1;
  return end > 0 ? end : length;
}

// Adds a sound stream's description to the list: the file's default sound stream first.
void AddSound(CArray<AudioStreamInfo>* audio, const AudioStreamInfo& a, int defaultStream) {
  if (!audio) return;
  if (a.streamIndex == defaultStream)
    audio->InsertAt(0, a);
  else
    audio->Add(a);
}

// A 32-bit GDI+ bitmap of a recording picture.
Gdiplus::Bitmap* PictureToBitmap(const QorPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return nullptr;
  auto* bitmap = new Gdiplus::Bitmap(picture.width, picture.height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Rect all(0, 0, picture.width, picture.height);
  Gdiplus::BitmapData data{};
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    delete bitmap;
    return nullptr;
  }
  for (int y = 0; y < picture.height; ++y) {
    BYTE* out = static_cast<BYTE*>(data.Scan0) + static_cast<size_t>(y) * data.Stride;
    for (int x = 0; x < picture.width; ++x) {
      const BYTE* in = picture.Pixel(x, y);
      out[4 * x] = in[0];
      out[4 * x + 1] = in[1];
      out[4 * x + 2] = in[2];
      out[4 * x + 3] = 255;
    }
  }
  bitmap->UnlockBits(&data);
  return bitmap;
}

// How the pictures of a stream of the file at `path`, opened for decoding by the engine, are shown:
// as its display matrix says, else, for a still, as its picture says of itself (a photo's
// orientation entry, as the frame calls turn it).
PictureTurn ShownStreamTurn(CFFMpeg* engine, const CString& path, int stream) {
  const PictureTurn turn = engine->StreamTurn(stream);
  return turn.IsNone() ? StillPictureTurn(path, engine->m_globals->input_streams[stream]->st) : turn;
}

Gdiplus::Bitmap* RecordingFrame(CQorDecoder* decoder, int64_t timeMs) {
  decoder->Seek(timeMs, 0);
  std::unique_ptr<QorPicture> picture;
  if (decoder->GetFrame(0, &picture, 0) != 0 || !picture) return nullptr;
  return PictureToBitmap(*picture);
}

}  // namespace

void GetMediaInfo(CString path, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio, CArray<VideoStreamInfo>* video) {
  std::unique_ptr<CFFMpeg> engine = OpenEngine(path);
  if (!engine) return;
  FFmpegToolGlobals* g = engine->m_globals;
  AVFormatContext* ctx = g->input_files[0]->ctx;
  int64_t start = Valid(ctx->start_time) ? int64_t(double(ctx->start_time) / 1000.0) : 0;
  int64_t length = Valid(ctx->duration) && ctx->duration > 0 ? ctx->duration / 1000 : 0;
  const int64_t containerLength = length;
  length = SoundOnlyLength(engine.get(), ctx, length);
  const int defaultSound = DefaultSoundStream(ctx);
  if (clip) {
    clip->start = start;
    clip->sourceLength = length;
    clip->timelineLength = length;
    SetFormatName(clip, ctx->iformat ? ctx->iformat->name : "");
  }
  for (int i = 0; i < g->nb_input_streams; ++i) {
    InputStream* ist = g->input_streams[i];
    if (!ist || !ist->st || !ist->dec_ctx) continue;
    AVStream* st = ist->st;
    // A cover picture attached to the sound is no picture stream of the file.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      VideoStreamInfo v{};
      v.startMs = int32_t(ist->start / 1000);
      const double rate = engine->StreamFrameRate(i);
      v.frameRate = float(rate);
      int64_t duration = rate > 0 ? int64_t(double(st->nb_frames) * 1000 / rate) : 0;
      if (duration <= v.startMs) duration = v.startMs + length;
      v.durationMs = int32_t(duration);
      // The size as the picture is shown: a quarter turn of the file's display matrix (a phone's
      // upright recording, stored lying down) or of a photo's orientation entry trades width and
      // height.
      const PictureTurn turn = ShownStreamTurn(engine.get(), path, i);
      v.width = turn.ShownWidth(ist->dec_ctx->width, ist->dec_ctx->height);
      v.height = turn.ShownHeight(ist->dec_ctx->width, ist->dec_ctx->height);
      v.streamIndex = i;
      if (video) video->Add(v);
    } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      AudioStreamInfo a{};
      a.startMs = int32_t(ist->start & 0xFFFFFFFF);
      a.sampleRate = ist->dec_ctx->sample_rate;
      a.channels = ist->dec_ctx->ch_layout.nb_channels;
      a.sampleFormat = ist->dec_ctx->sample_fmt;
      // The stream's own duration: a frame count counts packets of many samples in most formats.
      double duration =
          Valid(st->duration) && st->duration > 0 ? double(st->duration) * av_q2d(st->time_base) * 1000 : 0;
      // A file of sound alone lasts as long as its default sound.
      if (i == defaultSound && length != containerLength) duration = double(length);
      a.durationSeconds = float(duration < 0.000001 ? double(length) : duration);
      a.bitsPerSample = 8 * a.channels;
      a.streamIndex = i;
      AddSound(audio, a, defaultSound);
    }
  }
  engine->CloseDecoders();
}

void GetAudioInfo(CString path, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio) {
  std::unique_ptr<CFFMpeg> engine = OpenEngine(path);
  if (!engine) return;
  FFmpegToolGlobals* g = engine->m_globals;
  AVFormatContext* ctx = g->input_files[0]->ctx;
  int64_t start = Valid(ctx->start_time) ? int64_t(double(ctx->start_time) / 1000.0) : 0;
  int64_t length = Valid(ctx->duration) && ctx->duration > 0 ? int64_t(double(ctx->duration) / 1000.0) : 0;
  length = SoundOnlyLength(engine.get(), ctx, length);
  const int defaultSound = DefaultSoundStream(ctx);
  if (clip) {
    clip->start = start;
    clip->sourceLength = length;
    clip->timelineLength = length;
  }
  for (int i = 0; i < g->nb_input_streams; ++i) {
    InputStream* ist = g->input_streams[i];
    if (!ist || !ist->st || !ist->dec_ctx || ist->st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    AVStream* st = ist->st;
    AudioStreamInfo a{};
    a.sampleRate = ist->dec_ctx->sample_rate;
    a.channels = ist->dec_ctx->ch_layout.nb_channels;
    a.sampleFormat = ist->dec_ctx->sample_fmt;
    a.bitsPerSample = 8 * a.channels;
    a.streamIndex = i;
    double den = st->time_base.den > 0 ? double(st->time_base.den) : 1.0;
    if (g->nb_input_streams == 1)
      a.durationSeconds = float(double(length) / 1000);
    else
      a.durationSeconds = Valid(st->duration) && st->duration > 0 ? float(double(st->duration) / den) : 0.0f;
    a.startMs = Valid(st->start_time) ? int32_t(double(st->start_time) * 1000 / den) : 0;
    AddSound(audio, a, defaultSound);
  }
  engine->CloseDecoders();
}

int64_t GetMediaDuration(CString path) {
  std::unique_ptr<CFFMpeg> engine = OpenEngine(path);
  if (!engine) return 0;
  AVFormatContext* ctx = engine->m_globals->input_files[0]->ctx;
  int64_t duration = Valid(ctx->duration) && ctx->duration > 0 ? ctx->duration / 1000 : 0;
  engine->CloseDecoders();
  return duration;
}

void GetRecordingMediaInfo(CString path, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio,
                           CArray<VideoStreamInfo>* video) {
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  int read = ReadRecordingInfo(path, &header, audio, video);
  if (!clip) return;
  // A header that could not be read leaves the times at 0.
  clip->start = read ? header.startMs : 0;
  clip->sourceLength = read ? header.durationMs : 0;
  clip->timelineLength = clip->sourceLength;
  CString ext = CFileManager::GetFileExtension(path);
  ext.Remove('.');
  SetFormatName(clip, ext);
}

namespace {

// The picture at the time from an open reader, at its own size or (width and height above 0)
// scaled to that size, or with `within` fitted within it.
Gdiplus::Bitmap* ReaderFrameAtTime(CMediaReader* reader, int stream, int64_t timeMs, int width, int height,
                                   bool within = false) {
  // A stream that holds no pictures (the sound that some containers list first) stands for the
  // file's first video stream: callers ask for stream 0 to get the file's picture.
  FFmpegToolGlobals* g = reader->m_engine.m_globals;
  auto isVideo = [g](int i) {
    return i >= 0 && i < g->nb_input_streams && g->input_streams[i] && g->input_streams[i]->st &&
           g->input_streams[i]->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  };
  if (g && !isVideo(stream)) {
    for (int i = 0; i < g->nb_input_streams; ++i)
      if (isVideo(i)) {
        stream = i;
        break;
      }
  }
  reader->Seek(double(timeMs));
  Gdiplus::Bitmap* frame = nullptr;
  int skipBlack = 1;
  if (width > 0 && height > 0)
    reader->GetScaledFrame(stream, width, height, &frame, &skipBlack, within);
  else
    reader->GetFrame(stream, &frame, &skipBlack);
  return frame;
}

// The picture at the time of a file that is not a recording, from a reader of its own that takes
// one picture; null when the file does not open.
// A stream of kFirstPicture is the file's first picture stream.
constexpr int kFirstPicture = -1;
Gdiplus::Bitmap* FileFrameAtTime(const CString& path, int stream, int64_t timeMs, int width, int height,
                                 bool within = false) {
  CMediaReader reader;
  reader.m_engine.m_decoderThreads = 1;  // one picture is taken
  if (!reader.Open(path)) return nullptr;
  if (stream == kFirstPicture) stream = std::max(reader.FirstVideoStream(), 0);
  Gdiplus::Bitmap* frame = ReaderFrameAtTime(&reader, stream, timeMs, width, height, within);
  reader.Close();
  return frame;
}

}  // namespace

Gdiplus::Bitmap* GetDecoderFrameAtTime(void* decoder, int stream, int64_t timeMs, int isRecording) {
  if (!decoder) return nullptr;
  if (isRecording) return RecordingFrame(static_cast<CQorDecoder*>(decoder), timeMs);
  return ReaderFrameAtTime(static_cast<CMediaReader*>(decoder), stream, timeMs, 0, 0);
}

Gdiplus::Bitmap* GetFrameAtTime(CString path, void* openDecoder, int stream, int64_t timeMs) {
  if (IsRecordingPath(path)) {
    std::unique_ptr<CQorDecoder> own;
    auto* decoder = static_cast<CQorDecoder*>(openDecoder);
    if (!decoder) {
      own = std::make_unique<CQorDecoder>();
      decoder = own.get();
    }
    decoder->path = path;
    char temp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, temp);
    decoder->tempFolder = temp;
    if (decoder->GetFrameCount() == 0) {
      decoder->PrepareOpen();
      decoder->Open();
      g_progressPercent = 10;
    }
    decoder->Seek(timeMs, 0);
    g_progressPercent = 50;
    std::unique_ptr<QorPicture> picture;
    Gdiplus::Bitmap* frame = nullptr;
    if (decoder->GetFrame(0, &picture, 0) == 0 && picture) frame = PictureToBitmap(*picture);
    g_progressPercent = 80;
    return frame;
  }
  if (openDecoder) return GetDecoderFrameAtTime(openDecoder, stream, timeMs, 0);
  return FileFrameAtTime(path, stream, timeMs, 0, 0);
}

Gdiplus::Bitmap* GetPictureAtTime(CString path, int64_t timeMs, int maxWidth, int maxHeight) {
  const bool bounded = maxWidth > 0 && maxHeight > 0;
  if (!IsRecordingPath(path)) return FileFrameAtTime(path, kFirstPicture, timeMs, maxWidth, maxHeight, bounded);
  std::unique_ptr<Gdiplus::Bitmap> frame(GetFrameAtTime(path, nullptr, 0, timeMs));
  if (!frame) return nullptr;
  const int w = static_cast<int>(frame->GetWidth()), h = static_cast<int>(frame->GetHeight());
  const PictureSize kept = FittedPictureSize(w, h, maxWidth, maxHeight);
  if (kept == PictureSize{w, h}) return frame.release();
  return ShownPicture(frame.get(), PictureTurn{}, kept.width, kept.height).release();
}

Gdiplus::Bitmap* GetShownPictureAtTime(CString path, int64_t timeMs, int maxWidth, int maxHeight) {
  if (IsRecordingPath(path)) return GetPictureAtTime(path, timeMs, maxWidth, maxHeight);
  const bool bounded = maxWidth > 0 && maxHeight > 0;
  CMediaReader reader;
  reader.m_engine.m_decoderThreads = 1;  // one picture is taken
  if (!reader.Open(path)) return nullptr;
  const int stream = std::max(reader.FirstVideoStream(), 0);
  // The picture is scaled to the proportions its samples make, within the bound, in one
  // conversion; one shown at its own size is taken as it is.
  int width = 0, height = 0, storedWidth = 0, storedHeight = 0;
  bool within = false;
  if (reader.ShownPictureSize(stream, &width, &height) &&
      reader.m_engine.StoredPictureSize(stream, &storedWidth, &storedHeight)) {
    PictureSize kept = FittedPictureSize(width, height, maxWidth, maxHeight);
    const PictureTurn turn = reader.m_engine.StreamTurn(stream);
    if (kept == PictureSize{turn.ShownWidth(storedWidth, storedHeight), turn.ShownHeight(storedWidth, storedHeight)})
      kept.width = kept.height = 0;
    width = kept.width;
    height = kept.height;
  } else {
    // Without a shown size the bound alone applies, at the stored proportions.
    width = bounded ? maxWidth : 0;
    height = bounded ? maxHeight : 0;
    within = bounded;
  }
  Gdiplus::Bitmap* frame = ReaderFrameAtTime(&reader, stream, timeMs, width, height, within);
  reader.Close();
  return frame;
}

bool GetShownPictureSize(CString path, int* width, int* height) {
  if (IsRecordingPath(path)) return false;
  CMediaReader reader;
  reader.m_engine.m_decoderThreads = 1;
  const int stream = reader.Open(path) ? reader.FirstVideoStream() : -1;
  const bool known = stream >= 0 && reader.ShownPictureSize(stream, width, height) && *width > 0 && *height > 0;
  reader.Close();
  return known;
}

Gdiplus::Bitmap* GetThumbnailAtTime(CString path, int stream, int64_t timeMs) {
  // Other files give their picture scaled in the conversion of the decoded frame.
  if (!IsRecordingPath(path)) return FileFrameAtTime(path, stream, timeMs, kThumbnailSize, kThumbnailSize);
  CQorDecoder decoder;
  Gdiplus::Bitmap* frame = GetFrameAtTime(path, &decoder, stream, timeMs);
  decoder.Close();
  if (!frame) return nullptr;
  Gdiplus::Image* thumbnail = frame->GetThumbnailImage(kThumbnailSize, kThumbnailSize);
  delete frame;
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(thumbnail);
  if (!bitmap) delete thumbnail;
  return bitmap;
}

void LoadMediaLibraries(const char* folder) { InitFFmpeg(folder); }

int IsVideoFileExtension(CString path) {
  int dot = path.ReverseFind('.');
  if (dot <= 0 || dot == path.GetLength() - 1) return 0;
  CString ext = path.Mid(dot + 1);
  for (const char* known : {"avi", "mpg", "mp4", "flv", "swf", "3gp", "mov"})
    if (ext.CompareNoCase(known) == 0) return 1;
  return 0;
}
