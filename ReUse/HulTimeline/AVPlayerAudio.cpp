// Audio of the playback engine: the mixer reads every audio track of the play list window by
// window, mixes the tracks into one PCM buffer per window and queues it for the audio output
// (which pulls it through the refill callback) or hands it to the client's audio hook.
#include <algorithm>
#include <cstring>

#include "ReUse/Audio/PcmMix.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/PlaybackState.h"

namespace {

// The sound of an ordinary media file through the media reader: the whole sound is converted to a
// temporary WAV file of the play's format on first use, which the reader deletes with itself.
class MediaAudioReader : public IPlaybackAudioReader {
 public:
  MediaAudioReader(const char* path, int streamIndex, int rate, int channels) : stream_(streamIndex) {
    reader_.Init("");
    reader_.DecodeAudioToWav(path, nullptr, rate, channels, -1);
  }
  ~MediaAudioReader() override { reader_.CloseAndDeleteAudio(); }
  void Seek(int64_t ms) override { reader_.Seek(static_cast<double>(ms)); }
  void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) override {
    reader_.ReadAudioPcm(stream_, -1, lengthMs * 1000, 1, pcm, size, durationMs);
  }

 private:
  CMediaReader reader_;
  int stream_;
};

// The sound of an own recording through the recording container, read at the source position.
class RecordingAudioReader : public IPlaybackAudioReader {
 public:
  RecordingAudioReader(const char* path, int streamIndex, const CString& toolFolder, const CString& tempFolder)
      : stream_(streamIndex) {
    data_.Open(path);
    data_.auxFolder = toolFolder;
    data_.tempFolder = tempFolder;
  }
  void Seek(int64_t ms) override { position_ = ms; }
  void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) override {
    BYTE* out = nullptr;
    int bytes = 0;
    int64_t info = 0;
    if (data_.ReadAudioPcm(stream_, 0, position_, lengthMs, &out, &bytes, &info) != 0 || !out) {
      delete[] out;
      *pcm = nullptr;
      *size = 0;
      return;
    }
    position_ += lengthMs;
    *pcm = out;
    *size = bytes;
    *durationMs = 0;  // the recording reader's window is the asked length
  }

 private:
  CQorFileDataManager data_;
  int stream_;
  int64_t position_ = 0;
};

}  // namespace

PlaybackAudioReaderRef CreateDefaultAudioReader(const PlayTrack& track, int sampleRate, int channels,
                                                const CString& toolFolder, const CString& tempFolder) {
  int stream = 0;
  if (track.clipRecord && track.clipRecord->streamInfo.size() == AudioStreamInfoLayout::kSize) {
    AudioStreamInfo info = DecodeAudioStreamInfo(track.clipRecord->streamInfo.data());
    stream = info.streamIndex;
  }
  if (IsOwnRecordingPath(track.sourcePath))
    return std::make_unique<RecordingAudioReader>(track.sourcePath, stream, toolFolder, tempFolder);
  return std::make_unique<MediaAudioReader>(track.sourcePath, stream, sampleRate, channels);
}

UINT CAVPlayer::AudioThreadProc(LPVOID param) {
  static_cast<CAVPlayer*>(param)->MixAudio();
  return 1;
}

