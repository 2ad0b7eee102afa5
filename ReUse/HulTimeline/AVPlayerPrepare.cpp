// The engine's preparation step and its pushed audio: work that a play does not run. The
// preparation takes every entry of the play list in turn, lets the external tool extract the next
// frames of each video clip into a work folder of its own and names the sound file of each audio
// clip; the push variant writes the oldest mixed window to the audio output itself instead of
// waiting for the output to pull it, and the position step counts the sound of each playing audio
// clip frame by frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ReUse/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/PlaybackState.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/user/user.h"

namespace {

// The frames the external tool extracts per clip, and the frames of a recording decoded per clip.
constexpr int kToolFrames = 6;
constexpr int kRecordingFrames = 10;

// A new GUID text without its dashes.
std::string GuidWithoutDashes() {
  std::string guid = CGuid::NewGuidText();
  std::erase(guid, '-');
  return guid;
}

float FrameStepMs(const PlayRange& range) {
  const float rate = range.outputVideoInfo.frameRate;
  return 1000.0f / (rate >= 0.0001f ? rate : 15.0f);
}

}  // namespace

int CAVPlayer::PrepareAudio() {
  namespace fs = std::filesystem;
  std::error_code ec;
  workFolder = tempFolder + "/AVDC";
  fs::create_directories(static_cast<const char*>(workFolder), ec);
  const std::vector<PlayTrack*> entries = playTracks;
  for (PlayTrack* entry : entries) {
    if (!entry) continue;
    UINT (*proc)(LPVOID) = nullptr;
    if (entry->trackKind == kTrackVideo) {
      proc = &CAVPlayer::ExtractFramesThreadProc;
    } else if (entry->trackKind == kTrackAudio) {
      const std::string name = std::string(workFolder) + "/" + GuidWithoutDashes() + ".mp3";
      std::snprintf(entry->audioFile, sizeof entry->audioFile, "%s", name.c_str());
      proc = &CAVPlayer::PrepareAudioThreadProc;
    } else {
      continue;
    }
    // Each thread takes the entry it is started for from firstTrack: the next entry is set only
    // once it has.
    {
      std::unique_lock<std::mutex> lock(g_decoderSection);
      firstTrack = entry;
      ++prepareRunning_;
      prepareTaken_ = false;
    }
    StartThread(proc);
    std::unique_lock<std::mutex> lock(g_decoderSection);
    prepareChanged_.wait(lock, [this] { return prepareTaken_; });
  }
  // Every thread started here has ended before the step returns; messages sent to this thread
  // meanwhile are handled.
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(g_decoderSection);
      if (prepareChanged_.wait_for(lock, std::chrono::milliseconds(50), [this] { return prepareRunning_ == 0; })) break;
    }
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  std::lock_guard<std::mutex> lock(g_decoderSection);
  firstTrack = playTracks.empty() ? nullptr : playTracks.front();
  return 1;
}

PlayTrack* CAVPlayer::TakePreparedTrack() {
  std::lock_guard<std::mutex> lock(g_decoderSection);
  prepareTaken_ = true;
  prepareChanged_.notify_all();
  return firstTrack;
}

void CAVPlayer::EndPreparation() {
  std::lock_guard<std::mutex> lock(g_decoderSection);
  if (prepareRunning_ > 0) --prepareRunning_;
  prepareChanged_.notify_all();
}

UINT CAVPlayer::ExtractFramesThreadProc(LPVOID param) {
  auto* self = static_cast<CAVPlayer*>(param);
  PlayTrack* t = self->TakePreparedTrack();
  UINT result = 0;
  if (t) {
    self->ExtractClipFrames(t);
    result = 1;
  }
  self->EndPreparation();
  return result;
}

void CAVPlayer::ExtractClipFrames(PlayTrack* t) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(static_cast<const char*>(workFolder)) / GuidWithoutDashes();
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return;  // no work folder: nothing can be extracted
  if (!t->ownFormat) {
    const float step = FrameStepMs(playRange);
    const int64_t from = t->inPoint + static_cast<int64_t>(t->decodedTime);
    int64_t reached = 0;
    ExtractFramesByTool(toolFolder, folder.string().c_str(), t->sourcePath, "", from, kToolFrames, &reached);
    // The pictures are read one by one until one is missing or empty.
    int loaded = 0;
    for (int i = 1;; ++i) {
      const fs::path file = folder / (std::to_string(i) + ".dat");
      if (!fs::exists(file, ec) || fs::file_size(file, ec) == 0) break;
      std::unique_ptr<Gdiplus::Image> picture(CGdiplusDrawing::LoadImageFile(file.string().c_str()));
      if (!picture || picture->GetWidth() == 0) break;
      ++loaded;
    }
    if (loaded < 2) {
      t->decodedTime = 0;  // back to the clip's in-point: the clip has no more frames
      t->decodeDone = 1;
    } else {
      t->decodedTime += static_cast<double>(kToolFrames) * step;
    }
  } else if (t->frameOffsets && !t->frameOffsets->empty()) {
    std::vector<FrameOutputRecord> out(kRecordingFrames);
    int first = t->recordingFrame < 0 ? -1 : static_cast<int>(t->recordingFrame);
    int got = kRecordingFrames;
    const double from = static_cast<double>(t->inPoint) / 1000.0;
    const double rate = playRange.outputVideoInfo.frameRate >= 0.0001f ? playRange.outputVideoInfo.frameRate : 15.0;
    QorKeyFrameCache cache;
    HANDLE file = DecodeRecordingFrames(
        t->sourcePath, nullptr, &t->recordingVideoInfo, nullptr, (folder / "qordectemp.dat").string().c_str(), from,
        from + kRecordingFrames / rate, t->frameOffsets->data(), t->dataOffset, &first, &got, &cache, out.data());
    if (file) CloseHandle(file);
    if (got > 0) t->recordingFrame = static_cast<int64_t>(first) + got;
  }
  // The pictures were only wanted on their way through: the folder goes with them.
  fs::remove_all(folder, ec);
}

