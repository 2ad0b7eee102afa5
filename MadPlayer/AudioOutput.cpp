/*
 * Holds what the output modules share: the choice of a module from a destination text, the set-up
 * of command records, the null module and the audiofile helpers. A file module's entry function
 * passes its four steps to Dispatch, which clears g_audioError and runs the one the command names.
 * Play steps may send samples through PackAndWrite, and Finish steps may use FinishSteps to
 * complete headers and close. Helpers report failure through g_audioError, so a later failure can
 * replace an earlier text unless it is saved, as FinishSteps does.
 */
#include "MadPlayer/AudioOutput.h"

#include "MadPlayer/AudioFile.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>

const char* g_audioError = nullptr;

void AudioControlInit(AudioControl* control, AudioCommand command) {
  // Clears the whole union first, so bytes outside the chosen command's fields are zero as well.
  std::memset(control, 0, sizeof(*control));
  control->command = command;
  switch (command) {
    case AudioCommandInit: control->init.path = nullptr; break;
    case AudioCommandConfig:
      control->config.channels = 0;
      control->config.speed = 0;
      control->config.precision = 0;
      break;
    case AudioCommandPlay:
      control->play.nsamples = 0;
      control->play.samples[0] = nullptr;
      control->play.samples[1] = nullptr;
      control->play.mode = Dither;
      control->play.stats = nullptr;
      break;
    case AudioCommandStop: control->stop.flush = 0; break;
    case AudioCommandFinish: break;
  }
}

namespace {

struct NamedModule {
  const char* name;
  AudioModuleFn module;
};

// Type names before ':' and file extensions, in the order they are tried.
const NamedModule kTypeNames[] = {
    {"cdda", audio_cdda}, {"aiff", audio_aiff}, {"wave", audio_wave}, {"wav", audio_wave},
    {"snd", audio_snd},   {"au", audio_snd},    {"raw", audio_raw},   {"pcm", audio_raw},
    {"hex", audio_hex},   {"null", audio_null}, {"nul", audio_null},
};
const NamedModule kExtensions[] = {
    {"cdr", audio_cdda}, {"cda", audio_cdda}, {"cdda", audio_cdda}, {"aif", audio_aiff}, {"aiff", audio_aiff},
    {"wav", audio_wave}, {"snd", audio_snd},  {"au", audio_snd},    {"raw", audio_raw},  {"pcm", audio_raw},
    {"out", audio_raw},  {"bin", audio_raw},  {"hex", audio_hex},   {"txt", audio_hex},
};

}  // namespace

AudioModuleFn SelectAudioOutput(const char** path) {
  if (path == nullptr || *path == nullptr) return audio_win32;
  const char* text = *path;

  // A colon settles the matter: an unknown type returns null without a look at the extension, and
  // *path is then left as it was.
  if (const char* colon = std::strchr(text, ':')) {
    const size_t length = static_cast<size_t>(colon - text);
    for (const NamedModule& type : kTypeNames) {
      // The length test demands the whole name; comparing `length` characters alone would let "w:"
      // match "wave".
      if (std::strlen(type.name) == length && strncasecmp(text, type.name, length) == 0) {
        *path = colon + 1;
        return type.module;
      }
    }
    return nullptr;
  }

  // Must come before the "/dev/" test, which would send this path to the sound device.
  if (std::strcmp(text, "/dev/null") == 0) return audio_null;
  if (std::strncmp(text, "/dev/", 5) == 0) return audio_win32;

  const char* dot = std::strrchr(text, '.');
  if (dot == nullptr) return nullptr;
  for (const NamedModule& extension : kExtensions) {
    if (strcasecmp(dot + 1, extension.name) == 0) return extension.module;
  }
  return nullptr;
}

// Statistics only: the samples are looked at, never changed, and nothing is counted as clipped.
int audio_null(AudioControl* control) {
  g_audioError = nullptr;
  if (control->command != AudioCommandPlay || control->play.stats == nullptr) return 0;
  AudioStats* stats = control->play.stats;
  for (int channel = 0; channel < 2; ++channel) {
    const mad_fixed_t* samples = control->play.samples[channel];
    if (samples == nullptr) continue;
    for (uint32_t i = 0; i < control->play.nsamples; ++i) {
      const mad_fixed_t sample = samples[i];
      // peakSample is a magnitude, so negative samples are compared by their negated value in the
      // other branch. The excess over full scale is examined only when a sample sets a new peak.
      if (sample >= stats->peakSample) {
        stats->peakSample = sample;
        if (sample > kPcmFullScaleMax && sample - kPcmFullScaleMax > stats->peakClipping)
          stats->peakClipping = sample - kPcmFullScaleMax;
      } else if (int64_t{sample} < -int64_t{stats->peakSample}) {
        // Negation is done in 64 bits because the lowest 32-bit value has no positive counterpart;
        // 2147483648 is stored as INT32_MAX.
        stats->peakSample = static_cast<mad_fixed_t>(-int64_t{sample} > INT32_MAX ? INT32_MAX : -int64_t{sample});
        if (sample < kPcmFullScaleMin && int64_t{kPcmFullScaleMin} - sample > stats->peakClipping)
          stats->peakClipping = static_cast<mad_fixed_t>(int64_t{kPcmFullScaleMin} - sample);
      }
    }
  }
  return 0;
}

