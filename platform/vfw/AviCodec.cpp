// Compression and decompression of AVI video: the compressing stream of AVIMakeCompressedStream
// (uncompressed pass-through, or Microsoft Video 1 through libavcodec's msvideo1 encoder), the
// frame decoder of AVIStreamGetFrame, and the compressor list.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/GlobalMemory.h"
#include "platform/vfw/AviObjects.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// The codec goes by two codes, each in either case: AVIMakeCompressedStream puts 'msvc' in the
// stream's handler, while SetFormat writes 'CRAM' as the compression of the format. Frame decoding
// tests the latter, so both have to be accepted.
bool IsMsvc(DWORD fcc) {
  return fcc == mmioFOURCC('m', 's', 'v', 'c') || fcc == mmioFOURCC('M', 'S', 'V', 'C') ||
         fcc == mmioFOURCC('c', 'r', 'a', 'm') || fcc == mmioFOURCC('C', 'R', 'A', 'M');
}

// Bytes in a DIB row, rounded up to a multiple of 4: 5 pixels of 24 bits are 15 bytes and take 16.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The libav free functions want the address of a pointer, which they set to null. Each deleter
// hands them its own copy, as unique_ptr drops the original itself.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Reads pixel (x, y counted from the top) of an uncompressed DIB as 8-bit r, g, b.
void DibPixel(const uint8_t* bits, const BITMAPINFOHEADER& h, int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) {
  int height = DibRows(h.biHeight);
  // A positive height means the rows are stored bottom first: of 240 rows, y = 0 is stored row
  // 239. With a negative height the top row comes first.
  int row = h.biHeight > 0 ? height - 1 - y : y;
  const uint8_t* p = bits + size_t(row) * size_t(Stride(h.biWidth, h.biBitCount));
  switch (h.biBitCount) {
    case 32:
    case 24: {
      const uint8_t* q = p + size_t(x) * (h.biBitCount / 8);
      *b = q[0];
      *g = q[1];
      *r = q[2];
      break;
    }
    default: {  // 16-bit 5-5-5
      // Each 5-bit part is scaled to the full range, so 31 becomes 255 and 16 becomes 131; a plain
      // shift would leave white at 248.
      uint16_t v = uint16_t(p[2 * x] | p[2 * x + 1] << 8);
      *r = uint8_t(((v >> 10) & 31) * 255 / 31);
      *g = uint8_t(((v >> 5) & 31) * 255 / 31);
      *b = uint8_t((v & 31) * 255 / 31);
    }
  }
}

// The stream of AVIMakeCompressedStream: frames written to it reach the source stream compressed.
struct CompressingStream : AviStreamObject {
  // Holds a reference on the source stream, taken in AVIMakeCompressedStream and given back in
  // Released.
  PAVISTREAM target = nullptr;
  // A shallow copy of the caller's options. Only the flags and the key-frame interval are read
  // from it, so the caller may free the buffers it points to.
  AVICOMPRESSOPTIONS options{};
  bool msvc = false;
  BITMAPINFOHEADER input{};
  std::vector<uint8_t> inputFormat;
  std::unique_ptr<AVCodecContext, CodecContextFree> encoder;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::unique_ptr<AVPacket, PacketFree> packet;
  // Frames the target has accepted so far. It is the timestamp of the next frame and decides when
  // the next key frame is due.
  int64_t written = 0;
  int keyEvery = 12;

