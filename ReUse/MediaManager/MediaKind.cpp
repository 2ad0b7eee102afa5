// The kind of a media file from its streams, and the picture of a still image file.
#include "ReUse/MediaManager/MediaKind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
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

// The taps of one side of a picture reduced from `from` to `to` pixels (to <= from): for each new
// pixel the old ones it covers, each weighed by how much of it it covers, counted in 1/to of an
// old pixel. The weights are exact, never 0, and add up to `from` for every new pixel, whatever the
// ratio, so that a sum of weighed pixels divided once by the weights' total is the average over the
// area. The same size gives each new pixel its old one whole.
struct Taps {
  std::vector<int> first;        // per new pixel: its first tap in `at` and `weight`, and one more at the end
  std::vector<int> at;           // the old pixel of a tap
  std::vector<uint32_t> weight;  // how much of it the new pixel covers, in 1/to of an old pixel
};

Taps AreaTaps(int from, int to) {
  Taps taps;
  taps.first.reserve(static_cast<size_t>(to) + 1);
  for (int i = 0; i < to; ++i) {
    taps.first.push_back(static_cast<int>(taps.at.size()));
    // New pixel i covers [i from, (i + 1) from) and old pixel k [k to, (k + 1) to), counted in
    // 1/to of an old pixel.
    const int64_t begin = int64_t{i} * from, end = begin + from;
    for (int64_t k = begin / to; k * to < end && k < from; ++k) {
      const int64_t covered = std::min(end, (k + 1) * to) - std::max(begin, k * to);
      taps.at.push_back(static_cast<int>(k));
      taps.weight.push_back(static_cast<uint32_t>(covered));
    }
  }
  taps.first.push_back(static_cast<int>(taps.at.size()));
  return taps;
}

// TurnAndReduce for `Bytes` a pixel (3 or 4); with `Alpha` the fourth byte is a straight alpha.
// The new picture is made a line at a time, each line from the stored rows it covers: first the
// rows summed into one weighted row (read along them, as they lie in memory), then that row's
// pixels summed into the line's. A line runs along the stored rows: across the new picture
// (`alongStep` bytes between its pixels) as stored, down it (`lineStep` bytes between lines the
// other way) when the turn lays the rows down its columns. `RowSum` holds a sum of the weighted
// row: the rows' weights add up to the number of shown lines the rows run across (`rowsFrom`),
// so a sum is at most rowsFrom x 255 (x 255 with alpha). The line's sums, at most that times the
// shown length of a line, are 64 bits; each is divided once by the weights' total.
template <int Bytes, bool Alpha, class RowSum>
void ReduceLines(const uint8_t* src, int srcStride, int width, const Taps& rowTaps, const std::vector<int>& storedRow,
                 const Taps& pixelTaps, const std::vector<int>& storedPixel, uint8_t* dst, std::ptrdiff_t lineStep,
                 std::ptrdiff_t alongStep, uint64_t total) {
  constexpr int kSums = Alpha ? 4 : (Bytes < 3 ? Bytes : 3);  // a pixel's sums in the weighted row
  const int lines = static_cast<int>(rowTaps.first.size()) - 1, along = static_cast<int>(pixelTaps.first.size()) - 1;
  std::vector<RowSum> weighted(static_cast<size_t>(width) * kSums);
  // The average of a colour without alpha, rounded: the sum over the total, the total the same for
  // every pixel (its reciprocal is exact enough: a sum is below 2^53, the average within a level).
  const double perTotal = 1.0 / static_cast<double>(total);
  for (int line = 0; line < lines; ++line) {
    std::fill(weighted.begin(), weighted.end(), RowSum{0});
    for (int t = rowTaps.first[line]; t < rowTaps.first[line + 1]; ++t) {
      const uint8_t* in = src + std::ptrdiff_t{storedRow[t]} * srcStride;
      const RowSum w = rowTaps.weight[t];
      RowSum* sum = weighted.data();
      for (int x = 0; x < width; ++x, in += Bytes, sum += kSums) {
        if constexpr (Alpha) {
          const RowSum wa = w * in[3];
          sum[0] += wa * in[0], sum[1] += wa * in[1], sum[2] += wa * in[2], sum[3] += wa;
        } else {
          for (int c = 0; c < kSums; ++c) sum[c] += w * in[c];
        }
      }
    }
    uint8_t* out = dst + line * lineStep;
    for (int i = 0; i < along; ++i, out += alongStep) {
      uint64_t sum[kSums] = {};
      for (int t = pixelTaps.first[i]; t < pixelTaps.first[i + 1]; ++t) {
        const RowSum* from = weighted.data() + std::ptrdiff_t{storedPixel[t]} * kSums;
        const uint64_t w = pixelTaps.weight[t];
        for (int c = 0; c < kSums; ++c) sum[c] += w * from[c];
      }
      if constexpr (Alpha) {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
        out[3] = static_cast<uint8_t>((sum[3] + total / 2) / total);
      } else {
        for (int c = 0; c < kSums; ++c) out[c] = static_cast<uint8_t>(static_cast<double>(sum[c]) * perTotal + 0.5);
        if constexpr (Bytes == 4) out[3] = 0xFF;
      }
    }
  }
}

