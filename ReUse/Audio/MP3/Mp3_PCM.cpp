/*
 * Turns MP3 data in memory into PCM by way of uniquely named files in a temporary folder.
 * DecodeMp3Buffer reads its file back block by block through CAudioFileDecoder, while
 * DecodeMp3WithHelper has an external program write a WAV file and loads that through
 * CAudioManager. Both clear their outputs first and hand over a buffer that the caller frees with
 * delete[]; they share no state.
 */
#include "ReUse/Audio/MP3/Mp3_PCM.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ReUse/Audio/AudioFiles.h"
#include "ReUse/Audio/AudioManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/ProcessManager.h"
#include "platform/base/Time.h"
#include "platform/mm/AudioFileDecoder.h"

int CMp3_PCM::DecodeMp3Buffer(const BYTE* mp3, int length, const char* tempFolder, int sampleRate, int channels, int,
                              int, int, BYTE** pcm, int* pcmBytes, uint32_t* durationMs) {
  if (pcm) *pcm = nullptr;
  if (pcmBytes) *pcmBytes = 0;
  if (durationMs) *durationMs = 0;
  char path[MAX_PATH];
  // Named from the tick count, and never over another caller's file.
  if (!mp3 || length <= 0 || !tempFolder ||
      !audio_files::CreateUniqueFile(tempFolder, GetTickCount(), "", path, sizeof(path)))
    return -1;
  CFileManager::WriteFileAt(path, mp3, 0, length, nullptr);

  CAudioFileDecoder decoder;
  if (!decoder.Open(path, sampleRate, channels)) return -1;
  const size_t channelCount = static_cast<size_t>(decoder.Channels());
  std::vector<int16_t> samples;
  // Read counts in frames, one sample for each channel, so the block needs 8192 times the channel
  // count.
  std::vector<int16_t> block(8192 * channelCount);
  for (;;) {
    const int frames = decoder.Read(block.data(), 8192);
    if (frames <= 0) break;
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * channelCount));
  }
  const size_t bytes = samples.size() * sizeof(int16_t);
  if (pcm) {
    *pcm = new BYTE[bytes ? bytes : 1];
    if (bytes) std::memcpy(*pcm, samples.data(), bytes);
  }
  if (pcmBytes) *pcmBytes = static_cast<int>(bytes);
  // Multiplying before dividing by the rate keeps the milliseconds: 66150 stereo samples at 44100
  // Hz are 33075 frames, which gives 750.
  if (durationMs)
    *durationMs =
        static_cast<uint32_t>(samples.size() / channelCount * 1000 / static_cast<size_t>(decoder.SampleRate()));
  decoder.Close();
  std::remove(path);
  return 0;
}

// Returns 0 on every path, so the caller learns of success from *pcm and *pcmBytes, which stay
// null and 0 otherwise.
int CMp3_PCM::DecodeMp3WithHelper(const BYTE* mp3, int length, const char* toolFolder, const char* tempFolder, int, int,
                                  int, BYTE** pcm, int* pcmBytes) {
  if (pcm) *pcm = nullptr;
  if (pcmBytes) *pcmBytes = 0;
  char mp3Path[MAX_PATH];
  char wavPath[MAX_PATH];
  if (!mp3 || length <= 0 || !toolFolder || !tempFolder ||
      !audio_files::CreateUniqueFile(tempFolder, GetTickCount(), ".mp3", mp3Path, sizeof(mp3Path)))
    return 0;
  if (!audio_files::CreateUniqueFile(tempFolder, GetTickCount(), ".wav", wavPath, sizeof(wavPath))) {
    std::remove(mp3Path);
    return 0;
  }
  const std::string report = std::string(wavPath) + ".dat";
  DWORD status = 1;
  const bool written = CFileManager::WriteFileAt(mp3Path, mp3, 0, length, nullptr) != 0;
  // Started from an argument vector: no file name can change the command.
  const bool ran = written && CProcessManager::RunAndWait(
                                  {std::string(toolFolder) + "/" + kMp3HelperName, "--decode", mp3Path, wavPath},
                                  report.c_str(), 20000, TRUE, &status);
  std::remove(mp3Path);
  // The WAV file must also have content, as a zero status alone doesn't prove there is sound to
  // load.
  if (ran && status == 0 && CFileManager::GetFileLength(wavPath) > 0) {
    CAudioManager loader;
    PcmBuffer record{};
    if (loader.LoadWavFileInterleaved(wavPath, &record) && record.channelData) {
      if (record.dataBytes > 0 && pcm) {
        *pcm = record.channelData[0];
        // The caller now owns the samples; with the slot null, the delete[] below frees nothing of
        // theirs.
        record.channelData[0] = nullptr;
        if (pcmBytes) *pcmBytes = static_cast<int>(record.dataBytes);
      }
      delete[] record.channelData[0];
      delete[] record.channelData;
    }
  }
  std::remove(report.c_str());
  std::remove(wavPath);
  return 0;
}
