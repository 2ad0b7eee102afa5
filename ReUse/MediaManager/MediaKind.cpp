// The kind of a media file from its streams, and the picture of a still image file.
#include "ReUse/MediaManager/MediaKind.h"

#include <memory>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"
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

// The codecs of still images: one frame of them is a photo or a drawing, not a video.
bool IsStillImageCodec(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_PNG:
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

// True when the stream gives exactly one packet before the file ends.
bool HoldsOneFrame(AVFormatContext* ctx, int stream) {
  AVPacket* packet = FFCALL(av_packet_alloc)();
  if (!packet) return false;
  int frames = 0;
  bool ended = false;
  for (int n = 0; n < kPacketsLooked && frames < 2; ++n) {
    if (FFCALL(av_read_frame)(ctx, packet) < 0) {
      ended = true;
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

}  // namespace

int GetFileMediaKind(CString path) {
  if (IsRecordingPath(path)) return kFileHoldsVideo;
  if (!FFmpegBound() || path.IsEmpty()) return kFileHoldsNothing;
  AVFormatContext* opened = nullptr;
  if (FFCALL(avformat_open_input)(&opened, path, nullptr, nullptr) < 0 || !opened) return kFileHoldsNothing;
  std::unique_ptr<AVFormatContext, InputCloser> ctx(opened);
  if (FFCALL(avformat_find_stream_info)(ctx.get(), nullptr) < 0) return kFileHoldsNothing;
  int pictures = 0, sounds = 0, picture = -1;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const AVCodecParameters* par = st->codecpar;
    if (!FFCALL(avcodec_find_decoder)(par->codec_id)) continue;  // nothing here could play it
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      if (pictures++ == 0) picture = static_cast<int>(i);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->ch_layout.nb_channels > 0) {
      ++sounds;
    }
  }
  if (pictures == 0) return sounds > 0 ? kFileHoldsSound : kFileHoldsNothing;
  if (pictures == 1 && sounds == 0 && IsStillImageCodec(ctx->streams[picture]->codecpar->codec_id) &&
      HoldsOneFrame(ctx.get(), picture))
    return kFileHoldsPicture;
  return kFileHoldsVideo;
}

Gdiplus::Bitmap* LoadPictureFile(CString path) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.ToWide().c_str()));
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0)
    return bitmap.release();
  if (IsRecordingPath(path)) return nullptr;
  return GetPictureAtTime(path, 0);
}