// Copies the stored picture at `src` (`width` x `height`, `bytes` 3 or 4 a pixel in B, G, R (, A)
// order, rows `srcStride` apart) turned as `turn` says and reduced to `outW` x `outH` into `dst`
// (the same bytes a pixel, rows `dstStride` apart), each new pixel the average of the area of the
// shown picture it covers. With `alpha` set the fourth byte is a straight alpha, by which colours
// are weighted as they are averaged.
void TurnAndReduce(const uint8_t* src, int srcStride, int width, int height, int bytes, bool alpha,
                   const PictureTurn& turn, uint8_t* dst, int dstStride, int outW, int outH) {
  const int shownW = turn.ShownWidth(width, height), shownH = turn.ShownHeight(width, height);
  const Taps across = AreaTaps(shownW, outW), down = AreaTaps(shownH, outH);
  // The stored point of shown point (X, Y), as TurnPixels finds it: x = xx (X - offX) + xy (Y -
  // offY), y = yx (X - offX) + yy (Y - offY); one of each pair of steps is 0.
  const int offX = (turn.xx < 0 ? width - 1 : 0) + (turn.yx < 0 ? height - 1 : 0);
  const int offY = (turn.xy < 0 ? width - 1 : 0) + (turn.yy < 0 ? height - 1 : 0);
  const bool swaps = turn.SwapsSides();
  // The shown side that runs along the stored rows, and the one across them.
  const Taps& pixelTaps = swaps ? down : across;
  const Taps& rowTaps = swaps ? across : down;
  std::vector<int> storedPixel(pixelTaps.at.size()), storedRow(rowTaps.at.size());
  for (size_t t = 0; t < storedPixel.size(); ++t)
    storedPixel[t] = swaps ? turn.xy * (pixelTaps.at[t] - offY) : turn.xx * (pixelTaps.at[t] - offX);
  for (size_t t = 0; t < storedRow.size(); ++t)
    storedRow[t] = swaps ? turn.yx * (rowTaps.at[t] - offX) : turn.yy * (rowTaps.at[t] - offY);
  const std::ptrdiff_t lineStep = swaps ? bytes : dstStride, alongStep = swaps ? dstStride : bytes;
  // Every new pixel's weights add up to the shown picture's width times its height.
  const uint64_t total = uint64_t(shownW) * uint64_t(shownH);
  const auto run = [&](auto reduce) {
    reduce(src, srcStride, width, rowTaps, storedRow, pixelTaps, storedPixel, dst, lineStep, alongStep, total);
  };
  // A sum of the weighted row is at most the shown lines the rows run across times 255 (times 255
  // again with alpha): 32 bits hold it for all but the tallest pictures.
  const uint64_t rowsFrom = uint64_t(swaps ? shownW : shownH);
  const bool narrow = rowsFrom * 255 * (alpha ? 255 : 1) <= UINT32_MAX;
  if (bytes == 3)
    narrow ? run(ReduceLines<3, false, uint32_t>) : run(ReduceLines<3, false, uint64_t>);
  else if (alpha)
    narrow ? run(ReduceLines<4, true, uint32_t>) : run(ReduceLines<4, true, uint64_t>);
  else
    narrow ? run(ReduceLines<4, false, uint32_t>) : run(ReduceLines<4, false, uint64_t>);
}

