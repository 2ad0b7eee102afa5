// The audio export of the production driver: the project's sound alone into one file. Each audio
// track is laid out as 16-bit PCM of the project's length in a work file, every clip's part of its
// source decoded by the in-process engine and written at the clip's place on the timeline (what
// lies between the clips stays silent); the tracks are mixed sample by sample as the preview mixes
// them, and the mix is encoded once into the chosen format. Nothing is joined from pieces of
// encoded sound, so the clips meet without a gap or a click, at the sample their times give.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/Audio/PcmMix.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/AVProducer.h"

namespace {

// A time in ms as the engine's seconds with three decimals.
std::string SecondsText(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return text;
}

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
// How much more than a clip needs is decoded of its source.
constexpr int64_t kDecodeMarginMs = 200;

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

int CAVProducer::MixAudioTracks() { return MixPlannedSound(PlanAudioMix()); }

CAVProducer::SoundPlan CAVProducer::PlanAudioMix() {
  SoundPlan plan;
  ProjectRecord* project = projectManager ? projectManager->GetCurrentProject() : nullptr;
  if (!project) return plan;
  plan.project = true;
  const AudioStreamInfo& a = project->audioInfo;
  if (a.sampleRate >= 8000 && a.sampleRate <= 192000) plan.rate = a.sampleRate;
  if (a.channels >= 1 && a.channels <= 8) plan.channels = a.channels;
  plan.durationMs = projectManager->GetDuration();
  for (const TrackRecord& track : project->tracks) {
    if (track.kind != kTrackAudio) continue;
    std::vector<SoundClip> clips;
    for (const ClipRecord& clip : track.clips) {
      // The clip plays its source from the in-point for its source length, over its length on the
      // timeline.
      const int64_t length = clip.timelineLength > 0 ? clip.timelineLength : clip.sourceLength;
      if (!clip.sourcePath[0] || length <= 0 || clip.sourceLength <= 0 || clip.start < 0) continue;
      SoundClip c;
      c.source = clip.sourcePath;
      c.start = clip.start;
      c.inPoint = std::max<int64_t>(clip.inPoint, 0);
      c.length = length;
      clips.push_back(c);
      // A clip that reaches past the project's recorded length is exported whole.
      plan.durationMs = std::max(plan.durationMs, clip.start + length);
    }
    if (!clips.empty()) plan.tracks.push_back(std::move(clips));
  }
  return plan;
}

bool CAVProducer::DecodeClipSound(const SoundClip& clip, const SoundPlan& plan, const CString& pcm) {
  // The engine cuts a time range at whole packets of its input, not at a sample: the sound is
  // decoded from the source's start to a little past the clip's end, and the clip's samples are
  // taken from it by their place (the piece's first sample is the source's first).
  CFFMpeg engine;
  const int result =
      engine.Run({"-y", "-i", std::string(clip.source), "-vn", "-sn", "-t",
                  SecondsText(clip.inPoint + clip.length + kDecodeMarginMs), "-ac", std::to_string(plan.channels),
                  "-ar", std::to_string(plan.rate), "-acodec", "pcm_s16le", "-f", "s16le", std::string(pcm)});
  return result == 0 && CFileManager::FileExists(pcm);
}

int CAVProducer::MixPlannedSound(const SoundPlan& plan) {
  audioMixProgress_ = 0;
  auto fail = [&](const CString& why) {
    Fail(why);
    audioMixProgress_ = 100;
    return 0;
  };
  if (!plan.project || plan.tracks.empty()) return fail("The project has no sound to export.");

  const CString work = tempFolder + "/AVDC";
  if (!CFileManager::FileExists(work)) CreateDirectoryA(work, nullptr);
  WorkFiles files;
  const int64_t frameBytes = 2 * static_cast<int64_t>(plan.channels);
  const int64_t totalFrames = FramesAt(plan.durationMs, plan.rate);
  const off_t totalBytes = static_cast<off_t>(totalFrames * frameBytes);
  size_t clipCount = 0, clipsDone = 0;
  for (const auto& track : plan.tracks) clipCount += track.size();
  std::vector<uint8_t> block(kBlockBytes);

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
      const CString piece = files.Add(NewFileIn(work, ".pcm"));
      if (!DecodeClipSound(clip, plan, piece)) {
        CString why;
        why.Format("The sound of %s could not be read.", clip.source.GetString());
        return fail(why);
      }
      const int64_t first = FramesAt(clip.start, plan.rate);
      const int64_t frames = std::min(FramesAt(clip.start + clip.length, plan.rate), totalFrames) - first;
      OpenFile in(piece, O_RDONLY);
      const off_t skip = static_cast<off_t>(FramesAt(clip.inPoint, plan.rate) * frameBytes);
      off_t from = 0;
      const off_t bytes = static_cast<off_t>(std::max<int64_t>(frames, 0) * frameBytes);
      while (in.ok() && from < bytes) {
        const ssize_t n = CFileManager::ReadAt(
            in.fd(), block.data(), static_cast<size_t>(std::min<off_t>(bytes - from, kBlockBytes)), skip + from);
        if (n < 0) return fail("The decoded sound could not be read back from the work folder.");
        if (n == 0) break;  // the source ends before the clip: the rest stays silent
        if (!CFileManager::WriteAt(out.fd(), block.data(), static_cast<size_t>(n),
                                   static_cast<off_t>(first * frameBytes) + from))
          return fail("The sound could not be written in the work folder.");
        from += n;
      }
      DeleteFileA(piece);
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
    for (off_t at = 0; ok && at < totalBytes; at += kBlockBytes) {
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
    if (engine.Run(words) != 0 || CFileManager::GetFileLength(encoded) <= 0) {
      CString why;
      why.Format("The sound could not be written in the format of %s.", outputPath.GetString());
      return fail(why);
    }
  }
  DeleteFileA(mix);
  audioMixProgress_ = 95;

  if (mixToOutput != 0) {
    files.Keep(encoded);
    outputPath = encoded;
  } else if (!MoveFileExA(encoded, outputPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    CString why;
    if (GetLastError() == ERROR_ACCESS_DENIED)
      why.Format("The sound could not be saved as %s: the folder or the file may not be changed.",
                 outputPath.GetString());
    else
      why.Format("The sound could not be saved as %s.", outputPath.GetString());
    return fail(why);
  }
  audioMixProgress_ = 100;
  return 1;
}