UINT CAVPlayer::PrepareAudioThreadProc(LPVOID param) {
  auto* self = static_cast<CAVPlayer*>(param);
  self->TakePreparedTrack();
  self->EndPreparation();
  return 1;
}

UINT CAVPlayer::QueueAudioThreadProc(LPVOID param) {
  static_cast<CAVPlayer*>(param)->QueueNextAudioBuffer();
  return 1;
}

int CAVPlayer::QueueNextAudioBuffer() {
  {
    std::lock_guard<std::mutex> lock(g_bufferSection);
    if (audioBuffers.empty() || frameAudioBytes < 1) return 0;
  }
  if (audioOutput && audioOutput->IsOpen() && !audioOutput->NeedsMoreData()) return 1;
  std::fill(frameAudioBuffer.begin(), frameAudioBuffer.end(), 0);
  PcmBuffer* oldest = nullptr;
  unsigned bytes = 0;
  {
    std::lock_guard<std::mutex> lock(g_bufferSection);
    if (audioBuffers.empty()) return 0;
    oldest = audioBuffers.front();
    bytes = audioBufferSizes.front();
    audioBuffers.erase(audioBuffers.begin());
    audioBufferSizes.erase(audioBufferSizes.begin());
  }
  if (interactive && oldest->channelData && oldest->channels > 0) {
    // The window's planes interleaved again, as the output's format record takes them.
    const int width = std::max(1, oldest->bitsPerSample / 8);
    const size_t channels = static_cast<size_t>(oldest->channels);
    const size_t frames = bytes / (static_cast<size_t>(width) * channels);
    std::vector<uint8_t> pcm(frames * channels * static_cast<size_t>(width));
    for (size_t j = 0; j < frames; ++j)
      for (size_t c = 0; c < channels; ++c)
        if (oldest->channelData[c])
          std::memcpy(&pcm[(j * channels + c) * static_cast<size_t>(width)],
                      oldest->channelData[c] + j * static_cast<size_t>(width), static_cast<size_t>(width));
    WriteAudioBuffer(pcm.data(), static_cast<int>(pcm.size()));
  }
  frameAudioOffset = 0;
  if (oldest->channelData) {
    for (int k = 0; k < oldest->channels; ++k) delete[] oldest->channelData[k];
    delete[] oldest->channelData;
  }
  delete oldest;
  return 1;
}

int CAVPlayer::WriteAudioBuffer(const uint8_t* pcm, int bytes) {
  if (!pcm || bytes <= 0 || outputFormat.channels < 1 || outputFormat.bitsPerSample < 8) return 1;
  if (!audioOutput) audioOutput = new CAudioManager();
  if (!audioOutput->IsOpen()) {
    // A closed output has let go of every chunk queued on it, with their plane arrays' use.
    pushedPlaneArrays_.clear();
    if (!audioOutput->Open(&outputFormat)) return 1;
  }
  const int frameBytes = outputFormat.bitsPerSample / 8 * outputFormat.channels;
  outputFormat.frameCount = static_cast<uint32_t>(bytes / frameBytes);
  // Each queued chunk reads from a plane array of its own, kept until the output lets go of it.
  PcmBuffer chunk = outputFormat;
  chunk.channelData = nullptr;
  chunk.next = chunk.queueHead = nullptr;
  chunk.readPos = 0;
  chunk.dataBytes = static_cast<uint32_t>(chunk.frameCount) * static_cast<uint32_t>(frameBytes);
  audioOutput->SplitChannels(&chunk, reinterpret_cast<const char*>(pcm));
  audioOutput->QueuePcmBuffer(&chunk);
  if (audioOutput->GetSlot() >= 0) {
    pushedPlaneArrays_.emplace_back(chunk.channelData);
  } else {
    // No slot was free: the output did not take the chunk.
    CAudioManager::FreePcmBuffer(&chunk, FALSE);
    delete[] chunk.channelData;
  }
  return 1;
}

UINT CAVPlayer::AudioPositionThreadProc(LPVOID param) {
  static_cast<CAVPlayer*>(param)->AdvanceAudioPositions();
  return 1;
}

int CAVPlayer::AdvanceAudioPositions() {
  const AudioStreamInfo& a = playRange.outputAudioInfo;
  const int64_t rate = a.sampleRate > 0 ? a.sampleRate : 44100;
  const int64_t stepSamples = static_cast<int64_t>(static_cast<double>(FrameStepMs(playRange)) * rate / 1000.0);
  const int64_t now = currentTime_.load();
  for (PlayTrack* p : playTracks) {
    if (!p || p->trackKind != kTrackAudio || p->start > now) continue;
    if (p->queueDrained && !p->nextClip) continue;
    PlayTrackEngineState* state = StateOf(p);
    state->playedSamples += stepSamples;
    const int64_t end = p->length * rate / 1000;
    if (state->playedSamples >= end) {
      // The clip's sound has been played through: what was read ahead of it goes.
      state->soundAhead.clear();
      state->soundAheadPos = 0;
      p->queueDrained = 1;
    }
  }
  return 1;
}
