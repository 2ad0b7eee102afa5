// The audio export of the production driver: the project's sound alone into one file. Each audio
// track is laid out as 16-bit PCM of the project's length in a work file, every clip's part of its
// source read as the preview reads it (the same readers: the sound stream the clip names, from its
// in-point on, placed where the source's sound lies against its picture; own recordings through
// the recording container) and written at the clip's place on the timeline (what lies between
// the clips stays silent); the tracks are mixed sample by sample as the preview mixes them, and
// the mix is encoded once into the chosen format. Nothing is joined from pieces of encoded sound,
// so the clips meet without a gap or a click, at the sample their times give.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/Audio/PcmMix.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/PlaybackState.h"

namespace {

// Sample frames from the start to a time in ms.
int64_t FramesAt(int64_t ms, int rate) {
  return static_cast<int64_t>(std::llround(ms * static_cast<double>(rate) / 1000));
}

// A file descriptor closed with its holder.
class OpenFile {
 public:
  OpenFile(const CString& path, int flags) : fd_(::open(path, flags | O_CLOEXEC, 0644)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The work files of an export, deleted when it ends (a kept file is taken off the list first).
class WorkFiles {
 public:
  ~WorkFiles() {
    for (const CString& f : files_)
      if (CFileManager::FileExists(f)) DeleteFileA(f);
  }
  CString Add(const CString& path) {
    files_.push_back(path);
    return path;
  }
  void Keep(const CString& path) { std::erase(files_, path); }

 private:
  std::vector<CString> files_;
};

constexpr size_t kBlockBytes = 1 << 20;
// The longest window of a clip's sound read at once.
constexpr int64_t kReadWindowMs = 2000;

// Free bytes of the file system that holds `folder`; -1 when it cannot be told.
int64_t FreeBytesIn(const CString& folder) {
  struct statvfs fs {};
  if (::statvfs(folder, &fs) != 0) return -1;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

}  // namespace

int CAVProducer::StartAudioMix(int mix, const CString& path, const CString& folder) {
  JoinAudioMix();
  mixToOutput = mix;
  outputPath = path;
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    failure_.Empty();
    failed_ = false;
  }
  mixFolder = folder;
  audioMixProgress_ = 0;
  audioMixStop_->store(0);
  audioMixStopped_ = false;
  audioMixing_ = true;
  audioMixThread_ = std::thread([this, plan = PlanAudioMix()] {
    MixPlannedSound(plan);
    audioMixing_ = false;
  });
  return 1;
}

UINT CAVProducer::AudioMixThreadProc(LPVOID producer) {
  static_cast<CAVProducer*>(producer)->MixAudioTracks();
  return 1;
}

void CAVProducer::JoinAudioMix() {
  if (audioMixThread_.joinable()) audioMixThread_.join();
}

int CAVProducer::MixAudioTracks() {
  audioMixStop_->store(0);
  audioMixStopped_ = false;
  return MixPlannedSound(PlanAudioMix());
}

CAVProducer::SoundPlan CAVProducer::PlanAudioMix() {
  SoundPlan plan;
  ProjectRecord* project = projectManager ? projectManager->GetCurrentProject() : nullptr;
  if (!project) return plan;
  plan.project = true;
  const AudioStreamInfo& a = project->audioInfo;
  if (a.sampleRate >= 8000 && a.sampleRate <= 192000) plan.rate = a.sampleRate;
  if (a.channels >= 1 && a.channels <= 8) plan.channels = a.channels;
  plan.durationMs = projectManager->GetDuration();
  // Nothing is exported past what the timeline shows: a clip of a damaged project file may lie
  // ages away.
  const int64_t shown = projectManager->GetDisplayDuration();
  for (const TrackRecord& track : project->tracks) {
    if (track.kind != kTrackAudio) continue;
    std::vector<SoundClip> clips;
    for (const ClipRecord& clip : track.clips) {
      // The clip plays its source from the in-point for its source length, over its length on the
      // timeline.
      const int64_t length = clip.timelineLength > 0 ? clip.timelineLength : clip.sourceLength;
      if (!clip.sourcePath[0] || length <= 0 || clip.sourceLength <= 0 || clip.start < 0 || clip.start >= shown)
        continue;
      SoundClip c;
      c.source = clip.sourcePath;
      c.stream = ClipSoundStream(&clip);
      c.start = clip.start;
      c.inPoint = std::max<int64_t>(clip.inPoint, 0);
      c.length = std::min(length, shown - clip.start);
      clips.push_back(c);
      // A clip that reaches past the project's recorded length is exported whole.
      plan.durationMs = std::max(plan.durationMs, c.start + c.length);
    }
    if (!clips.empty()) plan.tracks.push_back(std::move(clips));
  }
  plan.durationMs = std::min(plan.durationMs, shown);
  return plan;
}

CAVProducer::ClipSoundResult CAVProducer::DecodeClipSound(const SoundClip& clip, const SoundPlan& plan, int fd,
                                                          int64_t first, int64_t frames,
                                                          const std::function<void(double done)>& progress) {
  const std::shared_ptr<std::atomic<int>> stop = audioMixStop_;
  PlaybackAudioReaderRef reader =
      CreateSourceAudioReader(clip.source, clip.stream, plan.rate, plan.channels, toolFolder, tempFolder, stop);
  if (stop->load()) return ClipSoundResult::kStopped;
  if (!reader || !reader->Ready()) return ClipSoundResult::kUnreadable;
  // The reader starts at the in-point; its first sample is the clip's first.
  reader->Seek(clip.inPoint);
  const int64_t frameBytes = 2 * static_cast<int64_t>(plan.channels);
  int64_t done = 0;
  while (done < frames) {
    if (stop->load()) return ClipSoundResult::kStopped;
    // Asked by the time that is still missing, whole milliseconds, at least a tenth of a second.
    const int64_t missing = frames - done;
    const int64_t ms = std::clamp<int64_t>((missing * 1000 + plan.rate - 1) / plan.rate, 100, kReadWindowMs);
    uint8_t* pcm = nullptr;
    int size = 0;
    int64_t duration = 0;
    reader->Read(ms, &pcm, &size, &duration);
    std::unique_ptr<uint8_t[]> held(pcm);
    if (stop->load()) return ClipSoundResult::kStopped;
    if (!pcm || size < frameBytes) break;  // the source ends before the clip: the rest stays silent
    const int64_t n = std::min<int64_t>(size / frameBytes, missing);
    if (!CFileManager::WriteAt(fd, pcm, static_cast<size_t>(n * frameBytes),
                               static_cast<off_t>((first + done) * frameBytes)))
      return ClipSoundResult::kUnwritable;
    done += n;
    progress(static_cast<double>(done) / static_cast<double>(frames));
  }
  return ClipSoundResult::kWritten;
}

int CAVProducer::MixPlannedSound(const SoundPlan& plan) {
  audioMixProgress_ = 0;
  auto fail = [&](const CString& why) {
    Fail(why);
    audioMixProgress_ = 100;
    return 0;
  };
  // A stopped export is no failure: it ends with nothing made (its work files go with `files`).
  auto stopped = [&] {
    audioMixStopped_ = true;
    audioMixProgress_ = 100;
    return 0;
  };
  if (!plan.project || plan.tracks.empty()) return fail("The project has no sound to export.");
  // An output that cannot be put in place fails now, before anything is mixed.
  if (mixToOutput == 0 && !CheckOutputReplaceable()) {
    audioMixProgress_ = 100;
    return 0;
  }

  const CString work = tempFolder + "/AVDC";
  if (!CFileManager::FileExists(work)) CreateDirectoryA(work, nullptr);
  WorkFiles files;
  const int64_t frameBytes = 2 * static_cast<int64_t>(plan.channels);
  const int64_t totalFrames = FramesAt(plan.durationMs, plan.rate);
  const off_t totalBytes = static_cast<off_t>(totalFrames * frameBytes);
  size_t clipCount = 0, clipsDone = 0;
  for (const auto& track : plan.tracks) clipCount += track.size();
  std::vector<uint8_t> block(kBlockBytes);

  // The work files hold each track, the mix of several and the encoded file (no larger than the
  // samples): an export that cannot fit says so before it fills the disk.
  const int64_t needed =
      static_cast<int64_t>(totalBytes) * static_cast<int64_t>(plan.tracks.size() + (plan.tracks.size() > 1 ? 2 : 1));
  const int64_t free = FreeBytesIn(work);
  if (free >= 0 && needed > free) {
    CString why;
    why.Format("The sound of the project needs %lld MB in the work folder %s, which has %lld MB free.",
               static_cast<long long>(needed >> 20), work.GetString(), static_cast<long long>(free >> 20));
    return fail(why);
  }

  // Each track laid out at full length: what no clip covers stays zero, which is silence.
  std::vector<CString> trackFiles;
  for (const auto& track : plan.tracks) {
    const CString trackFile = files.Add(NewFileIn(work, ".pcm"));
    OpenFile out(trackFile, O_RDWR | O_CREAT | O_TRUNC);
    if (!out.ok() || ::ftruncate(out.fd(), totalBytes) != 0) {
      CString why;
      why.Format("The sound could not be prepared in the work folder %s.", work.GetString());
      return fail(why);
    }
    for (const SoundClip& clip : track) {
      if (soundClipGate) soundClipGate(static_cast<int>(clipsDone));
      if (AudioMixStopAsked()) return stopped();
      const int64_t first = FramesAt(clip.start, plan.rate);
      const int64_t frames = std::min(FramesAt(clip.start + clip.length, plan.rate), totalFrames) - first;
      const auto progress = [&](double done) {
        audioMixProgress_ = static_cast<int>(80 * (static_cast<double>(clipsDone) + done) / clipCount);
      };
      switch (frames > 0 ? DecodeClipSound(clip, plan, out.fd(), first, frames, progress) : ClipSoundResult::kWritten) {
        case ClipSoundResult::kWritten: break;
        case ClipSoundResult::kStopped: return stopped();
        case ClipSoundResult::kUnwritable: return fail("The sound could not be written in the work folder.");
        case ClipSoundResult::kUnreadable: {
          CString why;
          why.Format("The sound of %s could not be read.", clip.source.GetString());
          return fail(why);
        }
      }
      audioMixProgress_ = static_cast<int>(80 * ++clipsDone / clipCount);
    }
    trackFiles.push_back(trackFile);
  }

  // The tracks mixed sample by sample as the preview mixes them.
  CString mix = trackFiles[0];
  if (trackFiles.size() > 1) {
    mix = files.Add(NewFileIn(work, ".pcm"));
    OpenFile out(mix, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<std::unique_ptr<OpenFile>> ins;
    for (const CString& f : trackFiles) ins.push_back(std::make_unique<OpenFile>(f, O_RDONLY));
    std::vector<uint8_t> other(kBlockBytes);
    bool ok = out.ok();
    for (off_t at = 0; ok && at < totalBytes && !AudioMixStopAsked(); at += kBlockBytes) {
      const size_t count = static_cast<size_t>(std::min<off_t>(totalBytes - at, kBlockBytes));
      ok = CFileManager::ReadAt(ins[0]->fd(), block.data(), count, at) == static_cast<ssize_t>(count);
      for (size_t t = 1; ok && t < ins.size(); ++t) {
        ok = CFileManager::ReadAt(ins[t]->fd(), other.data(), count, at) == static_cast<ssize_t>(count);
        auto* m = reinterpret_cast<int16_t*>(block.data());
        const auto* b = reinterpret_cast<const int16_t*>(other.data());
        for (size_t i = 0; ok && i < count / 2; ++i) m[i] = MixSample16(m[i], b[i]);
      }
      ok = ok && CFileManager::WriteAt(out.fd(), block.data(), count, at);
    }
    if (AudioMixStopAsked()) return stopped();
    if (!ok) return fail("The sound tracks could not be mixed in the work folder.");
    for (const CString& f : trackFiles) DeleteFileA(f);
  }
  audioMixProgress_ = 85;

  // The mix encoded once, into the format the chosen name's extension gives.
  CString extension = CFileManager::GetFileExtension(outputPath);
  const bool named = extension.GetLength() > 1 && extension.Find('/') < 0;
  const CString encoded = files.Add(NewFileIn(work, named ? extension.GetString() : ".mp3"));
  {
    CFFMpeg engine;
    engine.m_cancel = audioMixStop_.get();  // a stop ends the encoding at its next read
    std::vector<std::string> words{"-y",
                                   "-f",
                                   "s16le",
                                   "-ar",
                                   std::to_string(plan.rate),
                                   "-ac",
                                   std::to_string(plan.channels),
                                   "-i",
                                   std::string(mix)};
    words.push_back(std::string(encoded));
    const int result = engine.Run(words);
    if (AudioMixStopAsked()) return stopped();
    if (result != 0 || CFileManager::GetFileLength(encoded) <= 0) {
      CString why;
      why.Format("The sound could not be written in the format of %s.", outputPath.GetString());
      return fail(why);
    }
  }
  DeleteFileA(mix);
  audioMixProgress_ = 95;
  if (AudioMixStopAsked()) return stopped();

  if (mixToOutput != 0) {
    files.Keep(encoded);
    outputPath = encoded;
  } else {
    // The encoded file goes beside the chosen one and is put in its place from there, as the
    // export's output is.
    CString why;
    why.Format("The sound could not be saved as %s.", outputPath.GetString());
    if (PutFileInPlace(encoded, why) != 0) {
      RemoveMergedFile();
      audioMixProgress_ = 100;
      return 0;
    }
  }
  audioMixProgress_ = 100;
  return 1;
}
