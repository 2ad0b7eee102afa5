// The project file as the editor opens it: the record tree, then what the editor does with a
// loaded project (the timeline's length, the still preview, a few frames and a little sound of a
// play, undo and redo, saving). The clip sources named in the file are never opened (the
// decoders' own readers have targets of their own), so the services hand out no decoders and the
// play's readers give no pictures and silence; everything else is the recording container's.
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/PlayTrack.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

class NoSourceServices : public QorModelServices {
 public:
  ClipDecoderRef CreateRecordingDecoder(const CString&, const CString&) override { return nullptr; }
};

// The sound of a clip whose source is never opened: silence, as long as it is asked for.
class SilentReader : public IPlaybackAudioReader {
 public:
  SilentReader(int rate, int channels) : frameBytes_(static_cast<int64_t>(channels) * 2), rate_(rate) {}
  void Seek(int64_t) override {}
  void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) override {
    const int64_t bytes = rate_ * lengthMs / 1000 * frameBytes_;
    *durationMs = 0;
    *size = 0;
    *pcm = nullptr;
    if (bytes <= 0 || bytes > (int64_t{1} << 24)) return;
    *pcm = new uint8_t[static_cast<size_t>(bytes)]();
    *size = static_cast<int>(bytes);
  }

 private:
  int64_t frameBytes_;
  int64_t rate_;
};

int TakeSound(int64_t, void*, int, const uint8_t*, int, int) { return 1; }

// A memory picture to draw the frames into.
struct Target {
  static constexpr int kW = 64, kH = 48;
  Target() : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, kW, kH)) {
    old = SelectObject(dc, bitmap);
  }
  ~Target() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old = nullptr;
};

// The still preview at the project's start and middle, then a play of its first part in
// production mode, one step at a time on this thread: a few frames composed, the sound mixed.
void ShowAndPlayALittle(CQorProjManager& manager, int64_t middle) {
  Target target;
  const CRect rect(0, 0, Target::kW, Target::kH);
  {
    CProjPlayer still;
    still.projectManager = &manager;
    for (int64_t at : {int64_t{0}, middle}) {
      manager.position = at;
      still.DrawFrame(target.dc, &rect);
    }
    manager.position = 0;
  }
  const ProjectRecord* project = manager.GetCurrentProject();
  if (!project) return;
  PlayList list;
  manager.BuildPlayList(&list);
  if (list.size() == 0) return;
  constexpr int64_t kPlayMs = 300;
  constexpr int kFrames = 3;
  constexpr int kMostDecodePasses = 4096;
  g_stopPlayback = 0;
  g_pausePlayback = 0;
  {
    CAVPlayer engine;
    engine.interactive = 0;
    engine.targetDC = target.dc;
    engine.targetRect = rect;
    engine.audioHook = &TakeSound;
    engine.createFrameReader = [](const PlayTrack&) -> ClipDecoderRef { return nullptr; };
    engine.createAudioReader = [](const PlayTrack&, int rate, int channels) -> PlaybackAudioReaderRef {
      return std::make_unique<SilentReader>(rate, channels);
    };
    PlayRange range;
    range.length = kPlayMs;
    range.outputVideoInfo = project->videoInfo;
    range.outputVideoInfo.startMs = 0;
    range.outputVideoInfo.durationMs = static_cast<int32_t>(kPlayMs);
    range.outputAudioInfo = project->audioInfo;
    for (int frame = 0; frame < kFrames; ++frame) {
      range.start = frame * kPlayMs / kFrames;
      engine.SetPlayParams(range, list.entries);
      // Decoded up to the play's end or as far as the clips give pictures, so that no composition
      // waits for a picture that is not coming.
      for (int pass = 0; pass < kMostDecodePasses && engine.decodeHorizon.load() < static_cast<double>(kPlayMs) &&
                         engine.DecodeNextFrames();
           ++pass) {
      }
      engine.ComposeFrame(target.dc);
    }
    range.start = 0;
    engine.SetPlayParams(range, list.entries);
    engine.MixAudio();
    engine.Stop();
  }
  g_stopPlayback = 0;
}

std::vector<char> ReadAll(const CString& path) {
  std::ifstream in(path.GetString(), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NoSourceServices services;
  // The still preview keeps its picture in the manager, as a model bitmap the model deletes.
  static const bool deleters = (SetGdiplusModelDeleters(), true);
  (void)deleters;
  const CString path = fuzz::WriteScratchFile("project.umproj", data, size);
  CQorProjManager manager;
  manager.SetServices(&services);
  if (!manager.LoadProject(path)) return 0;

  manager.GetDisplayDuration();
  const ProjectRecord* project = manager.GetCurrentProject();
  const int64_t middle = manager.GetDuration() / 2;
  for (int t = 0; project && t < project->trackCount(); ++t) manager.FindClipAtTime(t, middle);
  ShowAndPlayALittle(manager, middle);
  if (manager.PushUndo()) {
    manager.Undo();
    manager.Redo();
  }

  // Saving what was loaded and loading that again gives the same file.
  const CString saved = fuzz::ScratchPath("saved.umproj");
  if (!manager.WriteProjectFile(saved)) return 0;
  CQorProjManager reloaded;
  reloaded.SetServices(&services);
  if (!reloaded.LoadProject(saved)) std::abort();
  const CString savedAgain = fuzz::ScratchPath("saved-again.umproj");
  if (!reloaded.WriteProjectFile(savedAgain) || ReadAll(saved) != ReadAll(savedAgain)) std::abort();
  return 0;
}