  // A fresh encoder starts with a key frame; one is opened at every key-frame interval, so the
  // key frames come exactly as the options ask.
  HRESULT OpenEncoder(int width, int height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    if (!codec) return AVIERR_NOCOMPRESSOR;
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder) return AVIERR_MEMORY;
    AVISTREAMINFOA si{};
    target->Info(&si);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_RGB555;
    // One tick lasts scale / rate seconds, so scale 1 and rate 25 give 1/25 s, the length of a
    // frame. Zeros in the stream's info are raised to 1, as a time base can't have them.
    encoder->time_base = AVRational{int(std::max<DWORD>(si.dwScale, 1)), int(std::max<DWORD>(si.dwRate, 1))};
    // An interval that is never reached in practice, so that the encoder's own key-frame rhythm
    // does not mix with the reopening in Write.
    encoder->gop_size = 1 << 30;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return AVIERR_COMPRESSOR;
    return AVIERR_OK;
  }

  HRESULT Info(AVISTREAMINFOA* out) override { return target->Info(out); }
  // Once a format is set, callers see the uncompressed format they gave, not the compressed one
  // that the target holds. A null `format` only asks for the size; otherwise at most `*size` bytes
  // are copied, and `*size` becomes the full length in both cases.
  HRESULT ReadFormat(LONG position, LPVOID format, LONG* size) override {
    if (!size) return AVIERR_BADPARAM;
    if (inputFormat.empty()) return target->ReadFormat(position, format, size);
    if (format)
      std::memcpy(format, inputFormat.data(), std::min<size_t>(size_t(std::max<LONG>(*size, 0)), inputFormat.size()));
    *size = LONG(inputFormat.size());
    return AVIERR_OK;
  }
  // Must succeed before Write can compress: this is where the encoder, the frame and the packet
  // are made. The target gets the caller's format unchanged when passing through, and a Microsoft
  // Video 1 format when compressing.
  HRESULT SetFormat(LONG position, const void* format, LONG size) override {
    if (!format || size < LONG(sizeof(BITMAPINFOHEADER))) return AVIERR_BADPARAM;
    std::memcpy(&input, format, sizeof(input));
    if (input.biCompression != BI_RGB || input.biWidth <= 0 || input.biHeight == 0) return AVIERR_BADFORMAT;
    if (!msvc) {
      inputFormat.assign(static_cast<const uint8_t*>(format), static_cast<const uint8_t*>(format) + size);
      return target->SetFormat(position, format, size);
    }
    if (input.biBitCount != 16 && input.biBitCount != 24 && input.biBitCount != 32) return AVIERR_BADFORMAT;
    int width = input.biWidth, height = DibRows(input.biHeight);
    // Microsoft Video 1 codes blocks of 4 x 4 pixels, so both sides must be multiples of 4. The
    // limit of 8192 also keeps the size products in int: 8192 * 8192 * 2 is about 134 million.
    if (width % 4 || height % 4 || width > 8192 || height > 8192) return AVIERR_BADFORMAT;
    // Intervals outside 1 to 99999 fall back to 12, as does a missing flag. Write divides by this
    // value, so it must never be 0.
    keyEvery =
        (options.dwFlags & AVICOMPRESSF_KEYFRAMES) && options.dwKeyFrameEvery > 0 && options.dwKeyFrameEvery < 100000
            ? int(options.dwKeyFrameEvery)
            : 12;
    HRESULT hr = OpenEncoder(width, height);
    if (hr != AVIERR_OK) return hr;
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !packet) return AVIERR_MEMORY;
    frame->format = AV_PIX_FMT_RGB555;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return AVIERR_MEMORY;
    inputFormat.assign(static_cast<const uint8_t*>(format), static_cast<const uint8_t*>(format) + size);
    BITMAPINFOHEADER out{};
    out.biSize = sizeof(out);
    out.biWidth = width;
    out.biHeight = height;
    out.biPlanes = 1;
    out.biBitCount = 16;
    out.biCompression = mmioFOURCC('C', 'R', 'A', 'M');
    out.biSizeImage = DWORD(width * height * 2);
    return target->SetFormat(position, &out, sizeof(out));
  }
  HRESULT Read(LONG start, LONG count, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samples) override {
    return target->Read(start, count, buffer, bufferSize, bytes, samples);
  }
  // When compressing, a call handles one frame: the target is told 1 sample whatever `count` says,
  // and the key-frame flag comes from the encoder instead of from `flags`.
  HRESULT Write(LONG start, LONG count, const void* buffer, LONG bufferSize, DWORD flags, LONG* samplesWritten,
                LONG* bytesWritten) override {
    if (!msvc) return target->Write(start, count, buffer, bufferSize, flags, samplesWritten, bytesWritten);
    if (!encoder) return AVIERR_BADFORMAT;
    int width = input.biWidth, height = DibRows(input.biHeight);
    // The buffer must hold the whole image, since DibPixel does no bounds check. For 320 x 240 at
    // 24 bits that is 960 * 240 = 230400 bytes.
    if (!buffer || bufferSize < LONG(Stride(width, input.biBitCount)) * height) return AVIERR_BADSIZE;
    // With an interval of 12 the encoder is replaced before frames 12, 24 and so on. Frame 0 uses
    // the one SetFormat opened, hence the test for `written > 0`.
    if (written > 0 && written % keyEvery == 0 && OpenEncoder(width, height) != AVIERR_OK) return AVIERR_CANTCOMPRESS;
    // The encoder may still hold a reference to the buffer of the last frame; this gives the frame
    // a buffer of its own in that case, so the old picture is not overwritten.
    if (av_frame_make_writable(frame.get()) < 0) return AVIERR_MEMORY;
    const uint8_t* bits = static_cast<const uint8_t*>(buffer);
    for (int y = 0; y < height; ++y) {
      uint16_t* row = reinterpret_cast<uint16_t*>(frame->data[0] + size_t(y) * size_t(frame->linesize[0]));
      for (int x = 0; x < width; ++x) {
        uint8_t r, g, b;
        DibPixel(bits, input, x, y, &r, &g, &b);
        // Packs the top five bits of each colour: r 200, g 100, b 50 become 25, 12 and 6, together
        // 0x6586. Rows go in from the top, whichever way the DIB is stored.
        row[x] = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      }
    }
    frame->pts = written;
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0) return AVIERR_CANTCOMPRESS;
    // One packet is expected for each frame sent, so an encoder that asks for more input counts as
    // failed too.
    int r = avcodec_receive_packet(encoder.get(), packet.get());
    if (r < 0) return AVIERR_CANTCOMPRESS;
    DWORD keyFlag = (packet->flags & AV_PKT_FLAG_KEY) ? AVIIF_KEYFRAME : 0;
    HRESULT hr = target->Write(start, 1, packet->data, packet->size, keyFlag, samplesWritten, bytesWritten);
    // The packet is reused for the next frame, so its data is let go whether or not the target
    // took it.
    av_packet_unref(packet.get());
    // A frame that the target refused is not counted, so the next one takes its timestamp and its
    // place in the key-frame interval.
    if (hr == AVIERR_OK) ++written;
    return hr;
  }
  bool IsKeyFrame(LONG position) override { return target->IsKeyFrame(position); }
  // Gives back the reference on the source and destroys the object, so no member may be touched
  // after this call.
  void Released() override {
    AVIStreamRelease(target);
    delete this;
  }
};

}  // namespace

