// The reader's information, drawing and saving operations for callers outside the editor: facts
// of the open file and its streams, of the frame last decoded, pictures saved and drawn, and a few
// values kept for the caller. They read what the engine already holds and call nothing of FFmpeg.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A value in units of `tb` seconds as milliseconds; 0 for no value or no time base.
int64_t ToMs(int64_t value, AVRational tb, double scale = 1.0) {
  // AV_NOPTS_VALUE marks a time the file does not give; passed on as a number it would become a
  // huge negative time, so callers get 0, the same as for a real start at zero.
  if (value == AV_NOPTS_VALUE || tb.den == 0) return 0;
  // Worked out in double, so the product with 1000 cannot overflow as 64-bit integers could.
  // 180000 ticks of 1/90000 s give 2000 ms, and a scale of 0.5 makes that 1000. The cast drops any
  // fraction.
  return static_cast<int64_t>(static_cast<double>(value) * tb.num * 1000.0 / tb.den * scale);
}

// Narrows without wrapping: a bit rate of 3000000000 comes back as 2147483647 and not as a
// negative number.
int Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v); }

// The frame record of the engine when it holds a frame.
const AVFrame* EngineFrame(const CFFMpeg& engine) { return engine.m_frame; }

}  // namespace

// Splits a value for callers that take it as two 16-bit halves. 70000 is 0x11170, so the low half
// is 4464 and the high half 1. Only the lowest 32 bits are handed out; a negative value comes as
// its two's complement, -1 as 65535 in both halves.
int CMediaReader::Half(int64_t value, int high) {
  const uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int>(high ? (v >> 16) & 0xFFFF : v & 0xFFFF);
}

// Only the first input file is looked at. Null means that no file is open, and each caller has to
// test for it.
AVFormatContext* CMediaReader::FileContext() {
  FFmpegToolGlobals* g = m_engine.m_globals;
  if (!g || g->nb_input_files < 1 || !g->input_files[0]) return nullptr;
  return g->input_files[0]->ctx;
}

// The one range check for stream numbers, which the per-stream getters rely on. The entry itself
// may be null too, so callers test the result and not the number.
InputStream* CMediaReader::StreamAt(int stream) {
  FFmpegToolGlobals* g = m_engine.m_globals;
  if (!g || stream < 0 || stream >= g->nb_input_streams) return nullptr;
  return g->input_streams[stream];
}

// Counts from stream 0 up, so the lowest matching number wins; -1 also covers an engine with
// nothing open, as the count is 0 then.
int CMediaReader::FirstStreamOfType(int type) {
  for (int i = 0, n = GetStreamCount(); i < n; ++i)
    if (m_engine.GetStreamType(i) == type) return i;
  return -1;
}

int CMediaReader::StreamsOfType(int type) {
  int count = 0;
  for (int i = 0, n = GetStreamCount(); i < n; ++i) count += m_engine.GetStreamType(i) == type ? 1 : 0;
  return count;
}

// ---- The file ----

int CMediaReader::GetStreamCount() { return m_engine.m_globals ? m_engine.m_globals->nb_input_streams : 0; }

int CMediaReader::GetFileBitRate() {
  AVFormatContext* ic = FileContext();
  return ic ? Clamp32(ic->bit_rate) : 0;
}

// The container keeps its start in units of 1/AV_TIME_BASE s, that is microseconds: 1400000
// becomes 1400 ms before it is split.
int CMediaReader::GetFileStartHalf(int high) {
  AVFormatContext* ic = FileContext();
  return Half(ic ? ToMs(ic->start_time, AVRational{1, AV_TIME_BASE}) : 0, high);
}

// The text belongs to FFmpeg's format description: the caller must not free it.
const char* CMediaReader::GetFormatName() {
  AVFormatContext* ic = FileContext();
  return ic && ic->iformat ? ic->iformat->name : nullptr;
}

const char* CMediaReader::GetFormatLongName() {
  AVFormatContext* ic = FileContext();
  return ic && ic->iformat ? ic->iformat->long_name : nullptr;
}

// With no open file the answer is 1, so a caller that reads until the end stops at once.
int CMediaReader::IsFileEnded() {
  FFmpegToolGlobals* g = m_engine.m_globals;
  if (!g || g->nb_input_files < 1 || !g->input_files[0]) return 1;
  return g->input_files[0]->eof_reached ? 1 : 0;
}

// ---- Per stream ----

