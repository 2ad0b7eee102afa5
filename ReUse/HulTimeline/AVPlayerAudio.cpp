// Audio of the playback engine: the mixer reads every audio track of the play list window by
// window, mixes the tracks into one PCM buffer per window and queues it for the audio output
// (which pulls it through the refill callback) or hands it to the client's audio hook.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "ReUse/Audio/PcmMix.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/PlaybackState.h"

namespace {

// The sound of an ordinary media file through the media reader: its sound stream `streamIndex`
// (the file's default one when that holds no sound) converted to the play's format through a
// temporary WAV file, which the reader deletes with itself. The conversion ends at once, wherever
// it is, when the play's cancel flag is set.
class MediaAudioReader : public IPlaybackAudioReader {
 public:
  MediaAudioReader(const char* path, int streamIndex, int rate, int channels, std::shared_ptr<std::atomic<int>> cancel)
      : cancel_(std::move(cancel)), stream_(streamIndex) {
    reader_.Init("");
    reader_.SetCancelFlag(cancel_.get());
    ready_ = reader_.DecodeAudioToWav(path, nullptr, rate, channels, streamIndex) == 1;
  }
  ~MediaAudioReader() override { reader_.CloseAndDeleteAudio(); }
  bool Ready() const override { return ready_; }
  void Seek(int64_t ms) override { reader_.Seek(static_cast<double>(ms)); }
  void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) override {
    reader_.ReadAudioPcm(stream_, -1, lengthMs * 1000, 1, pcm, size, durationMs);
  }

 private:
  std::shared_ptr<std::atomic<int>> cancel_;  // outlives the reader's engine
  CMediaReader reader_;
  int stream_;
  bool ready_ = false;
};

// The sound of an own recording through the recording container, read at the source position:
// its stream `streamIndex`, counted with the picture streams first. An index that names no sound
// stream of the recording reads its first one: the recordings' own stream records leave their
// index at 0, the picture's, and so do the clips made of them.
class RecordingAudioReader : public IPlaybackAudioReader {
 public:
  RecordingAudioReader(const char* path, int streamIndex, const CString& toolFolder, const CString& tempFolder)
      : stream_(streamIndex) {
    const int opened = data_.Open(path);
    data_.auxFolder = toolFolder;
    data_.tempFolder = tempFolder;
    const int pictures = std::max(data_.header.videoStreamCount, 0);
    if (stream_ < pictures || stream_ - pictures >= data_.header.audioStreamCount) stream_ = pictures;
    ready_ = opened == 1 && data_.header.audioStreamCount > 0;
  }
  bool Ready() const override { return ready_; }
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
  bool ready_ = false;
};

}  // namespace

int ClipSoundStream(const ClipRecord* clip) {
  if (!clip || clip->streamInfo.size() != AudioStreamInfoLayout::kSize) return -1;
  return DecodeAudioStreamInfo(clip->streamInfo.data()).streamIndex;
}

PlaybackAudioReaderRef CreateSourceAudioReader(const CString& path, int streamIndex, int sampleRate, int channels,
                                               const CString& toolFolder, const CString& tempFolder,
                                               std::shared_ptr<std::atomic<int>> cancel) {
  if (IsOwnRecordingPath(path))
    return std::make_unique<RecordingAudioReader>(path, streamIndex, toolFolder, tempFolder);
  return std::make_unique<MediaAudioReader>(path, streamIndex, sampleRate, channels, std::move(cancel));
}

PlaybackAudioReaderRef CreateDefaultAudioReader(const PlayTrack& track, int sampleRate, int channels,
                                                const CString& toolFolder, const CString& tempFolder,
                                                std::shared_ptr<std::atomic<int>> cancel) {
  return CreateSourceAudioReader(track.sourcePath, ClipSoundStream(track.clipRecord), sampleRate, channels, toolFolder,
                                 tempFolder, std::move(cancel));
}

UINT CAVPlayer::AudioThreadProc(LPVOID param) {
  auto* self = static_cast<CAVPlayer*>(param);
  self->MixAudio();
  self->mixing_ = false;
  return 1;
}

namespace {

// Mixes 16-bit samples into the mix, sample by sample, by the audio engine's rule (silence taken
// with anything gives that thing).
void MixInto(uint8_t* mix, const uint8_t* from, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    int16_t m, b;
    std::memcpy(&m, mix + i, 2);
    std::memcpy(&b, from + i, 2);
    m = MixSample16(m, b);
    std::memcpy(mix + i, &m, 2);
  }
}

}  // namespace

