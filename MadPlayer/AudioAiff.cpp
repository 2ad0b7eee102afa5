// AIFF file (Audio Interchange File Format), all numbers big-endian. The counts are written as
// 0xFFFFFFFF and replaced at Finish.
#include "MadPlayer/AudioFile.h"

namespace {

// State of the one file being written. Init and Finish both assign a fresh AiffOutput, so no size
// or position of one file leaks into the next.
struct AiffOutput {
  FILE* stream = nullptr;
  bool configured = false;
  uint32_t channels = 0;
  uint32_t speed = 0;
  uint32_t precision = 0;
  PcmPackFn pack = PackPcmS16BE;
  // Bytes that follow the FORM size field: 4 for "AIFF", 26 for COMM, 16 for SSND, then the
  // samples and a possible pad byte.
  uint32_t formSize = 0;
  uint32_t ssndSize = 0;
  uint32_t frames = 0;
  long start = -1;    // file position of "FORM"
  long commPos = -1;  // file position of "COMM"
  long ssndPos = -1;  // file position of "SSND"
};
AiffOutput g_aiff;

int Init(const char* path) {
  g_aiff = AiffOutput();
  const unsigned char header[12] = {'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xFF, 'A', 'I', 'F', 'F'};
  if (audiofile::OpenWithHeader(path, g_aiff.stream, g_aiff.start, header, sizeof header) == -1) return -1;
  g_aiff.formSize = 4;
  return 0;
}

// Writes COMM and the SSND header on the first successful call. Later calls leave the file alone
// and answer with the settings already in it, so the caller must convert to those.
int Config(AudioControl* control) {
  if (!g_aiff.configured) {
    uint32_t precision = control->config.precision;
    if (precision == 0) precision = 16;
    if (precision > 32) precision = 32;

    g_aiff.commPos = audiofile::Position(g_aiff.stream);
    unsigned char comm[26] = {'C', 'O', 'M', 'M'};
    audiofile::PutBE32(comm + 4, 18);
    audiofile::PutBE16(comm + 8, control->config.channels);
    // Frame count placeholder, 10 bytes into the chunk after id, size and channels; Finish passes
    // the same 10 to WriteSize.
    audiofile::PutBE32(comm + 10, 0xFFFFFFFFu);
    audiofile::PutBE16(comm + 14, precision);
    WriteExtended80(comm + 16, control->config.speed);
    if (!audiofile::Write(g_aiff.stream, comm, sizeof comm)) return -1;
    g_aiff.formSize += sizeof comm;

    g_aiff.ssndPos = audiofile::Position(g_aiff.stream);
    unsigned char ssnd[16] = {'S', 'S', 'N', 'D'};
    audiofile::PutBE32(ssnd + 4, 0xFFFFFFFFu);
    if (!audiofile::Write(g_aiff.stream, ssnd, sizeof ssnd)) return -1;
    g_aiff.formSize += sizeof ssnd;
    // The chunk size covers the offset and block size fields, both left zero, that stand before
    // the samples.
    g_aiff.ssndSize = 8;

    g_aiff.configured = true;
    g_aiff.channels = control->config.channels;
    g_aiff.speed = control->config.speed;
    g_aiff.precision = precision;
    g_aiff.pack = audiofile::BigEndianPacker(precision);
  }
  control->config.channels = g_aiff.channels;
  control->config.speed = g_aiff.speed;
  control->config.precision = g_aiff.precision;
  return 0;
}

int Play(AudioControl* control) {
  const long written = audiofile::PackAndWrite(g_aiff.stream, g_aiff.pack, control);
  if (written < 0) return -1;
  g_aiff.formSize += static_cast<uint32_t>(written);
  g_aiff.ssndSize += static_cast<uint32_t>(written);
  g_aiff.frames += control->play.nsamples;
  return 0;
}

int Finish() {
  audiofile::FinishSteps steps;
  // ConfigureDefault runs Config, which sets `configured`, so a file without any audio still gets
  // its chunks and enters the block below.
  if (!g_aiff.configured && g_aiff.stream != nullptr) steps.ConfigureDefault(Config);
  if (g_aiff.stream != nullptr && g_aiff.configured) {
    // The pad byte belongs to FORM but not to SSND. Three 8-bit mono frames give ssndSize 8 + 3 =
    // 11, which is odd, and formSize 4 + 26 + 16 + 3 + 1 = 50.
    if (steps.PadToEven(g_aiff.stream, g_aiff.ssndSize)) ++g_aiff.formSize;
    steps.WriteSize(g_aiff.stream, g_aiff.commPos, 10, g_aiff.frames, true);
    steps.WriteSize(g_aiff.stream, g_aiff.ssndPos, 4, g_aiff.ssndSize, true);
    steps.WriteSize(g_aiff.stream, g_aiff.start, 4, g_aiff.formSize, true, false);
  }
  const int result = steps.Close(g_aiff.stream);
  g_aiff = AiffOutput();
  return result;
}

}  // namespace

void WriteExtended80(unsigned char out[10], uint32_t value) {
  for (int i = 0; i < 10; ++i) out[i] = 0;
  // Zero has no set bit, so the search below would run past bit 0.
  if (value == 0) return;
  int e = 31;
  while ((value & (1u << e)) == 0) --e;
  const uint32_t exponent = static_cast<uint32_t>(e) + 16383;
  out[0] = static_cast<unsigned char>((exponent >> 8) & 0x7F);
  out[1] = static_cast<unsigned char>(exponent);
  // Shifts the highest set bit to the top, since this format stores the leading 1 explicitly. For
  // 44100, e is 15, the exponent 16398 (0x400E) and the mantissa starts AC 44.
  audiofile::PutBE32(out + 2, value << (31 - e));
}

int audio_aiff(AudioControl* control) {
  static const audiofile::FileModule module{Init, Config, Play, Finish};
  return audiofile::Dispatch(module, control);
}