char* CMediaReader::GetCodecName(int stream) {
  // Null means there is no such stream; a stream without a decoder gives an empty text instead.
  // The copy is made with new[], so the caller owns it and must release it with delete[].
  InputStream* ist = StreamAt(stream);
  if (!ist) return nullptr;
  const char* name = ist->dec ? ist->dec->name : "";
  const size_t n = std::strlen(name);
  char* copy = new char[n + 1];
  std::memcpy(copy, name, n + 1);
  return copy;
}

// The decoder's own rate goes first when it is above 0; otherwise the rate noted in the stream's
// parameters is used, which may itself be 0.
int CMediaReader::GetCodecBitRate(int stream) {
  InputStream* ist = StreamAt(stream);
  if (!ist) return 0;
  if (ist->dec_ctx && ist->dec_ctx->bit_rate > 0) return Clamp32(ist->dec_ctx->bit_rate);
  return ist->st && ist->st->codecpar ? Clamp32(ist->st->codecpar->bit_rate) : 0;
}

int CMediaReader::GetSampleRate(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? ist->resample_sample_rate : 0;
}

int CMediaReader::GetChannels(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? ist->resample_channels : 0;
}

int CMediaReader::GetSampleFormat(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? ist->resample_sample_fmt : 0;
}

// An unknown stream gives -1 here but 0 from GetHeight, so a caller has to test the two
// differently.
int CMediaReader::GetWidth(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? ist->resample_width : -1;
}

int CMediaReader::GetHeight(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? ist->resample_height : 0;
}

int CMediaReader::GetPixelFormat(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? ist->resample_pix_fmt : -1;
}

int CMediaReader::GetSampleBitRate(int stream) {
  InputStream* ist = StreamAt(stream);
  return ist ? Clamp32(int64_t{ist->resample_sample_rate} * ist->resample_channels * 8) : 0;
}

int CMediaReader::GetStreamStartHalf(int stream, int scaled, int high) {
  InputStream* ist = StreamAt(stream);
  if (!ist || !ist->st) return 0;
  return Half(ToMs(ist->st->start_time, ist->st->time_base, scaled ? ist->ts_scale : 1.0), high);
}

// `scaled` applies the input's time scale to the duration: 450000 ticks of 1/90000 s are 5000 ms,
// or 2500 ms with a ts_scale of 0.5. An unknown duration gives 0.
int CMediaReader::GetStreamDurationHalf(int stream, int scaled, int high) {
  InputStream* ist = StreamAt(stream);
  if (!ist || !ist->st) return 0;
  return Half(ToMs(ist->st->duration, ist->st->time_base, scaled ? ist->ts_scale : 1.0), high);
}

// ---- The frame last decoded ----

int CMediaReader::GetFrameWidth() {
  const AVFrame* f = EngineFrame(m_engine);
  return f ? f->width : 0;
}

int CMediaReader::GetFrameFormat() {
  const AVFrame* f = EngineFrame(m_engine);
  return f ? f->format : -1;
}

int CMediaReader::IsKeyFrame() {
  const AVFrame* f = EngineFrame(m_engine);
  return f ? f->key_frame : 0;
}

int CMediaReader::GetPictureType() {
  const AVFrame* f = EngineFrame(m_engine);
  return f ? static_cast<int>(f->pict_type) : 0;
}

// The raw timestamp in the frame's own time units, not milliseconds. A missing one
// (AV_NOPTS_VALUE) has its lowest 32 bits clear, so both halves read 0, as for a true time of 0.
int CMediaReader::GetFramePtsHalf(int high) {
  const AVFrame* f = EngineFrame(m_engine);
  return Half(f ? f->pts : 0, high);
}

int CMediaReader::GetFramePacketDtsHalf(int high) {
  const AVFrame* f = EngineFrame(m_engine);
  return Half(f ? f->pkt_dts : 0, high);
}

int CMediaReader::GetFrameBestTimeHalf(int high) {
  const AVFrame* f = EngineFrame(m_engine);
  return Half(f ? f->best_effort_timestamp : 0, high);
}

int CMediaReader::GetFramePacketDurationHalf(int high) {
  const AVFrame* f = EngineFrame(m_engine);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return Half(f ? f->pkt_duration : 0, high);
#pragma GCC diagnostic pop
}

// A frame record can exist without pixels, so the first plane and both sides are tested as well as
// the pointer.
int CMediaReader::FrameHoldsPicture() {
  const AVFrame* f = EngineFrame(m_engine);
  return f && f->data[0] && f->width > 0 && f->height > 0 ? 1 : 0;
}

// ---- Pictures ----

