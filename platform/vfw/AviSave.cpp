// Editable streams and saving streams into a new file.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "platform/vfw/AviObjects.h"

// The editable handle is the same stream object with one more reference, so writes through either
// handle reach both, and each holder releases its own. The result is nulled before the source is
// checked, so a bad source leaves null behind.
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source) {
  if (!editable) return AVIERR_BADPARAM;
  *editable = nullptr;
  if (!source) return AVIERR_BADHANDLE;
  AVIStreamAddRef(source);
  *editable = source;
  return AVIERR_OK;
}

namespace {

// Samples from next up to end, in the source's own numbering, are still to be written. When
// nothing is compressed, out and stored are the same pointer and hold one reference between them.
struct SaveStream {
  PAVISTREAM source = nullptr;
  PAVISTREAM out = nullptr;     // the stream samples are written to (compressing or stored)
  PAVISTREAM stored = nullptr;  // the stream in the new file
  AVISTREAMINFOA info{};
  LONG next = 0, end = 0;
  LONG step = 1;  // samples per write
};

// Gives seconds: sample 30 at scale 1001 and rate 30000 starts at 1.001. A zero rate puts every
// sample at time 0 instead of dividing by zero.
double SampleTime(const AVISTREAMINFOA& si, LONG sample) {
  return si.dwRate ? double(sample) * si.dwScale / si.dwRate : 0;
}

}  // namespace