// The next `bytes` of the clip's sound mixed into `mix`. The reader's windows need not match what
// the mix asks for: what it gives beyond is kept for the next window, and a source that ends
// early leaves the rest silent, so every clip takes exactly its span of the mix.
void CAVPlayer::MixClipSound(PlayTrack* clip, uint8_t* mix, size_t bytes, size_t frameBytes, int rate) {
  PlayTrackEngineState* state = StateOf(clip);
  size_t done = 0;
  while (done < bytes && !g_stopPlayback) {
    const size_t ahead = state->soundAhead.size() - state->soundAheadPos;
    if (ahead > 0) {
      const size_t n = std::min(ahead, bytes - done);
      MixInto(mix + done, state->soundAhead.data() + state->soundAheadPos, n);
      state->soundAheadPos += n;
      done += n;
      continue;
    }
    state->soundAhead.clear();
    state->soundAheadPos = 0;
    if (state->soundEnded || !state->audioReader) break;
    // Asked by the time that is still missing, whole milliseconds, at least a tenth of a second.
    const size_t missing = (bytes - done) / frameBytes;
    const int64_t ms = std::max<int64_t>(100, static_cast<int64_t>((missing * 1000 + rate - 1) / rate));
    uint8_t* pcm = nullptr;
    int size = 0;
    int64_t duration = 0;
    state->audioReader->Read(ms, &pcm, &size, &duration);
    if (!pcm || size <= 0) {
      delete[] pcm;
      state->soundEnded = true;
      break;
    }
    state->soundAhead.assign(pcm, pcm + (static_cast<size_t>(size) - static_cast<size_t>(size) % frameBytes));
    delete[] pcm;
  }
}