int CMediaReader::SaveFrameAsJpeg(const char* path) {
  // This test also makes sure that m_frame is not null for the calls below.
  if (!path || !FrameHoldsPicture()) return 0;
  Gdiplus::Bitmap* bitmap = nullptr;
  // Turned as the picture of the stream last asked for is handed out (its stream's display matrix,
  // else its own orientation; none while pictures are asked for as stored).
  const PictureTurn turn = m_engine.HandedOutTurn(m_streamIndex, m_engine.m_frame);
  // The new bitmap is this method's to delete, which `owned` does on each way out.
  if (FrameToBitmap(m_engine.m_frame, &bitmap, nullptr, turn) != 0 || !bitmap) return 0;
  std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
  return CGdiplusDrawing2::SaveImageAs(owned.get(), "image/jpeg", path) ? 1 : 0;
}

int CMediaReader::SaveKeptBitmapAsBmp(const char* path) {
  if (!path || !m_savedHBitmap) return 0;
  return CGdiDrawing2::SaveBitmapToBmpFile(m_savedHBitmap, path) ? 1 : 0;
}

int CMediaReader::SaveBitmap(HBITMAP bitmap, const char* path, int asJpeg) {
  if (!bitmap || !path) return 0;
  // Whatever stood at the path goes first, before the bitmap is converted; when a later step
  // fails, the previous file is gone all the same.
  DeleteFileA(path);
  if (!asJpeg) return CGdiDrawing2::SaveBitmapToBmpFile(bitmap, path) ? 1 : 0;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return 0;
  return CGdiplusDrawing2::SaveImageAs(picture.get(), "image/jpeg", path) ? 1 : 0;
}

int CMediaReader::DrawBitmap(HDC dc, HBITMAP bitmap, const RECT* rect) {
  // A null bitmap stands for the one kept by DecodeFrameToKeptBitmap.
  if (!bitmap) bitmap = m_savedHBitmap;
  if (!dc || !bitmap || !rect) return 0;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return 0;
  // The right and bottom edges are exclusive: a rect from 10 to 110 is drawn 100 wide. The picture
  // is stretched to the rect whatever its proportions.
  CGdiplusDrawing::DrawImageOnDC(dc, picture.get(), rect->left, rect->top, rect->right - rect->left,
                                 rect->bottom - rect->top);
  return 1;
}

int CMediaReader::GetFileSizeHalf(int high) {
  // Asks the file system for m_path at each call, without needing an open file. An empty path, a
  // failed stat and anything but a regular file, such as a folder, give 0.
  struct stat st {};
  if (!m_path[0] || stat(m_path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return Half(st.st_size, high);
}

// ---- Settings ----

int CMediaReader::SeekHalves(int lowMs, int highMs) {
  // The reverse of Half: low 4464 and high 1 make 70000 ms. The masks drop the sign bits of a half
  // passed as a negative 16-bit number, and the unsigned shift keeps a high half of 0x8000 or more
  // from turning the time negative.
  const uint32_t ms = (static_cast<uint32_t>(highMs & 0xFFFF) << 16) | static_cast<uint32_t>(lowMs & 0xFFFF);
  return Seek(static_cast<double>(ms)) == 1 ? 1 : 0;
}

int CMediaReader::DecodeFrameToKeptBitmap(int stream) {
  // Remembered even if decoding fails, as SaveFrameAsJpeg takes its turn from this stream.
  m_streamIndex = stream;
  // The bitmap kept before is deleted on each call, so a handle a caller still holds from it is no
  // longer valid. The member is cleared before decoding so that it does not go on naming the
  // deleted bitmap.
  if (m_savedHBitmap) DeleteObject(m_savedHBitmap);
  m_savedHBitmap = nullptr;
  return m_engine.GetFrameHBitmap(&m_savedHBitmap, stream);
}

int CMediaReader::GetStoredValue(int which) const { return which >= 0 && which < 3 ? m_storedValues[which] : 0; }

void CMediaReader::SetStoredValue(int which, int value) {
  if (which >= 0 && which < 3) m_storedValues[which] = value;
}

// The returned pointer is into the slot's own copy and lasts until that slot is set again. A null
// text empties the slot and returns null; a slot outside 0 to 2 changes nothing.
const char* CMediaReader::KeepText(int slot, const char* text) {
  if (slot < 0 || slot >= 3) return nullptr;
  m_keptTexts[slot] = text ? text : "";
  return text ? m_keptTexts[slot].c_str() : nullptr;
}
