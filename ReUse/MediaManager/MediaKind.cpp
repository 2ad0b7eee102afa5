// The kind of a media file from its streams, and the picture of a still image file.
#include "ReUse/MediaManager/MediaKind.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"
#include "platform/base/PathCase.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

const char kSoundFilePatterns[] = "*.wav;*.wma;*.mp3;*.mpa;*.aac;*.m4a;*.flac;*.ogg;*.oga;*.opus;*.mka";
const char kPictureFilePatterns[] = "*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.webp;*.tif;*.tiff";

const char kVideoFilePatterns[] =
    "*.avi;*.mp4;*.mov;*.m4v;*.mkv;*.webm;*.flv;*.wmv;*.asf;*.mpg;*.mpeg;*.vob;*.ts;*.mts;*.m2ts;*.3gp;*.3g2;*.ogv;"
    "*.mxf;*.dv;*.rm;*.rmvb;*.swf";

namespace {

// The codecs of still images: one frame of them is a photo or a drawing, not a video (a PNG with
// an animation chunk is an APNG, still when it holds one frame).
bool IsStillImageCodec(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_PNG:
    case AV_CODEC_ID_APNG:
    case AV_CODEC_ID_WEBP:
    case AV_CODEC_ID_TIFF:
    case AV_CODEC_ID_BMP:
    case AV_CODEC_ID_GIF: return true;
    default: return false;
  }
}

// How many packets of the file are looked at to tell a still from a moving picture: a still image
// file holds one packet, a moving one gives its second picture among its first packets.
constexpr int kPacketsLooked = 256;

// The most the probe reads of a file: the head where a container names its streams, the first
// packets, and the index that a long recording keeps (a phone writes it at the end). A file that
// would keep the probe reading beyond it is not taken for media.
constexpr int64_t kMaxProbeBytes = int64_t{64} << 20;
// How much of the file's bytes and of its time the libraries look at to learn its streams.
constexpr int64_t kProbeSize = 5000000;
constexpr int64_t kAnalyzeDuration = int64_t{5} * AV_TIME_BASE;

// The probe's interrupt: it stops every read once the file has given kMaxProbeBytes.
struct ProbeLimit {
  AVFormatContext* ctx = nullptr;
  bool reached = false;
};

int StopAtProbeLimit(void* opaque) {
  auto* limit = static_cast<ProbeLimit*>(opaque);
  if (limit->ctx && limit->ctx->pb && limit->ctx->pb->bytes_read > kMaxProbeBytes) limit->reached = true;
  return limit->reached ? 1 : 0;
}

// True when the stream gives exactly one packet before the file ends.
bool HoldsOneFrame(AVFormatContext* ctx, int stream) {
  AVPacket* packet = FFCALL(av_packet_alloc)();
  if (!packet) return false;
  int frames = 0;
  bool ended = false;
  for (int n = 0; n < kPacketsLooked && frames < 2; ++n) {
    const int read = FFCALL(av_read_frame)(ctx, packet);
    if (read < 0) {
      ended = read != AVERROR_EXIT;  // the probe's limit is no end of the file
      break;
    }
    if (packet->stream_index == stream) ++frames;
    FFCALL(av_packet_unref)(packet);
  }
  FFCALL(av_packet_free)(&packet);
  return ended && frames == 1;
}

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { FFCALL(avformat_close_input)(&ctx); }
};

// GetFileMediaKind's look into a file that is not an own recording, with the libraries bound;
// `looked` follows how far it came.
int LookIntoFile(const CString& path, int* looked) {
  // The name on disk, as the file functions and the media reader open it.
  const std::string onDisk = ResolvePathCase(path.GetString());
  struct stat st {};
  if (::stat(onDisk.c_str(), &st) != 0) return kFileHoldsNothing;
  if (!S_ISREG(st.st_mode)) {
    *looked = kFileNotRegular;
    return kFileHoldsNothing;
  }
  *looked = kFileNotOpened;
  AVFormatContext* opening = FFCALL(avformat_alloc_context)();
  if (!opening) return kFileHoldsNothing;
  ProbeLimit limit;
  limit.ctx = opening;
  opening->interrupt_callback.callback = StopAtProbeLimit;
  opening->interrupt_callback.opaque = &limit;
  opening->probesize = kProbeSize;
  opening->max_analyze_duration = kAnalyzeDuration;
  // A failed open frees the context. One that reached the limit has been looked into.
  if (FFCALL(avformat_open_input)(&opening, onDisk.c_str(), nullptr, nullptr) < 0 || !opening) {
    if (limit.reached) *looked = kFileOpened;
    return kFileHoldsNothing;
  }
  std::unique_ptr<AVFormatContext, InputCloser> ctx(opening);
  *looked = kFileOpened;
  if (FFCALL(avformat_find_stream_info)(ctx.get(), nullptr) < 0 || limit.reached) return kFileHoldsNothing;
  int pictures = 0, sounds = 0, picture = -1, undecodable = 0;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const AVCodecParameters* par = st->codecpar;
    const bool decodable = FFCALL(avcodec_find_decoder)(par->codec_id) != nullptr;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      if (!decodable) {
        ++undecodable;
      } else if (pictures++ == 0) {
        picture = static_cast<int>(i);
      }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && decodable && par->ch_layout.nb_channels > 0 &&
               par->sample_rate > 0) {
      ++sounds;
    }
  }
  // A video whose pictures nothing here can decode is no file of its sound alone.
  if (pictures == 0) return sounds > 0 && undecodable == 0 ? kFileHoldsSound : kFileHoldsNothing;
  if (pictures == 1 && sounds == 0 && IsStillImageCodec(ctx->streams[picture]->codecpar->codec_id) &&
      HoldsOneFrame(ctx.get(), picture))
    return kFileHoldsPicture;
  return kFileHoldsVideo;
}

}  // namespace

bool IsRegularFile(CString path) {
  struct stat st {};
  return !path.IsEmpty() && ::stat(ResolvePathCase(path.GetString()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int GetFileMediaKind(CString path, int* look) {
  int looked = kFileNotLooked;
  int kind = kFileHoldsVideo;  // an own recording, by its name
  if (!IsRecordingPath(path)) kind = FFmpegBound() && !path.IsEmpty() ? LookIntoFile(path, &looked) : kFileHoldsNothing;
  if (look) *look = looked;
  return kind;
}

Gdiplus::Bitmap* LoadPictureFile(CString path) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.ToWide().c_str()));
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0)
    return bitmap.release();
  if (IsRecordingPath(path)) return nullptr;
  return GetPictureAtTime(path, 0);
}
