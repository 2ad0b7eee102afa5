// The encoder stream over libmp3lame, bound once per process with dlopen/dlsym.
#include "ReUse/Audio/MP3/Encode/LameMp3.h"

#include <dlfcn.h>
#include <lame/lame.h>
#include <sys/stat.h>

#include <mutex>
#include <string>

bool g_lameEncLoaded = false;

namespace {

// The library's entry points the encoder uses, resolved by name.
struct LameEncoderApi {
  // Each pointer takes its type from the declaration in lame.h, so a call through the table is
  // checked like a direct one although nothing is linked.
  decltype(&lame_init) init = nullptr;
  decltype(&lame_set_in_samplerate) setInSampleRate = nullptr;
  decltype(&lame_set_out_samplerate) setOutSampleRate = nullptr;
  decltype(&lame_set_num_channels) setNumChannels = nullptr;
  decltype(&lame_set_mode) setMode = nullptr;
  decltype(&lame_set_brate) setBitrate = nullptr;
  decltype(&lame_set_VBR) setVbr = nullptr;
  // Despite its name, lame_set_extension sets the private bit of the frame header.
  decltype(&lame_set_extension) setPrivate = nullptr;
  decltype(&lame_set_copyright) setCopyright = nullptr;
  decltype(&lame_set_original) setOriginal = nullptr;
  decltype(&lame_set_emphasis) setEmphasis = nullptr;
  decltype(&lame_set_bWriteVbrTag) setWriteVbrTag = nullptr;
  decltype(&lame_set_disable_reservoir) setDisableReservoir = nullptr;
  decltype(&lame_init_params) initParams = nullptr;
  decltype(&lame_encode_buffer_interleaved) encodeInterleaved = nullptr;
  decltype(&lame_encode_flush) flush = nullptr;
  decltype(&lame_get_encoder_delay) encoderDelay = nullptr;  // optional
  decltype(&lame_close) close = nullptr;
};

// Stays all null until LoadLameEncoder has resolved every required entry point, hence the null
// test in CloseStream.
LameEncoderApi g_api;
std::mutex g_loadMutex;

// T is deduced from the table field passed as out, so the cast follows the field's type.
template <class T>
bool Resolve(void* library, const char* name, T* out) {
  *out = reinterpret_cast<T>(dlsym(library, name));
  return *out != nullptr;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Opens the library from folder when it holds one, else by name from the system.
void* OpenLameLibrary(const char* folder) {
  // A null or empty folder goes straight to the system lookup. "/opt/app" and "/opt/app/" both
  // give "/opt/app/libmp3lame.so.0"; if that file exists but can't be loaded, the system's library
  // is still tried.
  if (folder && *folder) {
    std::string path(folder);
    if (path.back() != '/') path += '/';
    path += "libmp3lame.so.0";
    if (IsFile(path)) {
      if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
  }
  // Each successful dlopen counts its own reference, so a decoder that closes its handle doesn't
  // unload the library under the encoder.
  return dlopen("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
}

int LoadLameEncoder(const char* folder) {
  // Held over the whole binding, so two threads that start encoding together load the library
  // once.
  std::lock_guard<std::mutex> lock(g_loadMutex);
  if (g_lameEncLoaded) return 1;
  void* library = OpenLameLibrary(folder);
  if (!library) return 0;
  // Resolved into a local table first: a library that lacks a required name leaves g_api as it was
  // and is closed again.
  LameEncoderApi api;
  const bool ok =
      Resolve(library, "lame_init", &api.init) && Resolve(library, "lame_set_in_samplerate", &api.setInSampleRate) &&
      Resolve(library, "lame_set_out_samplerate", &api.setOutSampleRate) &&
      Resolve(library, "lame_set_num_channels", &api.setNumChannels) &&
      Resolve(library, "lame_set_mode", &api.setMode) && Resolve(library, "lame_set_brate", &api.setBitrate) &&
      Resolve(library, "lame_set_VBR", &api.setVbr) && Resolve(library, "lame_set_extension", &api.setPrivate) &&
      Resolve(library, "lame_set_copyright", &api.setCopyright) &&
      Resolve(library, "lame_set_original", &api.setOriginal) &&
      Resolve(library, "lame_set_emphasis", &api.setEmphasis) &&
      Resolve(library, "lame_set_bWriteVbrTag", &api.setWriteVbrTag) &&
      Resolve(library, "lame_set_disable_reservoir", &api.setDisableReservoir) &&
      Resolve(library, "lame_init_params", &api.initParams) &&
      Resolve(library, "lame_encode_buffer_interleaved", &api.encodeInterleaved) &&
      Resolve(library, "lame_encode_flush", &api.flush) && Resolve(library, "lame_close", &api.close);
  if (!ok) {
    dlclose(library);
    return 0;
  }
  // Outside the chain above and with its result ignored, since InitStream has a fallback when this
  // name is missing.
  Resolve(library, "lame_get_encoder_delay", &api.encoderDelay);
  g_api = api;  // the library stays loaded for the life of the process
  g_lameEncLoaded = true;
  return 1;
}

CLameMp3::CLameMp3() = default;

CLameMp3::~CLameMp3() { CloseStream(); }

// May be called at any time, also twice, because stream_ is null afterwards. The configuration and
// encoderDelay_ are kept, so the delay of the last stream can still be asked for.
void CLameMp3::CloseStream() {
  if (stream_ && g_api.close) g_api.close(static_cast<lame_t>(stream_));
  stream_ = nullptr;
  outputBufferSize_ = 0;
  samplesPerChunk_ = 0;
}

UINT CLameMp3::MaxOutputBytes(UINT count) {
  // The library's documented worst case: 1.25 bytes per sample and channel plus 7200.
  const uint64_t perChannel = count / 2;
  // Adding 3 before the division rounds up: one sample per channel gives (5 + 3) / 4 = 2, so 7202
  // bytes. A full chunk of 2304 samples has 1152 per channel and gives 1440 + 7200 = 8640. The
  // 64-bit type keeps the multiplication by 5 from wrapping.
  return static_cast<UINT>((perChannel * 5 + 3) / 4 + 7200);
}

int CLameMp3::InitStream(UINT bitrate, UINT sampleRate, UINT resampleRate) {
  CloseStream();
  config_.bitrate = bitrate;
  // 32 kbit/s gives 0 and 33 gives 1. The value is only recorded here; no setter below passes it
  // to the library.
  config_.mpegVersion = bitrate > 32 ? 1 : 0;
  config_.sampleRate = sampleRate;
  config_.reSampleRate = resampleRate;
  // The configuration is already filled in at this point, so GetConfig shows the requested values
  // even when no stream could be made.
  if (!g_lameEncLoaded) return 0;

  lame_t gfp = g_api.init();
  if (!gfp) return 0;
  g_api.setInSampleRate(gfp, static_cast<int>(config_.sampleRate));
  if (config_.reSampleRate) g_api.setOutSampleRate(gfp, static_cast<int>(config_.reSampleRate));
  g_api.setNumChannels(gfp, 2);
  g_api.setMode(gfp, config_.mode == 1 ? JOINT_STEREO : STEREO);
  g_api.setVbr(gfp, vbr_off);
  g_api.setBitrate(gfp, static_cast<int>(config_.bitrate));
  g_api.setPrivate(gfp, config_.privateBit ? 1 : 0);
  g_api.setCopyright(gfp, config_.copyright ? 1 : 0);
  g_api.setOriginal(gfp, config_.original ? 1 : 0);
  g_api.setEmphasis(gfp, config_.emphasis);
  g_api.setWriteVbrTag(gfp, config_.writeVbrHeader ? 1 : 0);
  g_api.setDisableReservoir(gfp, config_.noReservoir ? 1 : 0);
  // Must follow all the setters, since it checks them together and fixes the encoder's settings.
  // On refusal the context is closed here because stream_ doesn't own it yet.
  if (g_api.initParams(gfp) < 0) {
    g_api.close(gfp);
    return 0;
  }
  stream_ = gfp;
  // The library's own count where it tells it, else the delay its layer III encoder has always had.
  constexpr int kLayer3EncoderDelay = 576;
  encoderDelay_ = g_api.encoderDelay ? g_api.encoderDelay(gfp) : kLayer3EncoderDelay;
  // 2304 counts both channels, the same unit as the count of EncodeChunk and MaxOutputBytes.
  samplesPerChunk_ = 1152 * 2;  // one frame of interleaved stereo samples
  outputBufferSize_ = MaxOutputBytes(samplesPerChunk_);
  return 1;
}

int CLameMp3::EncodeChunk(const short* samples, UINT count, BYTE* out, UINT* outBytes, UINT outCapacity) {
  if (outBytes) *outBytes = 0;
  if (!stream_ || !out || !outBytes) return -100;
  // An odd last sample has no partner and is left out: a count of 5 encodes 2 samples per channel.
  const UINT perChannel = count / 2;
  // Tested before samples, so an empty buffer with a null pointer is a success with no output.
  if (perChannel == 0) return 0;
  if (!samples) return -100;
  const int produced = g_api.encodeInterleaved(static_cast<lame_t>(stream_), const_cast<short*>(samples),
                                               static_cast<int>(perChannel), out, static_cast<int>(outCapacity));
  // Zero bytes is a normal result: the library holds samples back until it can complete a frame,
  // and a later call or Flush delivers them.
  if (produced < 0) return produced;
  *outBytes = static_cast<UINT>(produced);
  return 0;
}

// Needed once after the last EncodeChunk, or the end of the sound stays inside the encoder. A
// buffer of MaxOutputBytes(0), which is 7200 bytes, is enough.
int CLameMp3::Flush(BYTE* out, UINT* outBytes, UINT outCapacity) {
  if (outBytes) *outBytes = 0;
  if (!stream_ || !out || !outBytes) return -100;
  const int produced = g_api.flush(static_cast<lame_t>(stream_), out, static_cast<int>(outCapacity));
  if (produced < 0) return produced;
  *outBytes = static_cast<UINT>(produced);
  return 0;
}
