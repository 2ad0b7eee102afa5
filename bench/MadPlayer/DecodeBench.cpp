// Decoding a 10-minute 128 kbps stereo MP3 (made with libmp3lame at start) to 16-bit PCM in memory:
// through the player library (its input reader, frame callbacks, filter chain and dithering
// 16-bit packer) against libmad's own synchronous decoder with a plain rounding packer, measured
// in the same run.
//
// BM_LibraryVsLibmad times both in alternation and reports:
//   ratio_to_libmad   library time / libmad time
//   library_seconds   decoded seconds of audio per run (both decode the same frames)
#include <benchmark/benchmark.h>
#include <mad.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "MadPlayer/Madplay.h"
#include "Mp3Fixtures.h"

namespace {

using namespace mp3fixture;

struct Fixture {
  TempFolder folder;
  std::string path;
  std::vector<unsigned char> bytes;

  Fixture() {
    ToneOptions tone;
    tone.seconds = 600;
    bytes = EncodeTone(tone);
    path = folder.Path("ten-minutes.mp3");
    WriteFile(path, bytes);
  }
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

// The PCM sink: every block is packed into one buffer, as a device buffer would take it.
std::vector<unsigned char> g_pcm(kAudioMaxBlock * 2 * 2);
uint64_t g_pcmBytes = 0;

int MemoryOutput(AudioControl* control) {
  switch (control->command) {
    case AudioCommandConfig: control->config.precision = 16; return 0;
    case AudioCommandPlay:
      g_pcmBytes += PackPcmS16LE(g_pcm.data(), control->play.nsamples, control->play.samples[0],
                                 control->play.samples[1], control->play.mode, control->play.stats);
      return 0;
    default: return 0;
  }
}

uint64_t DecodeWithLibrary(const std::string& path) {
  g_pcmBytes = 0;
  const char* argv[] = {"bench", "-Q", path.c_str()};
  MadplayPlayer player;
  MadplaySetup(3, argv, &player);
  player.input.fd = 0;
  player.output.command = MemoryOutput;
  const char* names[1] = {path.c_str()};
  MadplayPlayerRun(&player, 1, names);
  MadplayPlayerFinish(&player);
  return g_pcmBytes;
}

// libmad alone: the whole file in memory, rounding to 16 bits.
struct Direct {
  const std::vector<unsigned char>* bytes;
  bool given = false;
  uint64_t pcmBytes = 0;
};

enum mad_flow DirectInput(void* data, struct mad_stream* stream) {
  auto* direct = static_cast<Direct*>(data);
  if (direct->given) return MAD_FLOW_STOP;
  direct->given = true;
  mad_stream_buffer(stream, direct->bytes->data(), direct->bytes->size());
  return MAD_FLOW_CONTINUE;
}

inline int16_t Round16(mad_fixed_t sample) {
  sample += 1L << (MAD_F_FRACBITS - 16);
  if (sample >= MAD_F_ONE) sample = MAD_F_ONE - 1;
  if (sample < -MAD_F_ONE) sample = -MAD_F_ONE;
  return static_cast<int16_t>(sample >> (MAD_F_FRACBITS + 1 - 16));
}

enum mad_flow DirectOutput(void* data, struct mad_header const*, struct mad_pcm* pcm) {
  auto* direct = static_cast<Direct*>(data);
  unsigned char* out = g_pcm.data();
  for (unsigned i = 0; i < pcm->length; ++i) {
    for (unsigned ch = 0; ch < pcm->channels; ++ch) {
      const int16_t s = Round16(pcm->samples[ch][i]);
      *out++ = static_cast<unsigned char>(s & 0xFF);
      *out++ = static_cast<unsigned char>((s >> 8) & 0xFF);
    }
  }
  direct->pcmBytes += static_cast<uint64_t>(out - g_pcm.data());
  return MAD_FLOW_CONTINUE;
}

enum mad_flow DirectError(void*, struct mad_stream*, struct mad_frame*) { return MAD_FLOW_CONTINUE; }

uint64_t DecodeWithLibmad(const std::vector<unsigned char>& bytes) {
  Direct direct;
  direct.bytes = &bytes;
  struct mad_decoder decoder;
  mad_decoder_init(&decoder, &direct, DirectInput, nullptr, nullptr, DirectOutput, DirectError, nullptr);
  mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
  mad_decoder_finish(&decoder);
  return direct.pcmBytes;
}

void BM_Library(benchmark::State& state) {
  Fixture& f = GetFixture();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeWithLibrary(f.path));
}
BENCHMARK(BM_Library)->Unit(benchmark::kMillisecond);

void BM_Libmad(benchmark::State& state) {
  Fixture& f = GetFixture();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeWithLibmad(f.bytes));
}
BENCHMARK(BM_Libmad)->Unit(benchmark::kMillisecond);

void BM_LibraryVsLibmad(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Fixture& f = GetFixture();
  std::chrono::duration<double> library{0}, direct{0};
  uint64_t libraryBytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    libraryBytes = DecodeWithLibrary(f.path);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(DecodeWithLibmad(f.bytes));
    const auto t2 = Clock::now();
    library += t1 - t0;
    direct += t2 - t1;
  }
  state.counters["ratio_to_libmad"] = library / direct;
  state.counters["library_seconds"] = static_cast<double>(libraryBytes) / 4 / 44100;
}
BENCHMARK(BM_LibraryVsLibmad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