// Returns a stream that holds one reference for the caller and another on `source`, so the caller
// may release `source` at once. No options, handler 0 or the DIB handler select the uncompressed
// pass-through; an unknown handler is refused.
HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void*) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!source) return AVIERR_BADHANDLE;
  AVISTREAMINFOA si{};
  source->Info(&si);
  if (si.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  DWORD handler = options ? options->fccHandler : 0;
  bool msvc = IsMsvc(handler);
  if (!msvc && handler != 0 && handler != comptypeDIB) return AVIERR_NOCOMPRESSOR;
  if (msvc && !avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1)) return AVIERR_NOCOMPRESSOR;
  auto* s = new CompressingStream;
  s->target = source;
  if (options) s->options = *options;
  s->msvc = msvc;
  if (msvc) {
    // Marks the stream itself with the codec's handler. Only a stream of an AVI file has this
    // field to set; other kinds of stream are left as they are.
    if (auto* fs = dynamic_cast<AviFileStream*>(source)) fs->info.fccHandler = mmioFOURCC('m', 's', 'v', 'c');
  }
  AVIStreamAddRef(source);
  s->refs = 1;
  *out = s;
  return AVIERR_OK;
}

BOOL AVISaveOptions(HWND, UINT, int, PAVISTREAM*, LPAVICOMPRESSOPTIONS*) { return TRUE; }

// Frees the buffers inside each entry, which must come from the global memory functions, but not
// the entries themselves. Pointers and sizes are cleared, so a second call finds nothing to free.
HRESULT AVISaveOptionsFree(int count, LPAVICOMPRESSOPTIONS* options) {
  if (!options) return AVIERR_OK;
  for (int i = 0; i < count; ++i) {
    if (!options[i]) continue;
    if (options[i]->lpFormat) GlobalFree(options[i]->lpFormat);
    if (options[i]->lpParms) GlobalFree(options[i]->lpParms);
    options[i]->lpFormat = nullptr;
    options[i]->cbFormat = 0;
    options[i]->lpParms = nullptr;
    options[i]->cbParms = 0;
  }
  return AVIERR_OK;
}