namespace audiofile {

FILE* Open(const char* path, bool text) {
  if (path == nullptr || std::strcmp(path, "-") == 0) return stdout;
  FILE* stream = std::fopen(path, text ? "w" : "wb");
  if (stream == nullptr) g_audioError = ":";
  return stream;
}

int OpenWithHeader(const char* path, FILE*& stream, long& start, const unsigned char* header, size_t length) {
  stream = Open(path, false);
  if (stream == nullptr) return -1;
  // Read before the header is written. It need not be 0, since standard output may already be
  // redirected into the middle of a file.
  start = Position(stream);
  return Write(stream, header, length) ? 0 : -1;
}

int Dispatch(const FileModule& module, AudioControl* control) {
  g_audioError = nullptr;
  switch (control->command) {
    case AudioCommandInit: return module.init(control->init.path);
    case AudioCommandConfig: return module.config(control);
    case AudioCommandPlay: return module.play(control);
    case AudioCommandFinish: return module.finish();
    default: return 0;
  }
}

int Close(FILE*& stream) {
  FILE* closing = stream;
  // Cleared before fclose because the pointer is invalid afterwards, even when closing fails.
  stream = nullptr;
  if (closing == nullptr || closing == stdout) {
    if (closing == stdout) std::fflush(stdout);
    return 0;
  }
  if (std::fclose(closing) != 0) {
    g_audioError = ":fclose";
    return -1;
  }
  return 0;
}

bool Write(FILE* stream, const void* bytes, size_t length) {
  // An empty write succeeds even on a null stream.
  if (length == 0) return true;
  if (stream == nullptr || std::fwrite(bytes, 1, length, stream) != length) {
    g_audioError = ":fwrite";
    return false;
  }
  return true;
}

long Position(FILE* stream) { return stream == nullptr ? -1 : std::ftell(stream); }

bool Patch(FILE* stream, long offset, const unsigned char bytes[4]) {
  if (std::fseek(stream, offset, SEEK_SET) != 0) {
    g_audioError = ":fseek";
    return false;
  }
  const bool written = std::fwrite(bytes, 1, 4, stream) == 4;
  if (!written) g_audioError = ":fwrite";
  // Returns to the end even after a failed write, so that later output does not land inside the
  // header. A write error keeps its text if this seek fails too.
  if (std::fseek(stream, 0, SEEK_END) != 0) {
    if (written) g_audioError = ":fseek";
    return false;
  }
  return written;
}

void FinishSteps::Failed(bool counts) {
  // Expects the failing step to have set g_audioError already.
  if (firstError_ == nullptr) firstError_ = g_audioError;
  if (counts) result_ = -1;
}

void FinishSteps::ConfigureDefault(int (*config)(AudioControl*)) {
  AudioControl control;
  AudioControlInit(&control, AudioCommandConfig);
  control.config.channels = 2;
  control.config.speed = 44100;
  control.config.precision = 16;
  if (config(&control) != 0) Failed(true);
}

bool FinishSteps::PadToEven(FILE* stream, uint32_t length) {
  if ((length & 1) == 0) return false;
  if (std::fputc(0, stream) == EOF) {
    g_audioError = ":fputc";
    Failed(true);
    return false;
  }
  return true;
}

void FinishSteps::WriteSize(FILE* stream, long position, long delta, uint32_t value, bool bigEndian, bool counts) {
  // On a pipe the placeholder written at the start stays in the header.
  if (position < 0) return;
  unsigned char bytes[4];
  if (bigEndian) {
    PutBE32(bytes, value);
  } else {
    PutLE32(bytes, value);
  }
  if (!Patch(stream, position + delta, bytes)) Failed(counts);
}

int FinishSteps::Close(FILE*& stream) {
  if (audiofile::Close(stream) != 0) Failed(true);
  // Also sets the text to null when no step failed.
  g_audioError = firstError_;
  return result_;
}

PcmPackFn LittleEndianPacker(uint32_t precision) {
  // Precisions between byte sizes take the next larger container: 12 bits go to the 16-bit packer.
  if (precision <= 8) return PackPcmU8;
  if (precision <= 16) return PackPcmS16LE;
  if (precision <= 24) return PackPcmS24LE;
  return PackPcmS32LE;
}

PcmPackFn BigEndianPacker(uint32_t precision) {
  // Signed 8-bit samples, as AIFF wants; the little-endian choice is unsigned, as WAVE wants.
  if (precision <= 8) return PackPcmS8;
  if (precision <= 16) return PackPcmS16BE;
  if (precision <= 24) return PackPcmS24BE;
  return PackPcmS32BE;
}

long PackAndWrite(FILE* stream, PcmPackFn pack, const AudioControl* control) {
  // Room for the worst case: two channels of 4 bytes each.
  unsigned char buffer[kAudioMaxBlock * 2 * 4];
  const mad_fixed_t* left = control->play.samples[0];
  const mad_fixed_t* right = control->play.samples[1];
  if (left == nullptr) return 0;
  long total = 0;
  for (uint32_t done = 0; done < control->play.nsamples;) {
    // A block of 10000 samples goes out as 6912 and then 3088.
    const uint32_t count = std::min(kAudioMaxBlock, control->play.nsamples - done);
    // A null right channel must stay null; adding `done` to it would make mono look like stereo
    // from the second piece on.
    const uint32_t bytes = pack(buffer, count, left + done, right != nullptr ? right + done : nullptr,
                                control->play.mode, control->play.stats);
    if (!Write(stream, buffer, bytes)) return -1;
    total += bytes;
    done += count;
  }
  return total;
}

}  // namespace audiofile
