// The kind of a media file from its streams, and the picture of a still image file.
#include "ReUse/MediaManager/MediaKind.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "ReUse/HulFFMpeg/PictureTurn.h"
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

struct PacketFreer {
  void operator()(AVPacket* packet) const { FFCALL(av_packet_free)(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// The one packet the stream gives before the file ends, read from where the input stands among
// its next kPacketsLooked packets; null when the stream gives none or more there (moving
// pictures), or the probe's limit comes first.
PacketPtr OnlyPacket(AVFormatContext* ctx, int stream) {
  PacketPtr packet(FFCALL(av_packet_alloc)()), only(FFCALL(av_packet_alloc)());
  if (!packet || !only) return nullptr;
  int frames = 0;
  for (int n = 0; n < kPacketsLooked && frames < 2; ++n) {
    const int read = FFCALL(av_read_frame)(ctx, packet.get());
    // The probe's limit is no end of the file.
    if (read < 0) return read != AVERROR_EXIT && frames == 1 ? std::move(only) : nullptr;
    if (packet->stream_index == stream && frames++ == 0) FFCALL(av_packet_move_ref)(only.get(), packet.get());
    FFCALL(av_packet_unref)(packet.get());
  }
  return nullptr;
}

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { FFCALL(avformat_close_input)(&ctx); }
};

// A file opened for a bounded look: every read stops once the file has given kMaxProbeBytes.
class BoundedInput {
 public:
  BoundedInput() = default;
  BoundedInput(const BoundedInput&) = delete;
  BoundedInput& operator=(const BoundedInput&) = delete;

  // Opens the regular file `onDisk` (the name as it is on disk); false when it does not open.
  bool Open(const std::string& onDisk) {
    AVFormatContext* opening = FFCALL(avformat_alloc_context)();
    if (!opening) return false;
    limit_.ctx = opening;
    opening->interrupt_callback.callback = StopAtProbeLimit;
    opening->interrupt_callback.opaque = &limit_;
    opening->probesize = kProbeSize;
    opening->max_analyze_duration = kAnalyzeDuration;
    // A failed open frees the context.
    if (FFCALL(avformat_open_input)(&opening, onDisk.c_str(), nullptr, nullptr) < 0 || !opening) return false;
    ctx_.reset(opening);
    return true;
  }
  AVFormatContext* Context() const { return ctx_.get(); }
  // Whether the limit has stopped a read.
  bool LimitReached() const { return limit_.reached; }

 private:
  ProbeLimit limit_;
  std::unique_ptr<AVFormatContext, InputCloser> ctx_;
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
  BoundedInput input;
  // One that reached the limit has been looked into.
  if (!input.Open(onDisk)) {
    if (input.LimitReached()) *looked = kFileOpened;
    return kFileHoldsNothing;
  }
  AVFormatContext* ctx = input.Context();
  *looked = kFileOpened;
  if (FFCALL(avformat_find_stream_info)(ctx, nullptr) < 0 || input.LimitReached()) return kFileHoldsNothing;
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
      OnlyPacket(ctx, picture))
    return kFileHoldsPicture;
  return kFileHoldsVideo;
}

// How the picture codecs' bitmap is shown: the turn of its file's orientation entry, which they
// hand over as a property item and leave to the caller (a phone's photo stored lying down).
PictureTurn OrientationTurn(Gdiplus::Bitmap* bitmap) {
  const UINT size = bitmap->GetPropertyItemSize(Gdiplus::PropertyTagOrientation);
  // A picture without the entry says so through its status, which callers take for the picture's
  // own: that is cleared here.
  bitmap->GetLastStatus();
  if (size < sizeof(Gdiplus::PropertyItem) + sizeof(WORD)) return {};
  std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  if (bitmap->GetPropertyItem(Gdiplus::PropertyTagOrientation, size, item) != Gdiplus::Ok ||
      item->type != Gdiplus::PropertyTagTypeShort || item->length < sizeof(WORD) || !item->value)
    return {};
  return PictureTurnOfOrientation(*static_cast<const WORD*>(item->value));
}

// The picture turned as `turn` says, in the stored picture's pixel format where that format has
// no palette (a JPEG's 24 bits stay 24 bits), else in 32 bits; null when memory runs out.
std::unique_ptr<Gdiplus::Bitmap> TurnedPicture(Gdiplus::Bitmap* stored, const PictureTurn& turn) {
  const int w = static_cast<int>(stored->GetWidth()), h = static_cast<int>(stored->GetHeight());
  const int shownW = turn.ShownWidth(w, h), shownH = turn.ShownHeight(w, h);
  auto shown = std::make_unique<Gdiplus::Bitmap>(shownW, shownH, Gdiplus::PixelFormat32bppARGB);
  if (shown->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Rect from(0, 0, w, h), to(0, 0, shownW, shownH);
  Gdiplus::BitmapData in{}, out{};
  if (stored->LockBits(&from, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &in) != Gdiplus::Ok)
    return nullptr;
  const bool locked =
      shown->LockBits(&to, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &out) == Gdiplus::Ok;
  if (locked) {
    TurnPixels(static_cast<const uint8_t*>(in.Scan0), in.Stride, w, h, turn, static_cast<uint8_t*>(out.Scan0),
               out.Stride);
    shown->UnlockBits(&out);
  }
  stored->UnlockBits(&in);
  if (!locked) return nullptr;
  const Gdiplus::PixelFormat format = stored->GetPixelFormat();
  if (format == Gdiplus::PixelFormat32bppARGB || Gdiplus::IsIndexedPixelFormat(format)) return shown;
  std::unique_ptr<Gdiplus::Bitmap> kept(shown->Clone(to, format));
  return kept && kept->GetLastStatus() == Gdiplus::Ok ? std::move(kept) : std::move(shown);
}

struct DecoderFreer {
  void operator()(AVCodecContext* decoder) const { FFCALL(avcodec_free_context)(&decoder); }
};

struct FrameFreer {
  void operator()(AVFrame* frame) const { FFCALL(av_frame_free)(&frame); }
};

}  // namespace

PictureTurn StillPictureTurn(const CString& path, const AVStream* stream) {
  if (!stream || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || !IsStillImageCodec(stream->codecpar->codec_id) ||
      !FFmpegBound() || !IsRegularFile(path))
    return {};
  BoundedInput input;
  if (!input.Open(ResolvePathCase(path.GetString()))) return {};
  AVFormatContext* ctx = input.Context();
  const int index = stream->index;
  if (index < 0 || index >= static_cast<int>(ctx->nb_streams)) return {};
  const AVCodecParameters* par = ctx->streams[index]->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_VIDEO || !IsStillImageCodec(par->codec_id)) return {};
  PacketPtr only = OnlyPacket(ctx, index);
  const AVCodec* codec = only ? FFCALL(avcodec_find_decoder)(par->codec_id) : nullptr;
  std::unique_ptr<AVCodecContext, DecoderFreer> decoder(codec ? FFCALL(avcodec_alloc_context3)(codec) : nullptr);
  if (!decoder || FFCALL(avcodec_parameters_to_context)(decoder.get(), par) < 0) return {};
  decoder->thread_count = 1;  // one picture
  std::unique_ptr<AVFrame, FrameFreer> frame(FFCALL(av_frame_alloc)());
  if (!frame || FFCALL(avcodec_open2)(decoder.get(), codec, nullptr) < 0 ||
      FFCALL(avcodec_send_packet)(decoder.get(), only.get()) < 0)
    return {};
  FFCALL(avcodec_send_packet)(decoder.get(), nullptr);  // no more: the picture comes out
  return FFCALL(avcodec_receive_frame)(decoder.get(), frame.get()) < 0 ? PictureTurn{} : FramePictureTurn(frame.get());
}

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
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) {
    // Shown as the file says: a photo's orientation entry turns or mirrors it.
    const PictureTurn turn = OrientationTurn(bitmap.get());
    if (turn.IsNone()) return bitmap.release();
    std::unique_ptr<Gdiplus::Bitmap> shown = TurnedPicture(bitmap.get(), turn);
    return shown ? shown.release() : nullptr;
  }
  if (IsRecordingPath(path)) return nullptr;
  // The media libraries give the picture turned as it is shown.
  return GetPictureAtTime(path, 0);
}
