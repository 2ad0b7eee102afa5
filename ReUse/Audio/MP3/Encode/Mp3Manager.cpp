// The MP3 front end: an output file fed by the encoder stream, and the library's decoder.
#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"

#include <dlfcn.h>
#include <lame/lame.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The decoder's entry points, resolved per manager when it opens a decoding.
struct HipApi {
  decltype(&hip_decode_init) init = nullptr;
  decltype(&hip_decode1) decode = nullptr;
  decltype(&hip_decode_exit) exit = nullptr;
};

HipApi ResolveHip(void* library) {
  HipApi api;
  api.init = reinterpret_cast<decltype(api.init)>(dlsym(library, "hip_decode_init"));
  api.decode = reinterpret_cast<decltype(api.decode)>(dlsym(library, "hip_decode1"));
  api.exit = reinterpret_cast<decltype(api.exit)>(dlsym(library, "hip_decode_exit"));
  return api;
}

// Step of EncodeFile: 3 MB of PCM per read.
constexpr size_t kFileStep = 0x300000;

}  // namespace

CMp3Manager::CMp3Manager() = default;

CMp3Manager::~CMp3Manager() {
  if (output_) fclose(output_);
  output_ = nullptr;
  CloseDecoder();
  if (decoderLibrary_) dlclose(decoderLibrary_);
}

int CMp3Manager::OpenEncoder(const char* path, UINT bitrate, UINT sampleRate, UINT resampleRate) {
  if (path && output_) {
    fclose(output_);
    output_ = nullptr;
  }
  // The stream starts first: an encoder that cannot start makes no file.
  LoadLameEncoder(folder_.GetString());
  if (!lame_.InitStream(bitrate, sampleRate, resampleRate)) return 0;
  if (path) {
    output_ = fopen(path, "wb");
    if (!output_) {
      lame_.CloseStream();
      return 0;
    }
  }
  return 1;
}

int CMp3Manager::EncodeBuffer(const BYTE* pcm, UINT bytes) {
  if (!lame_.HasStream() || !output_) return 0;
  const UINT count = bytes / 2;
  std::vector<short> samples(count);
  if (count) std::memcpy(samples.data(), pcm, static_cast<size_t>(count) * 2);  // pcm may be unaligned
  std::vector<BYTE> out(CLameMp3::MaxOutputBytes(count));
  UINT produced = 0;
  if (lame_.EncodeChunk(samples.data(), count, out.data(), &produced, static_cast<UINT>(out.size())) != 0) return 0;
  if (produced && fwrite(out.data(), 1, produced, output_) != produced) return 0;
  return fflush(output_) == 0 ? 1 : 0;
}

int CMp3Manager::CloseOutput() {
  // The encoder holds the last part of a frame until it is flushed: write it before closing.
  bool written = true;
  if (lame_.HasStream() && output_) {
    std::vector<BYTE> out(CLameMp3::MaxOutputBytes(0));
    UINT produced = 0;
    if (lame_.Flush(out.data(), &produced, static_cast<UINT>(out.size())) == 0 && produced)
      written = fwrite(out.data(), 1, produced, output_) == produced;
  }
  lame_.CloseStream();
  if (output_) written = fclose(output_) == 0 && written;
  output_ = nullptr;
  return written ? 1 : 0;
}

int CMp3Manager::EncodeFile(const CString& pcmPath, const CString& mp3Path) {
  if (!lame_.HasStream()) return 0;
  FILE* in = fopen(pcmPath.GetString(), "rb");
  if (!in) return 0;
  FILE* out = fopen(mp3Path.GetString(), "ab");
  if (!out) {
    fclose(in);
    return 0;
  }
  std::vector<short> samples(kFileStep / 2);
  std::vector<BYTE> mp3(CLameMp3::MaxOutputBytes(kFileStep / 2));
  int result = 1;
  for (;;) {
    const size_t got = fread(samples.data(), 1, kFileStep, in);
    UINT produced = 0;
    const UINT count = static_cast<UINT>(got / 2);
    if (lame_.EncodeChunk(samples.data(), count, mp3.data(), &produced, static_cast<UINT>(mp3.size())) != 0) {
      result = 0;
      break;
    }
    if (produced && fwrite(mp3.data(), 1, produced, out) != produced) {
      result = 0;
      break;
    }
    if (got < kFileStep) break;
  }
  if (result) {
    UINT produced = 0;
    if (lame_.Flush(mp3.data(), &produced, static_cast<UINT>(mp3.size())) != 0) result = 0;
    if (produced && fwrite(mp3.data(), 1, produced, out) != produced) result = 0;
  }
  if (fclose(out) != 0) result = 0;
  fclose(in);
  return result;
}

int CMp3Manager::OpenDecoder(const CString& folder) {
  CloseDecoder();
  if (!decoderLibrary_) decoderLibrary_ = OpenLameLibrary(folder.GetString());
  if (!decoderLibrary_) return 0;
  const HipApi api = ResolveHip(decoderLibrary_);
  if (!api.init || !api.decode || !api.exit) return 0;
  decoder_ = api.init();
  return decoder_ ? 1 : 0;
}

int CMp3Manager::DecodeChunk(const BYTE* mp3, int length, short** left, short** right, int* samples) {
  if (left) *left = nullptr;
  if (right) *right = nullptr;
  if (samples) *samples = 0;
  if (!left || !right || !samples) return 1;

  std::vector<short> l, r;
  int status = 0;
  if (decoder_ && decoderLibrary_ && mp3 && length > 0) {
    const HipApi api = ResolveHip(decoderLibrary_);
    // One frame per call into buffers of a frame's size, so no amount of input can overrun
    // them; the calls after the first drain what the decoder kept.
    std::vector<short> frameL(4608), frameR(4608);
    auto* data = const_cast<unsigned char*>(mp3);
    size_t len = static_cast<size_t>(length);
    // The first call may only take the data in (0 samples); each later call gives one frame,
    // until 0 says the decoder needs more data. Every frame takes input bytes, so the calls are
    // bounded by the length.
    const size_t maxCalls = len / 4 + 8;
    for (size_t call = 0; call < maxCalls; ++call) {
      const int n = api.decode(static_cast<hip_t>(decoder_), data, len, frameL.data(), frameR.data());
      len = 0;  // later calls only drain what the decoder holds
      if (n < 0) {
        status = -1;
        break;
      }
      if (n == 0) {
        if (call == 0) continue;
        break;
      }
      const size_t take = std::min<size_t>(static_cast<size_t>(n), frameL.size());
      l.insert(l.end(), frameL.begin(), frameL.begin() + static_cast<long>(take));
      r.insert(r.end(), frameR.begin(), frameR.begin() + static_cast<long>(take));
    }
  }
  const size_t n = l.size();
  *left = new short[std::max<size_t>(n, 1)]();
  *right = new short[std::max<size_t>(n, 1)]();
  if (n) {
    std::memcpy(*left, l.data(), n * sizeof(short));
    std::memcpy(*right, r.data(), n * sizeof(short));
  }
  *samples = n ? static_cast<int>(n) : status;
  return 1;
}

int CMp3Manager::CloseDecoder() {
  if (decoder_ && decoderLibrary_) {
    const HipApi api = ResolveHip(decoderLibrary_);
    if (api.exit) api.exit(static_cast<hip_t>(decoder_));
  }
  decoder_ = nullptr;
  return 1;
}
