// CAudioManager: WAV files (reading into PcmBuffer records, writing headers and blocks) and PCM
// mixing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/PcmMix.h"
#include "ReUse/FileManager.h"
#include "platform/base/LittleEndian.h"

namespace {

// Loads WAV files into PcmBuffer records, writes, cuts and rescales them, and mixes PCM in memory.
// The functions that need samples from a file read it whole through LoadLayout, which has ParseWav
// fill a WavLayout; they then work from its start and size and free the buffer themselves. New
// files get their header from BuildWavHeader. Recorded blocks and AppendWavData both end in
// AppendWavBytes, which writes the header once and corrects its sizes after each block. The mixing
// functions touch no file and leave their results to the caller.
constexpr uint32_t kWavHeaderBytes = 44;

// What the loaders take from the start of a WAV file: the "fmt " chunk at offset 12 read at fixed
// offsets, and the chunk after it at offset 36 (or 38 behind an 18-byte "fmt " chunk).
struct WavLayout {
  int channels = 0;
  int bits = 0;
  int rate = 0;
  char chunk[4] = {};
  // This and isList both stay false when another chunk follows the format. The format fields are
  // valid then, but start and size remain 0.
  bool isData = false;
  bool isList = false;    // an 18-byte "fmt " followed by a 26-byte "LIST" in front of "data"
  uint32_t declared = 0;  // data size as the file states it
  uint32_t start = 0;     // offset of the first sample
  uint32_t size = 0;      // data bytes present in the buffer (declared, cut at its end)
  // 24-bit stereo gives 3 * 2 = 6. The checks in ParseWav keep this between 1 and 64, so it can be
  // used as a divisor once parsing succeeded.
  int FrameBytes() const { return bits / 8 * channels; }
};

bool Is(const BYTE* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Checks a WAV file held (in part, bufferBytes) in buf: RIFF and WAVE ids, a RIFF size of at most
// the file's length - 8, a "fmt " chunk at 12 with 1 to 16 channels of 8, 16, 24 or 32 bits.
bool ParseWav(const BYTE* buf, uint32_t bufferBytes, uint32_t fileBytes, WavLayout* w) {
  // The 44 bytes cover every fixed offset read up to the chunk at 36; the test on fileBytes keeps
  // the subtraction below from wrapping.
  if (bufferBytes < kWavHeaderBytes || fileBytes < 8) return false;
  if (!Is(buf, "RIFF") || !Is(buf + 8, "WAVE")) return false;
  // Read as unsigned so that a size of 2 GB or more does not turn negative and pass. A smaller
  // size is accepted, so extra bytes may follow the RIFF data.
  if (static_cast<uint32_t>(ReadLE32(buf + 4)) > fileBytes - 8) return false;
  if (!Is(buf + 12, "fmt ")) return false;
  w->bits = ReadLE16(buf + 34);
  w->rate = ReadLE32(buf + 24);
  w->channels = ReadLE16(buf + 22);
  if (w->channels < 1 || w->channels > 16) return false;
  if (w->bits != 8 && w->bits != 16 && w->bits != 24 && w->bits != 32) return false;
  // The format body starts at 20, so the next chunk is at 36 after 16 bytes and at 38 after 18.
  // Anything not starting with 'd' at 36 is taken to be the longer form.
  const uint32_t at = buf[36] == 'd' ? 36 : 38;
  if (bufferBytes < at + 8) return false;
  std::memcpy(w->chunk, buf + at, 4);
  if (Is(buf + at, "data")) {
    w->isData = true;
    w->declared = static_cast<uint32_t>(ReadLE32(buf + at + 4));
    w->start = at + 8;
  } else if (at == 38 && Is(buf + at, "LIST")) {
    // The LIST chunk runs from 38 over 8 + 26 bytes to 72, which puts the data size at 76 and the
    // first sample at 80.
    if (bufferBytes < 80) return false;
    w->isList = true;
    w->declared = static_cast<uint32_t>(ReadLE32(buf + 76));
    w->start = 80;
  } else {
    // Still a success: the format is known, but the callers find no samples to use.
    return true;
  }
  // A file shorter than it says is read up to its end, in whole frames.
  const uint32_t present = bufferBytes - std::min(bufferBytes, w->start);
  w->size = w->declared;
  // For 16-bit stereo with 1005 bytes present and 4000 declared, the size becomes 1005 / 4 * 4 =
  // 1004. A declared size that fits is kept as it is.
  if (w->size > present)
    w->size = present / static_cast<uint32_t>(w->FrameBytes()) * static_cast<uint32_t>(w->FrameBytes());
  return true;
}

// Fills all 44 bytes of h. For 1000 data bytes of 16-bit stereo at 44100 Hz the RIFF size is 1036,
// the byte rate 176400 and the frame size 4.
void BuildWavHeader(BYTE* h, int channels, int rate, int bits, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 bytes of id and size, hence 44 - 8 = 36 on top of the data.
  WriteLE32(h + 4, static_cast<int32_t>(36 + dataBytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  WriteLE32(h + 16, 16);
  WriteLE16(h + 20, 1);
  WriteLE16(h + 22, static_cast<uint16_t>(channels));
  WriteLE32(h + 24, rate);
  WriteLE32(h + 28, rate * channels * (bits / 8));
  WriteLE16(h + 32, static_cast<uint16_t>((bits / 8) * channels));
  WriteLE16(h + 34, static_cast<uint16_t>(bits));
  std::memcpy(h + 36, "data", 4);
  WriteLE32(h + 40, static_cast<int32_t>(dataBytes));
}

// Writes a whole new WAV file (header and samples) at path.
bool WriteWavFile(const char* path, int channels, int rate, int bits, uint32_t headerDataBytes, const BYTE* samples,
                  uint32_t sampleBytes) {
  // Removed first so that no tail of a longer old file is left behind the new samples.
  std::remove(path);
  BYTE header[kWavHeaderBytes];
  // The size in the header is the caller's figure and is not derived from sampleBytes.
  BuildWavHeader(header, channels, rate, bits, headerDataBytes);
  int offset = 0;
  DWORD headerWritten = 0, samplesWritten = 0;
  HANDLE f = CFileManager::WriteFileChunk(nullptr, path, header, &offset, kWavHeaderBytes, &headerWritten);
  if (!f) return false;
  if (sampleBytes)
    CFileManager::WriteFileChunk(f, path, samples, &offset, static_cast<int>(sampleBytes), &samplesWritten);
  CFileManager::CloseFileHandle(f);
  // A short write answers false, but the partial file stays on disk.
  return headerWritten == kWavHeaderBytes && samplesWritten == sampleBytes;
}

// Sets the format alone. When a file has no usable samples frameCount keeps its old value, so
// callers that rely on it should pass a zeroed record.
void SetFormat(PcmBuffer* record, const WavLayout& w) {
  record->bitsPerSample = w.bits;
  record->sampleRate = w.rate;
  record->channels = w.channels;
}

// Reads a file whole and checks its WAV layout; the buffer is the caller's (delete[]).
bool LoadLayout(const char* path, char** buf, uint32_t* size, WavLayout* w) {
  *buf = nullptr;
  *size = CAudioManager::ReadWholeFile(path, buf);
  if (*size == 0) return false;
  if (!ParseWav(reinterpret_cast<BYTE*>(*buf), *size, *size, w)) {
    // Freed here so that callers can simply return on failure; they own the buffer only after
    // true.
    delete[](*buf);
    *buf = nullptr;
    return false;
  }
  return true;
}

}  // namespace

uint32_t CAudioManager::ReadWholeFile(const char* path, char** out) {
  if (!out) return 0;
  *out = nullptr;
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 0;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // An empty file gives 0 just like a failure. The upper bound keeps size + 100 within 31 bits.
  if (size <= 0 || size > 0x7FFFFFFFL - 100) {
    std::fclose(f);
    return 0;
  }
  // Without exceptions, so a file too large for memory ends in 0. The 100 extra bytes are not
  // initialised.
  char* buf = new (std::nothrow) char[static_cast<size_t>(size) + 100];
  if (!buf) {
    std::fclose(f);
    return 0;
  }
  std::fseek(f, 0, SEEK_SET);
  long done = 0;
  while (done < size) {
    const size_t step = static_cast<size_t>(std::min<long>(size - done, 3048576));
    const size_t got = std::fread(buf + done, 1, step, f);
    if (got == 0) break;
    done += static_cast<long>(got);
  }
  std::fclose(f);
  if (done != size) {  // the file changed under us
    delete[] buf;
    return 0;
  }
  *out = buf;
  return static_cast<uint32_t>(size);
}

int CAudioManager::LoadWavFile(const char* path, PcmBuffer* record) {
  char* buf;
  uint32_t size;
  WavLayout w;
  if (!record || !LoadLayout(path, &buf, &size, &w)) return 0;
  SetFormat(record, w);
  // Any array already in the record is overwritten, not freed, so the record must not own planes.
  // Without samples the entries stay null and the answer is still 1.
  record->channelData = new BYTE*[static_cast<size_t>(w.channels)]();
  if (w.isData || w.isList) {
    record->frameCount = w.size / static_cast<uint32_t>(w.FrameBytes());
    record->dataBytes = w.size;
    SplitChannels(record, buf + w.start);
  }
  delete[] buf;
  return 1;
}

int CAudioManager::LoadWavFileInterleaved(const char* path, PcmBuffer* record) {
  char* buf;
  uint32_t size;
  WavLayout w;
  if (!record || !LoadLayout(path, &buf, &size, &w)) return 0;
  SetFormat(record, w);
  if (w.isData) {
    record->frameCount = w.size / static_cast<uint32_t>(w.FrameBytes());
    record->dataBytes = w.size;
    // One entry whatever the channel count, so a record with more channels must not go to
    // SplitChannels or AppendWavData, which index the array by channel.
    record->channelData = new BYTE*[1];
    record->channelData[0] = new BYTE[w.size ? w.size : 1];
    std::memcpy(record->channelData[0], buf + w.start, w.size);
  } else {
    record->channelData = new BYTE*[static_cast<size_t>(w.channels)]();
  }
  delete[] buf;
  return 1;
}

void CAudioManager::SplitChannels(PcmBuffer* record, const char* interleaved) {
  if (!record || record->channels < 1 || record->bitsPerSample < 8) return;
  const size_t b = static_cast<size_t>(record->bitsPerSample / 8);
  const size_t channels = static_cast<size_t>(record->channels);
  const size_t frames = record->frameCount;
  if (!record->channelData) record->channelData = new BYTE*[channels]();
  for (size_t c = 0; c < channels; ++c) {
    // Planes already present are replaced, so each entry must be null or come from new[], and the
    // array must have one entry per channel.
    delete[] record->channelData[c];
    // Zeroed, so a call without source samples leaves silent planes.
    record->channelData[c] = new BYTE[b * frames * 2 + 1]();
  }
  if (!interleaved) return;
  const BYTE* src = reinterpret_cast<const BYTE*>(interleaved);
  for (size_t j = 0; j < frames; ++j) {
    const BYTE* frame = src + b * channels * j;
    // Byte i of a frame goes to plane i / b at offset i % b within the sample. In 16-bit stereo,
    // byte 3 of frame 3 lands in plane 1 at 2 * 3 + 1 = 7.
    for (size_t i = 0; i < b * channels; ++i) record->channelData[i / b][b * j + i % b] = frame[i];
  }
}

void CAudioManager::WriteWavHeader(const char* path, const PcmBuffer* record) {
  if (!path || !record) return;
  BYTE header[kWavHeaderBytes];
  const uint32_t dataBytes = static_cast<uint32_t>(record->bitsPerSample / 8 * record->channels) * record->frameCount;
  BuildWavHeader(header, record->channels, record->sampleRate, record->bitsPerSample, dataBytes);
  int offset = 0;
  HANDLE f = CFileManager::WriteFileChunk(nullptr, path, header, &offset, kWavHeaderBytes, nullptr);
  if (f) CFileManager::CloseFileHandle(f);
}

int CAudioManager::AppendWavData(HANDLE* file, const char* path, const PcmBuffer* record) {
  if (!file || !path || !record || record->channels < 1 || record->bitsPerSample < 8) return 1;
  const uint32_t b = static_cast<uint32_t>(record->bitsPerSample / 8);
  const uint32_t channels = static_cast<uint32_t>(record->channels);
  const uint32_t blockBytes = b * channels * record->frameCount;
  // The zero fill turns a missing plane into silence, and the extra bytes keep the block non-empty
  // for a record of no frames.
  std::vector<BYTE> block(static_cast<size_t>(blockBytes) + 100);
  if (record->channelData) {
    // In 16-bit stereo, frame 3 of channel 1 is written at 3 * 2 * 2 + 1 * 2 = 14.
    for (uint32_t k = 0; k < record->frameCount; ++k)
      for (uint32_t c = 0; c < channels; ++c)
        if (const BYTE* plane = record->channelData[c])
          std::memcpy(&block[k * b * channels + c * b], plane + static_cast<size_t>(k) * b, b);
  }
  AppendWavBytes(file, path, record->channels, record->sampleRate, record->bitsPerSample, block.data(), blockBytes);
  return 1;
}

void CAudioManager::AppendWavBytes(HANDLE* file, const char* path, int channels, int rate, int bits, const BYTE* data,
                                   uint32_t bytes) {
  int offset = -1;
  // A missing or empty file gets its header first and continues from offset 0; an existing one is
  // passed on with -1.
  if (CFileManager::GetFileLength(path) == 0) {
    m_recordedBytes = 0;
    offset = 0;
    BYTE header[kWavHeaderBytes];
    BuildWavHeader(header, channels, rate, bits, bytes);
    *file = CFileManager::WriteFileChunk(*file, path, header, &offset, kWavHeaderBytes, &m_recordedBytes);
  }
  // Written in steps, for example 40000 bytes as 16384, 16384 and 7232. A null handle ends the
  // loop and leaves *file as it was, so it can still be closed below.
  for (uint32_t done = 0; done < bytes;) {
    const uint32_t step = std::min<uint32_t>(bytes - done, 16384);
    HANDLE next = CFileManager::WriteFileChunk(*file, path, data + done, &offset, static_cast<int>(step), nullptr);
    if (!next) break;
    *file = next;
    done += step;
  }
  // Closed after each block because the file is next reopened by its path to check and correct the
  // header. The caller always gets null back.
  if (*file) CFileManager::CloseFileHandle(*file);
  *file = nullptr;
  // Later blocks grow the sizes of the header written with the first one, so the file describes
  // all of its samples.
  const uint32_t length = CFileManager::GetFileLength(path);
  BYTE head[kWavHeaderBytes];
  FILE* f = std::fopen(path, "rb");
  const bool canonical =
      f && std::fread(head, 1, kWavHeaderBytes, f) == kWavHeaderBytes && Is(head, "RIFF") && Is(head + 36, "data");
  if (f) std::fclose(f);
  // Only files with "data" at 36, the layout BuildWavHeader produces, are corrected. After two
  // blocks of 16384 bytes the length is 32812, so offset 4 gets 32804 and offset 40 gets 32768.
  if (canonical) {
    BYTE size[4];
    WriteLE32(size, static_cast<int32_t>(length - 8));
    CFileManager::WriteFileAt(path, size, 4, 4, nullptr);
    WriteLE32(size, static_cast<int32_t>(length - kWavHeaderBytes));
    CFileManager::WriteFileAt(path, size, 40, 4, nullptr);
  }
}

int CAudioManager::PlayWavFile(const char* path) {
  PcmBuffer record;
  // LoadWavFile leaves the frame count alone when the file has no usable samples, so it has to
  // start at zero.
  std::memset(&record, 0, sizeof(record));
  if (LoadWavFile(path, &record)) {
    if (Open(&record)) {
      // The queue's copy shares the plane array made here, which the player keeps until it closes.
      m_planeArrays.push_back(record.channelData);
      QueuePcmBuffer(&record);
      // Only the planes are freed here; the array is already listed in m_planeArrays and must not
      // be deleted twice.
      if (m_slot < 0) FreePcmBuffer(&record, FALSE);  // not queued: no slot was free
    } else {
      // Neither the queue nor m_planeArrays knows this record yet, so both planes and array are
      // released here.
      FreePcmBuffer(&record, FALSE);
      delete[] record.channelData;
    }
  }
  return 1;
}

int CAudioManager::MixPcmBuffers(int count, const BYTE* const* buffers, const int* lengths, const int*, int bits,
                                 int* outLength, BYTE** out) {
  // The answer is 1 in every case, so callers must look at *out, which is null when there was
  // nothing to mix.
  if (!outLength || !out) return 1;
  *out = nullptr;
  *outLength = 0;
  if (count < 1 || !buffers || !lengths) return 1;
  int longest = 0;
  // Negative lengths count as 0 here and below.
  for (int j = 0; j < count; ++j) longest = std::max(longest, std::max(lengths[j], 0));
  *out = new BYTE[longest > 0 ? longest : 1]();
  *outLength = longest;
  const int width = bits / 8;
  if (!buffers[0]) return 1;
  std::memcpy(*out, buffers[0], static_cast<size_t>(std::max(lengths[0], 0)));
  if (width != 1 && width != 2) return 1;  // other widths are not mixed
  // Where earlier buffers held samples the rule mixes; past them a longer buffer's samples are
  // taken as they are, so nothing of the longer buffers is lost.
  size_t covered = static_cast<size_t>(std::max(lengths[0], 0)) / static_cast<size_t>(width);
  for (int j = 1; j < count; ++j) {
    if (!buffers[j]) continue;
    const size_t samples = static_cast<size_t>(std::max(lengths[j], 0)) / static_cast<size_t>(width);
    // With 16-bit buffers of 8 and 12 bytes, covered is 4 and samples is 6: four samples are
    // mixed, two are copied, and covered grows to 6 for the next buffer.
    const size_t mixed = std::min(samples, covered);
    if (width == 1) {
      for (size_t k = 0; k < mixed; ++k) (*out)[k] = MixSample8((*out)[k], buffers[j][k]);
      std::memcpy(*out + mixed, buffers[j] + mixed, samples - mixed);
    } else {
      for (size_t k = 0; k < mixed; ++k) {
        int16_t a, bsample;
        // Copied through memcpy because the byte buffers need not be aligned for 16-bit access.
        std::memcpy(&a, *out + 2 * k, 2);
        std::memcpy(&bsample, buffers[j] + 2 * k, 2);
        a = MixSample16(a, bsample);
        std::memcpy(*out + 2 * k, &a, 2);
      }
      if (samples > mixed) std::memcpy(*out + 2 * mixed, buffers[j] + 2 * mixed, 2 * (samples - mixed));
    }
    covered = std::max(covered, samples);
  }
  return 1;
}

int CAudioManager::MixPcmPlanes(int count, const BYTE* const* const* planeSets, const int* lengths,
                                const int* planeCounts, int bits, int* outLength, BYTE*** outPlanes) {
  if (!outLength || !outPlanes) return 1;
  *outPlanes = nullptr;
  *outLength = 0;
  if (count < 1 || !planeSets || !lengths || !planeCounts) return 1;
  int planes = planeCounts[0];
  // The smallest plane count decides, so no set is read past its planes: mono mixed with stereo
  // gives one plane.
  for (int j = 1; j < count; ++j) planes = std::min(planes, planeCounts[j]);
  if (planes < 1) return 1;
  *outPlanes = new BYTE*[static_cast<size_t>(planes)]();
  std::vector<const BYTE*> channel(static_cast<size_t>(count));
  for (int c = 0; c < planes; ++c) {
    for (int j = 0; j < count; ++j) channel[static_cast<size_t>(j)] = planeSets[j] ? planeSets[j][c] : nullptr;
    // The lengths are bytes per plane and the same for each channel, so every pass stores the same
    // outLength. The caller owns the planes and their array, all from new[].
    MixPcmBuffers(count, channel.data(), lengths, nullptr, bits, outLength, &(*outPlanes)[c]);
  }
  return 1;
}

int CAudioManager::SaveWavSegment(const char* inPath, const char* outPath, float startSec, float endSec) {
  // Times are cut to whole milliseconds, so 1.2345 s becomes 1234. The 64-bit type matters further
  // down, where 60000 ms * 44100 already exceeds 31 bits.
  int64_t startMs = static_cast<int64_t>(startSec * 1000);
  int64_t endMs = static_cast<int64_t>(endSec * 1000);
  char* buf;
  uint32_t size;
  WavLayout w;
  if (!outPath || !LoadLayout(inPath, &buf, &size, &w)) return 0;
  int result = 0;
  if ((w.isData || w.isList) && w.rate > 0) {
    const int64_t frameBytes = w.FrameBytes();
    const int64_t frames = w.size / frameBytes;
    const int64_t durationMs = frames * 1000 / w.rate;
    if (startMs < 0) startMs = 0;
    if (endMs > durationMs) endMs = durationMs;
    // An empty or reversed range, or a start past the end, writes no file and answers 0.
    if (startMs < durationMs && endMs > startMs) {
      // The division comes before the multiplication by frameBytes so that the cut falls on a
      // frame: 1500 ms at 44100 Hz 16-bit stereo is frame 66150, byte 264600.
      const int64_t from = std::min<int64_t>(startMs * w.rate / 1000 * frameBytes, w.size);
      const int64_t to = std::min<int64_t>(endMs * w.rate / 1000 * frameBytes, w.size);
      const uint32_t headerBytes = static_cast<uint32_t>((endMs - startMs) * w.rate / 1000 * frameBytes);
      result = WriteWavFile(outPath, w.channels, w.rate, w.bits, headerBytes,
                            reinterpret_cast<BYTE*>(buf) + w.start + from, static_cast<uint32_t>(to - from))
                   ? 1
                   : 0;
    }
  }
  delete[] buf;
  return result;
}

int CAudioManager::ReadWavInfo(const char* path, PcmBuffer* record) {
  const uint32_t length = CFileManager::GetFileLength(path);
  // Failure is -1 and success 0 here, unlike the loaders with their 0 and 1.
  if (length == 0 || !record) return -1;
  BYTE head[80] = {};  // the first 48 bytes are read; the rest stays zero
  FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  // 48 bytes are enough for a chunk id and size at 38, which end at 46.
  const size_t got = std::fread(head, 1, 48, f);
  std::fclose(f);
  WavLayout w;
  if (!ParseWav(head, static_cast<uint32_t>(got), length, &w)) return -1;
  SetFormat(record, w);
  // Uses the declared size, because size is cut to the few bytes that were read. It is not checked
  // against the file's length.
  if (w.isData) record->frameCount = w.declared / static_cast<uint32_t>(w.FrameBytes());
  return 0;
}

int CAudioManager::ExtractPcmData(const char* inPath, const char* outPath, PcmBuffer* record) {
  char* buf;
  uint32_t size;
  WavLayout w;
  if (!record || !outPath || !LoadLayout(inPath, &buf, &size, &w)) return 0;
  SetFormat(record, w);
  if (w.isData) {
    record->frameCount = w.size / static_cast<uint32_t>(w.FrameBytes());
    std::remove(outPath);
    // The output is bare samples without a header, so the format is passed on only through the
    // record.
    CFileManager::WriteFileAt(outPath, buf + w.start, 0, static_cast<int>(w.size), nullptr);
  }
  delete[] buf;
  return 1;
}

int CAudioManager::ScaleWavVolume(const char* inPath, const char* outPath, float gain) {
  char* buf;
  uint32_t size;
  WavLayout w;
  if (!outPath || !LoadLayout(inPath, &buf, &size, &w)) return 0;
  // Samples are scaled as samples (8-bit around 128, wider ones signed) and held at full scale.
  BYTE* data = reinterpret_cast<BYTE*>(buf) + w.start;
  const uint32_t width = static_cast<uint32_t>(w.bits / 8);
  // A file without usable samples has size 0, so the loop is skipped and a file with just a header
  // is written.
  for (uint32_t i = 0; i + width <= w.size; i += width) {
    BYTE* p = data + i;
    if (width == 1) {
      // A byte of 200 with gain 1.5 becomes 72 * 1.5 + 128 = 236; with gain 2 the 144 is held at
      // 127, giving 255.
      const float v = (static_cast<float>(p[0]) - 128.0f) * gain;
      p[0] = static_cast<BYTE>(std::clamp(static_cast<int>(v), -128, 127) + 128);
    } else {
      int64_t s = 0;
      for (uint32_t k = 0; k < width; ++k) s |= static_cast<int64_t>(p[k]) << (8 * k);
      const int64_t top = (int64_t{1} << (8 * width - 1));
      // Restores the sign of the assembled value. For 16 bits, 0xC000 reads as 49152 and becomes
      // -16384; gain 0.5 makes it -8192, stored as 0xE000 with the low byte first.
      if (s >= top) s -= 2 * top;
      // Computed in double, which holds every 32-bit sample exactly where float would lose low
      // bits.
      const int64_t v = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(s) * gain), -top, top - 1);
      for (uint32_t k = 0; k < width; ++k) p[k] = static_cast<BYTE>(v >> (8 * k));
    }
  }
  const uint32_t frames = w.size / static_cast<uint32_t>(w.FrameBytes());
  const int result =
      WriteWavFile(outPath, w.channels, w.rate, w.bits, frames * static_cast<uint32_t>(w.FrameBytes()), data, w.size)
          ? 1
          : 0;
  delete[] buf;
  return result;
}