// The list has a single entry: index 0 answers for type 0 or video, and any other index returns
// FALSE, which ends a caller's loop. It is empty when libavcodec was built without the encoder.
BOOL ICInfo(DWORD fccType, DWORD index, ICINFO* info) {
  if (!info || (fccType != 0 && fccType != ICTYPE_VIDEO) || index != 0) return FALSE;
  if (!avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1)) return FALSE;
  std::memset(info, 0, sizeof(*info));
  info->dwSize = sizeof(*info);
  info->fccType = ICTYPE_VIDEO;
  info->fccHandler = mmioFOURCC('m', 's', 'v', 'c');
  const wchar_t* name = L"MSVC";
  const wchar_t* description = L"Microsoft Video 1";
  // Copies one character less than the field holds; the memset above has already put the closing
  // zero there.
  std::wcsncpy(info->szName, name, 15);
  std::wcsncpy(info->szDescription, description, 127);
  return TRUE;
}

// ---- Frame decoding ----

struct AviGetFrameObject {
  PAVISTREAM stream = nullptr;
  BITMAPINFOHEADER format{};
  std::vector<uint8_t> palette;
  bool msvc = false;
  std::unique_ptr<AVCodecContext, CodecContextFree> decoder;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::unique_ptr<AVPacket, PacketFree> packet;
  LONG decoded = -1;  // last frame decoded into `frame`
  // The last DIB handed to the caller. AVIStreamGetFrame returns a pointer into it.
  std::vector<uint8_t> packed;
  std::vector<uint8_t> sample;

  // Decodes one sample on top of the decoder's present state. The caller has to pass the positions
  // in order from a key frame and keep `decoded` up to date.
  bool Decode(LONG position) {
    LONG bytes = 0;
    if (AVIStreamRead(stream, position, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK) return false;
    // The decoder may read a little past the end of its input, so libavcodec asks for zeroed
    // padding behind the data.
    sample.assign(size_t(bytes) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    if (bytes > 0 && AVIStreamRead(stream, position, 1, sample.data(), bytes, nullptr, nullptr) != AVIERR_OK)
      return false;
    if (bytes == 0) return decoded >= 0;  // an empty sample repeats the frame before it
    packet->data = sample.data();
    packet->size = bytes;
    int r = avcodec_send_packet(decoder.get(), packet.get());
    // The packet only borrowed the memory of `sample`, so the pointer is dropped before `sample`
    // is refilled by the next call.
    packet->data = nullptr;
    packet->size = 0;
    if (r < 0) return false;
    return avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
  }
};

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER) {
  if (!stream) return nullptr;
  LONG size = 0;
  // Asks for the size first, and refuses a format too short for a header or above 64 KB before any
  // memory is set aside for it.
  if (AVIStreamReadFormat(stream, 0, nullptr, &size) != AVIERR_OK || size < LONG(sizeof(BITMAPINFOHEADER)) ||
      size > 65536)
    return nullptr;
  std::vector<uint8_t> format(static_cast<size_t>(size));
  AVIStreamReadFormat(stream, 0, format.data(), &size);
  auto g = std::make_unique<AviGetFrameObject>();
  std::memcpy(&g->format, format.data(), sizeof(g->format));
  int width = g->format.biWidth, height = DibRows(g->format.biHeight);
  // At this limit the largest image, 16384 x 16384 at 32 bits, takes 2^30 bytes, which still fits
  // in a signed 32-bit size.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  if (g->format.biCompression == BI_RGB) {
    if (g->format.biBitCount != 8 && g->format.biBitCount != 16 && g->format.biBitCount != 24 &&
        g->format.biBitCount != 32)
      return nullptr;
    // Keeps whatever follows the header, such as the colour table. A header size larger than the
    // format itself is cut to its end, which leaves the palette empty.
    g->palette.assign(format.begin() + long(std::min<size_t>(g->format.biSize, format.size())), format.end());
  } else if (IsMsvc(g->format.biCompression)) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MSVIDEO1);
    if (!codec) return nullptr;
    g->decoder.reset(avcodec_alloc_context3(codec));
    g->frame.reset(av_frame_alloc());
    g->packet.reset(av_packet_alloc());
    if (!g->decoder || !g->frame || !g->packet) return nullptr;
    g->decoder->width = width;
    g->decoder->height = height;
    // The depth picks the decoder's mode: palette indices for 8 bits, 5-5-5 pixels for anything
    // else.
    g->decoder->bits_per_coded_sample = g->format.biBitCount == 8 ? 8 : 16;
    if (avcodec_open2(g->decoder.get(), codec, nullptr) < 0) return nullptr;
    g->msvc = true;
  } else {
    return nullptr;
  }
  // Taken only once nothing can fail any more, so the early returns above have no reference to
  // give back.
  AVIStreamAddRef(stream);
  g->stream = stream;
  return g.release();
}