struct DecoderFreer {
  void operator()(AVCodecContext* decoder) const { FFCALL(avcodec_free_context)(&decoder); }
};

struct FrameFreer {
  void operator()(AVFrame* frame) const { FFCALL(av_frame_free)(&frame); }
};

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> ShownPicture(Gdiplus::Bitmap* stored, const PictureTurn& turn, int width, int height) {
  const int w = static_cast<int>(stored->GetWidth()), h = static_cast<int>(stored->GetHeight());
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0 || width > turn.ShownWidth(w, h) || height > turn.ShownHeight(w, h))
    return nullptr;
  // The stored pixels are read where they lie when their format is one the copy reads (a JPEG's
  // 24 bits, 32 bits); others are read converted to 32 bits with alpha.
  const Gdiplus::PixelFormat format = stored->GetPixelFormat();
  using Gdiplus::PixelFormat24bppRGB, Gdiplus::PixelFormat32bppRGB, Gdiplus::PixelFormat32bppARGB;
  const bool asStored =
      format == PixelFormat24bppRGB || format == PixelFormat32bppRGB || format == PixelFormat32bppARGB;
  const Gdiplus::PixelFormat read = asStored ? format : PixelFormat32bppARGB;
  const int bytes = read == PixelFormat24bppRGB ? 3 : 4;
  auto shown = std::make_unique<Gdiplus::Bitmap>(width, height, read);
  if (shown->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Rect from(0, 0, w, h), to(0, 0, width, height);
  Gdiplus::BitmapData in{}, out{};
  if (stored->LockBits(&from, Gdiplus::ImageLockModeRead, read, &in) != Gdiplus::Ok) return nullptr;
  const bool locked = shown->LockBits(&to, Gdiplus::ImageLockModeWrite, read, &out) == Gdiplus::Ok;
  if (locked) {
    const auto* from = static_cast<const uint8_t*>(in.Scan0);
    auto* to = static_cast<uint8_t*>(out.Scan0);
    // At the shown size each pixel is copied where the turn puts it.
    if (width == turn.ShownWidth(w, h) && height == turn.ShownHeight(w, h)) {
      if (bytes == 3)
        TurnPixels<3>(from, in.Stride, w, h, turn, to, out.Stride);
      else
        TurnPixels<4>(from, in.Stride, w, h, turn, to, out.Stride);
    } else {
      TurnAndReduce(from, in.Stride, w, h, bytes, read == PixelFormat32bppARGB, turn, to, out.Stride, width, height);
    }
    shown->UnlockBits(&out);
  }
  stored->UnlockBits(&in);
  return locked ? std::move(shown) : nullptr;
}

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

Gdiplus::Bitmap* LoadPictureFile(CString path, int maxWidth, int maxHeight) {
  const bool bounded = maxWidth > 0 && maxHeight > 0;
  // Within a bound, a codec that can reduces the picture as it decodes it (a JPEG to a half, a
  // quarter or an eighth), never below the size it is kept at.
  std::unique_ptr<Gdiplus::Bitmap> bitmap(bounded ? Gdiplus::Bitmap::FromFileReduced(path.ToWide().c_str(),
                                                                                     static_cast<UINT>(maxWidth),
                                                                                     static_cast<UINT>(maxHeight))
                                                  : Gdiplus::Bitmap::FromFile(path.ToWide().c_str()));
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) {
    // Shown as the file says: a photo's orientation entry turns or mirrors it, in the one copy
    // that also takes it down to the bound.
    const PictureTurn turn = OrientationTurn(bitmap.get());
    const int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
    const PictureSize kept = FittedPictureSize(turn.ShownWidth(w, h), turn.ShownHeight(w, h), maxWidth, maxHeight);
    if (turn.IsNone() && kept == PictureSize{w, h}) return bitmap.release();
    return ShownPicture(bitmap.get(), turn, kept.width, kept.height).release();
  }
  if (IsRecordingPath(path)) return nullptr;
  // The media libraries give the picture turned as it is shown.
  return GetPictureAtTime(path, 0, maxWidth, maxHeight);
}