int CAVPlayer::MixAudio() {
  const AudioStreamInfo& format = playRange.outputAudioInfo;
  const int rate = format.sampleRate > 0 ? format.sampleRate : 44100;
  const int channels = format.channels > 0 ? format.channels : 2;
  const size_t frameBytes = static_cast<size_t>(channels) * (mixBits_ / 8);
  const int64_t end = playRange.length;
  double window = audioHook ? 1000.0 : 10000.0;
  double measured = 0;
  audioHookPosition = 0;
  // Bytes of `ms` of sound, whole sample frames.
  auto bytesOf = [&](double ms) {
    return static_cast<size_t>(static_cast<double>(rate) * ms / 1000.0) * frameBytes;
  };
  std::vector<uint8_t> silence;
  if (audioHook) silence.assign(bytesOf(window), 0);
  const int hasVideo = HasPlayTrackOfKind(kTrackVideo);
  const size_t entries = decodeTracks.size();
  for (;;) {
    if (measured > 0.000001) window = measured;
    if (static_cast<double>(end) <= mixPosition || g_stopPlayback) break;
    size_t waiting;
    {
      std::lock_guard<std::mutex> lock(g_bufferSection);
      waiting = audioBuffers.size();
    }
    if (g_pausePlayback || waiting > 4) {
      Sleep(static_cast<DWORD>(pauseSleepMs));
      continue;
    }
    std::vector<uint8_t> mix;
    bool haveMix = false;
    int audioEntries = 0;
    for (size_t i = 0; i < entries; ++i) {
      PlayTrack* a = decodeTracks[i];
      if (!a || a->trackKind != kTrackAudio) continue;
      ++audioEntries;
      if (static_cast<double>(a->start) > mixPosition) continue;
      const double used = a->decodedTime;
      PlayTrackEngineState* state = StateOf(a);
      if (static_cast<int64_t>(used) >= a->length) {
        a->decodeDone = 1;
        state->audioReader.reset();
        decodeTracks[i] = a->nextClip.get();
        continue;
      }
      double chunk = window;
      if (used + window > static_cast<double>(a->length)) chunk = static_cast<double>(a->length) - used;
      const double sourceMs =
          static_cast<double>(a->inPoint) + (mixPosition - static_cast<double>(a->start)) /
                                                static_cast<double>(a->length) * static_cast<double>(a->sourceLength);
      if (!state->audioReader) {
        state->audioReader = createAudioReader ? createAudioReader(*a, rate, channels)
                                               : CreateDefaultAudioReader(*a, rate, channels, toolFolder, tempFolder);
        if (state->audioReader) state->audioReader->Seek(static_cast<int64_t>(sourceMs));
      }
      uint8_t* pcm = nullptr;
      int size = 0;
      int64_t duration = 0;
      if (state->audioReader) state->audioReader->Read(static_cast<int64_t>(chunk), &pcm, &size, &duration);
      if (duration > 0 && measured <= 0.000001) {
        measured = static_cast<double>(duration);
        window = chunk = measured;
      }
      if (!pcm || size <= 0) {
        delete[] pcm;
        continue;
      }
      a->decodedTime = used + chunk;
      const size_t n = static_cast<size_t>(size) - static_cast<size_t>(size) % frameBytes;
      if (!haveMix) {
        mix.assign(pcm, pcm + n);
        haveMix = true;
      } else {
        // The mix keeps its own length; the shorter of the two is mixed.
        const size_t samples = std::min(mix.size(), n) / 2;
        auto* to = reinterpret_cast<int16_t*>(mix.data());
        const auto* from = reinterpret_cast<const int16_t*>(pcm);
        for (size_t s = 0; s < samples; ++s) {
          int16_t b;
          std::memcpy(&b, from + s, 2);
          int16_t m;
          std::memcpy(&m, to + s, 2);
          m = MixSample16(m, b);
          std::memcpy(to + s, &m, 2);
        }
      }
      delete[] pcm;
    }
    if (audioEntries == 0) break;
    if (audioHook) {
      const int64_t remaining = end - audioHookPosition;
      audioHookPosition += static_cast<int64_t>(window);
      const int last = audioHookPosition >= end ? 1 : 0;
      const uint8_t* data = mix.data();
      size_t bytes = mix.size();
      if (!haveMix) {
        if (silence.size() != bytesOf(window)) silence.assign(bytesOf(window), 0);
        data = silence.data();
        bytes = silence.size();
        if (last && static_cast<double>(remaining) < window) bytes = bytesOf(static_cast<double>(remaining));
      }
      audioHook(currentTime_.load(), hookUser, static_cast<int>(bytes), data, last, 0);
      mixPosition += window;
      continue;
    }
    if (haveMix) {
      auto* record = new PcmBuffer{};
      record->channels = channels;
      record->bitsPerSample = mixBits_;
      record->sampleRate = rate;
      record->frameCount = static_cast<uint32_t>(mix.size() / frameBytes);
      record->dataBytes = static_cast<uint32_t>(mix.size());
      CAudioManager splitter;
      splitter.SplitChannels(record, reinterpret_cast<const char*>(mix.data()));
      std::lock_guard<std::mutex> lock(g_bufferSection);
      audioBuffers.push_back(record);
      audioBufferSizes.push_back(static_cast<unsigned>(mix.size()));
    }
    mixPosition += window;
    if (hasVideo) break;  // one window per pass of the decode thread
    size_t k;
    {
      std::lock_guard<std::mutex> lock(g_bufferSection);
      k = audioBuffers.size();
    }
    if (k == 0)
      Sleep(30);
    else if (k >= 2 && k < 4)
      Sleep(static_cast<DWORD>(window / 30));
    else if (k >= 4 && k < 8)
      Sleep(static_cast<DWORD>(window));
    else if (k >= 8)
      Sleep(static_cast<DWORD>(2 * window));
  }
  if (static_cast<double>(end) <= mixPosition) audioFinished = 1;
  return 1;
}

int CAVPlayer::AudioBufferCallback(PcmBuffer* c, void* param) {
  auto* self = static_cast<CAVPlayer*>(param);
  if (!c || !self) return 0;
  if (c->channelData) {
    for (int k = 0; k < c->channels; ++k) {
      delete[] c->channelData[k];
      c->channelData[k] = nullptr;
    }
  }
  for (int waited = 0;;) {
    {
      std::lock_guard<std::mutex> lock(g_bufferSection);
      if (!self->audioBuffers.empty()) break;
      if (self->audioFinished) return -1;
    }
    if (g_stopPlayback) return 0;
    Sleep(10);
    waited += 10;
    if (waited > 1000) return 0;
  }
  std::lock_guard<std::mutex> lock(g_bufferSection);
  PcmBuffer* r = self->audioBuffers.front();
  const unsigned bytes = self->audioBufferSizes.front();
  self->audioBuffers.erase(self->audioBuffers.begin());
  self->audioBufferSizes.erase(self->audioBufferSizes.begin());
  // The chunk reads from a plane array of the engine's, which outlives the audio output.
  if (!self->outputPlanes_) self->outputPlanes_ = new BYTE*[8]();
  c->channelData = self->outputPlanes_;
  for (int k = 0; k < r->channels && k < 8; ++k) c->channelData[k] = r->channelData[k];
  const int bytesPerFrame = (c->bitsPerSample / 8) * c->channels;
  c->frameCount = bytesPerFrame > 0 ? bytes / static_cast<unsigned>(bytesPerFrame) : 0;
  delete[] r->channelData;
  delete r;
  return static_cast<int>(c->frameCount);
}

void CAVPlayer::FreeAudioBuffers() {
  std::lock_guard<std::mutex> lock(g_bufferSection);
  for (PcmBuffer* r : audioBuffers) {
    if (r->channelData) {
      for (int k = 0; k < r->channels; ++k) delete[] r->channelData[k];
      delete[] r->channelData;
    }
    delete r;
  }
  audioBuffers.clear();
  audioBufferSizes.clear();
}