// Returns a packed DIB (header, palette if any, then the pixels) owned by the reader: it is valid
// until the next call for the same reader or its close. Null means that the frame could not be
// read or decoded.
LPVOID AVIStreamGetFrame(PGETFRAME g, LONG position) {
  if (!g) return nullptr;
  int width = g->format.biWidth, height = DibRows(g->format.biHeight);
  if (!g->msvc) {
    LONG bytes = 0;
    if (AVIStreamRead(g->stream, position, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK) return nullptr;
    BITMAPINFOHEADER h = g->format;
    h.biSizeImage = DWORD(Stride(width, h.biBitCount) * height);
    // A sample shorter than the full image is refused; a longer one is read only up to the image
    // size.
    if (bytes < LONG(h.biSizeImage)) return nullptr;
    g->packed.assign(sizeof(h) + g->palette.size() + h.biSizeImage, 0);
    std::memcpy(g->packed.data(), &h, sizeof(h));
    if (!g->palette.empty()) std::memcpy(g->packed.data() + sizeof(h), g->palette.data(), g->palette.size());
    if (AVIStreamRead(g->stream, position, 1, g->packed.data() + sizeof(h) + g->palette.size(), LONG(h.biSizeImage),
                      nullptr, nullptr) != AVIERR_OK)
      return nullptr;
    return g->packed.data();
  }
  if (position < 0 || position >= AVIStreamLength(g->stream)) return nullptr;
  if (position != g->decoded) {
    // Decode on from the key frame at or before the position, or from the last frame decoded.
    LONG from = position;
    while (from > 0 && !AVIStreamIsKeyFrame(g->stream, from)) --from;
    // Frames build on one another, so decoding goes on from the last one when it lies between the
    // key frame and the position. With key frames at 0 and 12 and frame 14 decoded, position 16
    // needs only 15 and 16, while going back to 13 starts again at 12.
    if (g->decoded >= from && g->decoded < position) from = g->decoded + 1;
    for (LONG p = from; p <= position; ++p) {
      if (!g->Decode(p)) {
        // After a failure the decoder's picture can't be relied on, so the next call starts from a
        // key frame again.
        g->decoded = -1;
        return nullptr;
      }
      g->decoded = p;
    }
  }
  const AVFrame* f = g->frame.get();
  // The loops below run over the size in the stream's format, so a picture of another size would
  // be read outside its planes.
  if (f->width != width || f->height != height) return nullptr;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  int stride = Stride(width, 24);
  h.biSizeImage = DWORD(stride * height);
  g->packed.assign(sizeof(h) + h.biSizeImage, 0);
  std::memcpy(g->packed.data(), &h, sizeof(h));
  uint8_t* bits = g->packed.data() + sizeof(h);
  for (int y = 0; y < height; ++y) {
    // The decoder gives rows from the top, while a DIB with a positive height stores them from the
    // bottom, so the first row goes last.
    uint8_t* out = bits + size_t(height - 1 - y) * size_t(stride);
    const uint8_t* in = f->data[0] + size_t(y) * size_t(f->linesize[0]);
    for (int x = 0; x < width; ++x) {
      uint8_t r, g8, b;
      if (f->format == AV_PIX_FMT_PAL8) {
        uint32_t c = reinterpret_cast<const uint32_t*>(f->data[1])[in[x]];
        r = uint8_t(c >> 16);
        g8 = uint8_t(c >> 8);
        b = uint8_t(c);
      } else {
        uint16_t v = uint16_t(in[2 * x] | in[2 * x + 1] << 8);
        r = uint8_t(((v >> 10) & 31) * 255 / 31);
        g8 = uint8_t(((v >> 5) & 31) * 255 / 31);
        b = uint8_t((v & 31) * 255 / 31);
      }
      out[3 * x] = b;
      out[3 * x + 1] = g8;
      out[3 * x + 2] = r;
    }
  }
  return g->packed.data();
}

// Gives back the reference that AVIStreamGetFrameOpen took and frees the decoder with the object.
// Frames returned earlier become invalid, as they live in its buffer.
HRESULT AVIStreamGetFrameClose(PGETFRAME g) {
  if (!g) return AVIERR_BADHANDLE;
  AVIStreamRelease(g->stream);
  delete g;
  return AVIERR_OK;
}