// Works in two passes: the first creates each target stream and sets its format, the second copies
// samples in order of their start times. Once the file is open, every exit goes through cleanup.
HRESULT AVISaveVA(LPCSTR path, void*, AVISAVECALLBACK callback, int streamCount, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options) {
  if (!path || streamCount <= 0 || !streams) return AVIERR_BADPARAM;
  for (int i = 0; i < streamCount; ++i)
    if (!streams[i]) return AVIERR_BADHANDLE;
  PAVIFILE file = nullptr;
  HRESULT hr = AVIFileOpenA(&file, path, OF_CREATE | OF_WRITE, nullptr);
  if (hr != AVIERR_OK) return hr;
  // Entries start with null streams, so cleanup can run before they have all been set up.
  std::vector<SaveStream> work(static_cast<size_t>(streamCount));
  auto cleanup = [&](HRESULT result) {
    // A compressing stream is released before the stored one it writes to. The failed mark must be
    // set before the file reference goes, since the last release is what completes the file.
    for (auto& w : work) {
      if (w.out && w.out != w.stored) AVIStreamRelease(w.out);
      if (w.stored) AVIStreamRelease(w.stored);
    }
    if (result != AVIERR_OK) file->failed = true;  // the old file stays as it was
    AVIFileRelease(file);
    return result;
  };
  // The video's frame period sets the interleave step of the other streams.
  double interleaveSeconds = 1.0;
  for (int i = 0; i < streamCount; ++i) {
    AVISTREAMINFOA si{};
    streams[i]->Info(&si);
    const AVICOMPRESSOPTIONS* o = options ? options[i] : nullptr;
    // Fifteen frames at 30 per second give 0.5 seconds; with several such video streams the last
    // one decides.
    if (si.fccType == streamtypeVIDEO && o && (o->dwFlags & AVICOMPRESSF_INTERLEAVE) && o->dwInterleaveEvery)
      interleaveSeconds = SampleTime(si, LONG(o->dwInterleaveEvery));
  }
  for (int i = 0; i < streamCount; ++i) {
    SaveStream& w = work[size_t(i)];
    w.source = streams[i];
    w.source->Info(&w.info);
    w.next = LONG(w.info.dwStart);
    w.end = w.next + LONG(w.info.dwLength);
    AVISTREAMINFOA si = w.info;
    // The new stream begins empty at sample 0, whatever start the source has.
    si.dwLength = 0;
    si.dwStart = 0;
    if ((hr = AVIFileCreateStreamA(file, &w.stored, &si)) != AVIERR_OK) return cleanup(hr);
    LONG size = 0;
    w.source->ReadFormat(0, nullptr, &size);
    std::vector<uint8_t> format(size_t(std::max<LONG>(size, 0)));
    if (size > 0) w.source->ReadFormat(0, format.data(), &size);
    w.out = w.stored;
    const AVICOMPRESSOPTIONS* o = options ? options[i] : nullptr;
    // A handler of 0, "DIB " or the source's own handler leaves the samples to be copied as they
    // are.
    if (si.fccType == streamtypeVIDEO && o && o->fccHandler && o->fccHandler != si.fccHandler &&
        o->fccHandler != comptypeDIB) {
      // Re-compression of uncompressed frames.
      BITMAPINFOHEADER h{};
      if (format.size() < sizeof(h)) return cleanup(AVIERR_BADFORMAT);
      std::memcpy(&h, format.data(), sizeof(h));
      if (h.biCompression != BI_RGB) return cleanup(AVIERR_UNSUPPORTED);
      AVICOMPRESSOPTIONS copy = *o;
      if ((hr = AVIMakeCompressedStream(&w.out, w.stored, &copy, nullptr)) != AVIERR_OK) return cleanup(hr);
    }
    // The format goes in through out, so a compressor is given the uncompressed format of the
    // frames it will receive.
    if (size > 0 && (hr = w.out->SetFormat(0, format.data(), size)) != AVIERR_OK) return cleanup(hr);
    // Fixed-size samples are written in blocks: 0.5 seconds at 44100 per second gives 22050
    // samples. A block is held to 16 MiB, but is at least one sample.
    if (w.info.dwSampleSize) {
      w.step = std::max<LONG>(1, LONG(interleaveSeconds * w.info.dwRate / std::max<DWORD>(w.info.dwScale, 1)));
      w.step = std::min<LONG>(w.step, LONG(std::max<DWORD>(1, (1u << 24) / w.info.dwSampleSize)));
    }
  }
  int64_t total = 0, done = 0;
  for (auto& w : work) total += w.end - w.next;
  std::vector<uint8_t> buffer;
  for (;;) {
    // The stream whose next sample starts first.
    SaveStream* pick = nullptr;
    // The strict comparison lets the earlier stream in the list win when times are equal.
    for (auto& w : work)
      if (w.next < w.end && (!pick || SampleTime(w.info, w.next) < SampleTime(pick->info, pick->next))) pick = &w;
    if (!pick) break;
    LONG count = std::min(pick->step, pick->end - pick->next);
    LONG bytes = 0, samples = 0;
    // The first read, without a buffer, only asks for the size; the second fetches the data.
    if ((hr = pick->source->Read(pick->next, count, nullptr, 0, &bytes, &samples)) != AVIERR_OK) return cleanup(hr);
    buffer.resize(size_t(std::max<LONG>(bytes, 1)));
    if (bytes > 0 && (hr = pick->source->Read(pick->next, count, buffer.data(), bytes, &bytes, &samples)) != AVIERR_OK)
      return cleanup(hr);
    // Counting at least one sample keeps the loop moving when a read reports none.
    if (samples <= 0) samples = 1;
    DWORD flags = pick->source->IsKeyFrame(pick->next) ? AVIIF_KEYFRAME : 0;
    // Writes append, so the position is the stored stream's current length and not the source's
    // sample number.
    LONG at = AVIStreamLength(pick->stored);
    if ((hr = pick->out->Write(at, samples, buffer.data(), bytes, flags, nullptr, nullptr)) != AVIERR_OK)
      return cleanup(hr);
    pick->next += samples;
    done += samples;
    if (callback && total > 0 && callback(int(done * 100 / total))) return cleanup(AVIERR_USERABORT);
  }
  return cleanup(AVIERR_OK);
}

HRESULT AVISaveA(LPCSTR path, void* handler, AVISAVECALLBACK callback, int streamCount, PAVISTREAM stream,
                 LPAVICOMPRESSOPTIONS options, ...) {
  // The count decides how many variadic pairs are fetched, so the caller must pass exactly
  // streamCount - 1 pairs after the first.
  if (streamCount <= 0 || streamCount > 64) return AVIERR_BADPARAM;
  std::vector<PAVISTREAM> streams{stream};
  std::vector<LPAVICOMPRESSOPTIONS> opts{options};
  va_list args;
  va_start(args, options);
  for (int i = 1; i < streamCount; ++i) {
    streams.push_back(va_arg(args, PAVISTREAM));
    opts.push_back(va_arg(args, LPAVICOMPRESSOPTIONS));
  }
  va_end(args);
  return AVISaveVA(path, handler, callback, streamCount, streams.data(), opts.data());
}