int CAVPlayer::MixAudio() {
  const AudioStreamInfo& format = playRange.outputAudioInfo;
  const int rate = format.sampleRate > 0 ? format.sampleRate : 44100;
  const int channels = format.channels > 0 ? format.channels : 2;
  const size_t frameBytes = static_cast<size_t>(channels) * (mixBits_ / 8);
  const int64_t end = playRange.length;
  const double playStart = static_cast<double>(playRange.start);
  // Sample frames from the play's start: every clip starts and ends on the frame nearest to its
  // timeline times, so clips that follow each other on a track meet without a gap or an overlap.
  auto frameOf = [&](double ms) { return static_cast<int64_t>(std::llround((ms - playStart) * rate / 1000.0)); };
  const int64_t endFrame = std::max<int64_t>(0, frameOf(static_cast<double>(end)));
  // The audio hook takes one-second windows; the audio output windows of half a second, at most
  // five of them waiting, so the mix keeps a little ahead of what the output plays.
  const int64_t window = audioHook ? rate : rate / 2;
  constexpr size_t kMaxWaiting = 5;
  audioHookPosition = 0;
  int64_t mixFrame = std::max<int64_t>(0, frameOf(mixPosition));
  // The mixer walks its own copy of the audio tracks' chains, made before the threads started (the
  // decode thread replaces the video entries of decodeTracks meanwhile). A play with sound is mixed
  // to its end: after the last clip the windows are silent.
  std::vector<PlayTrack*> chains = soundChains_;
  if (chains.empty()) return 1;
  std::vector<uint8_t> mix;
  for (;;) {
    if (endFrame <= mixFrame || g_stopPlayback) break;
    if (g_pausePlayback) {
      Sleep(static_cast<DWORD>(pauseSleepMs));
      continue;
    }
    if (!audioHook) {
      size_t waiting;
      {
        std::lock_guard<std::mutex> lock(g_bufferSection);
        waiting = audioBuffers.size();
      }
      if (waiting >= kMaxWaiting) {
        Sleep(20);
        continue;
      }
    }
    const int64_t f0 = mixFrame;
    const int64_t f1 = std::min(endFrame, f0 + window);
    mix.assign(static_cast<size_t>(f1 - f0) * frameBytes, 0);
    for (PlayTrack*& entry : chains) {
      // Every clip of the track that lies in the window, one after the other.
      while (PlayTrack* clip = entry) {
        const int64_t cs = frameOf(static_cast<double>(clip->start));
        const int64_t ce = frameOf(static_cast<double>(clip->start + clip->length));
        const bool over = ce <= f0 || clip->length <= 0;
        if (!over && cs >= f1) break;
        if (!over) {
          const int64_t from = std::max(cs, f0);
          const int64_t to = std::min(ce, f1);
          PlayTrackEngineState* state = StateOf(clip);
          if (!state->audioReader && !state->soundEnded) {
            // The reader starts at the source time of the first frame it gives.
            const double into = static_cast<double>(from - cs) * 1000.0 / rate;
            const double ratio =
                clip->length > 0 ? static_cast<double>(clip->sourceLength) / static_cast<double>(clip->length) : 1.0;
            if (!TakeSoundReaderAhead(state, &state->audioReader))
              state->audioReader = MakeSoundReader(*clip, rate, channels);
            if (state->audioReader)
              state->audioReader->Seek(clip->inPoint + static_cast<int64_t>(std::llround(into * ratio)));
            else
              state->soundEnded = true;
          }
          MixClipSound(clip, mix.data() + static_cast<size_t>(from - f0) * frameBytes,
                       static_cast<size_t>(to - from) * frameBytes, frameBytes, rate);
          clip->decodedTime = static_cast<double>(to - cs) * 1000.0 / rate;
          if (ce > f1) break;  // the clip goes on in the next window
        } else {
          // A clip passed over lets go of a reader made ahead for it.
          PlaybackAudioReaderRef unused;
          TakeSoundReaderAhead(StateOf(clip), &unused);
        }
        clip->decodeDone = 1;
        if (clip->engineState) clip->engineState->Release();
        entry = clip->nextClip.get();
      }
    }
    if (g_stopPlayback) break;
    for (PlayTrack* entry : chains)
      if (entry) MakeNextSoundReaderAhead(entry, rate, channels);
    mixFrame = f1;
    mixPosition = playStart + static_cast<double>(mixFrame) * 1000.0 / rate;
    if (audioHook) {
      // A production prepares its output while the play starts: no sound is handed over before the
      // output is ready for it.
      if (frameHook.load() != nullptr)
        while (!producerReady && !g_stopPlayback) Sleep(5);
      if (g_stopPlayback) break;
      audioHookPosition = static_cast<int64_t>(static_cast<double>(mixFrame) * 1000.0 / rate);
      const int last = mixFrame >= endFrame ? 1 : 0;
      audioHook(currentTime_.load(), hookUser, static_cast<int>(mix.size()), mix.data(), last, 0);
      continue;
    }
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
  if (endFrame <= mixFrame) audioFinished = 1;
  return 1;
}

PlaybackAudioReaderRef CAVPlayer::MakeSoundReader(const PlayTrack& clip, int rate, int channels) {
  return createAudioReader ? createAudioReader(clip, rate, channels)
                           : CreateDefaultAudioReader(clip, rate, channels, toolFolder, tempFolder, soundCancel_);
}

void CAVPlayer::MakeNextSoundReaderAhead(PlayTrack* t, int rate, int channels) {
  PlayTrack* next = t->nextClip.get();
  // Only during a play (called outside one, the mixer makes each reader at the clip's turn), and
  // only for a clip the play reaches.
  if (!next || next->length <= 0 || next->start >= playRange.length || g_stopPlayback || !OnEngineThread()) return;
  PlayTrackEngineState* state = StateOf(next);
  {
    std::lock_guard<std::mutex> lock(g_bufferSection);
    if (state->soundOpenAheadTried) return;
    state->soundOpenAheadTried = true;
    state->soundOpeningAhead = true;
  }
  StartTask([this, next, state, rate, channels] {
    PlaybackAudioReaderRef reader = MakeSoundReader(*next, rate, channels);
    {
      std::lock_guard<std::mutex> lock(g_bufferSection);
      state->soundReaderAhead = std::move(reader);
      state->soundOpeningAhead = false;
    }
    soundReaderReady_.notify_all();
  });
}

bool CAVPlayer::TakeSoundReaderAhead(PlayTrackEngineState* state, PlaybackAudioReaderRef* reader) {
  std::unique_lock<std::mutex> lock(g_bufferSection);
  if (!state->soundOpenAheadTried) return false;
  soundReaderReady_.wait(lock, [state] { return !state->soundOpeningAhead; });
  *reader = std::move(state->soundReaderAhead);
  return true;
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
    if (waited == 0) ++self->soundUnderruns;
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
