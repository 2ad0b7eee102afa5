// The project preview player: plays the current project through the playback engine; and what it
// does with a single media file, the callout worker and its still pictures.
#include "ReUse/HulTimeline/ProjPlayer.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "ReUse/GdiDrawing.h"

CProjPlayer::CProjPlayer() = default;

// The callout worker is waited for first because it draws through this object, and destroying a
// std::thread that is still joinable ends the process. That wait lasts until the worker has gone
// through its whole range.
CProjPlayer::~CProjPlayer() {
  JoinCalloutWorker();
  engine.Stop();
  playList.Clear();
}

// Gives 1 whatever Play returned, so a caller learns from EngineStarted() whether anything plays.
int CProjPlayer::StartPlay(HDC dc, const CRect* rect, const OutputSettings* settings) {
  Play(dc, rect, settings);
  return 1;
}

// Returns 0 without a project manager, a current project or any play list entry. Otherwise it
// returns 1, even when engine.Play gives 0; engineStarted_ keeps that result.
int CProjPlayer::Play(HDC dc, const CRect* rect, const OutputSettings* settings) {
  if (!projectManager) return 0;
  CQorProjManager* pm = projectManager;
  pm->stoppedFlag = 0;
  pm->BroadcastMessage(UM_PLAY_CLOCK, 0, static_cast<LPARAM>(static_cast<int32_t>(pm->position)));
  targetDC = dc;
  targetRect = rect ? *rect : CRect();
  // The engine is stopped before the list is cleared, because its threads read the PlayTracks that
  // the list owns.
  engine.Stop();
  playList.Clear();
  engineStarted_ = false;
  playing = 1;
  pm->decoderTempFolder = tempFolder;
  ProjectRecord* project = pm->GetCurrentProject();
  if (!project) {
    playing = 0;
    return 0;
  }
  pm->BuildPlayList(&playList);
  if (playList.size() == 0) {
    playing = 0;
    return 0;
  }
  // The play's start and end stay in the project's video information.
  project->videoInfo.startMs = static_cast<int32_t>(pm->position);
  // Despite its name, durationMs receives the end here: position 2000 with a project duration of
  // 10000 stores 12000, while range.length below takes 10000. Both fields are set before the range
  // copies videoInfo, so the engine receives them too.
  project->videoInfo.durationMs = static_cast<int32_t>(pm->position + project->duration);
  PlayRange range;
  range.start = pm->position;
  range.length = project->duration;
  range.outputVideoInfo = project->videoInfo;
  range.outputAudioInfo = project->audioInfo;
  // The settings replace values in the range's copies, so the project keeps its own size, frame
  // rate and sound format. Without settings the play uses the project's.
  if (settings) {
    range.outputVideoInfo.width = settings->width;
    range.outputVideoInfo.height = settings->height;
    range.outputVideoInfo.frameRate = settings->frameRate;
    range.outputAudioInfo.sampleRate = settings->sampleRate;  // +0 of the record
    range.outputAudioInfo.channels = settings->channels;      // +8 of the record
  }
  playStart = pm->position;
  engine.surveyParent = surveyParent ? surveyParentWindow : nullptr;
  engine.tempFolder = tempFolder;
  engine.toolFolder = toolFolder;
  engine.targetDC = dc;
  engine.targetRect = targetRect;
  engine.interactive = interactive;
  // A hook is handed over when its client callback is set, with this object as the user pointer
  // that the static hooks cast back. Changing a callback between null and set therefore takes
  // effect at the next Play.
  engine.frameHook = frameCallback ? &CProjPlayer::FrameHook : nullptr;
  engine.audioHook = audioCallback ? &CProjPlayer::AudioHook : nullptr;
  engine.hookUser = (frameCallback || audioCallback) ? this : nullptr;
  engine.effectHook = &CProjPlayer::EffectHook;
  engine.effectHookUser = this;
  engine.maskHook = &CProjPlayer::MaskHook;
  engine.maskHookUser = this;
  IModelServices* services = pm->Services();
  // The lambda keeps the plain services pointer, so the services must outlive the engine's use of
  // this function. A PlayTrack without a clip record asks for a reader with an empty picture size.
  engine.createFrameReader = [services](const PlayTrack& clip) {
    return services->CreateMediaReader(clip.sourcePath,
                                       clip.clipRecord ? clip.clipRecord->RecordedPicture() : RecordedPictureSize{});
  };
  // Copies the window handles, so a window added to notifyWindows later is not among this play's
  // clock windows.
  engine.clockWindows.assign(pm->notifyWindows.GetData(), pm->notifyWindows.GetData() + pm->notifyWindows.GetSize());
  engine.SetPlayParams(range, playList.entries);
  engineStarted_ = engine.Play() != 0;
  return 1;
}

void CProjPlayer::Stop() {
  playing = 0;
  engineStarted_ = false;
  // Raised before engine.Stop, so the flag already stands while that call waits for the threads.
  g_stopPlayback = 1;
  engine.Stop();  // joins the engine's threads before the play list goes
  playList.Clear();
  if (projectManager) {
    projectManager->stoppedFlag = 1;
    projectManager->BroadcastMessage(UM_PLAY_CLOCK, 2, 0);
  }
}

// Clears `playing`, which lets ComposeFrame draw during a pause; the play list stays in place for
// Resume.
int CProjPlayer::Pause() {
  playing = 0;
  return engine.Pause();
}

int CProjPlayer::Resume() {
  playing = 1;
  return engine.Resume();
}

// Later layers cover earlier ones: clips, then callouts, then captions. The DC and rectangle stay
// behind as the target, which DrawCaptionOnTarget and the callout worker also use.
void CProjPlayer::ComposeFrame(HDC dc, const CRect* rect) {
  if (playing || !dc || !rect || rect->IsRectEmpty() || !projectManager) return;
  targetDC = dc;
  targetRect = *rect;
  const int64_t t = projectManager->position;
  ComposeClips(t, dc, rect, 1);
  DrawCallouts(dc, 0, t);
  DrawCaptions(t, dc, rect);
}

// The client's return value is dropped: the engine gets 1 in every case.
int CProjPlayer::FrameHook(int64_t position, void* user, Gdiplus::Bitmap* frame) {
  auto* self = static_cast<CProjPlayer*>(user);
  if (self && self->frameCallback) self->frameCallback(position, self, self->callbackUser, frame);
  return 1;
}

int CProjPlayer::AudioHook(int64_t position, void* user, int bytes, const uint8_t* pcm, int last, int reserved) {
  auto* self = static_cast<CProjPlayer*>(user);
  if (self && self->audioCallback) self->audioCallback(position, self, self->callbackUser, bytes, pcm, last, reserved);
  return 1;
}

int CProjPlayer::MaskHook(Gdiplus::Graphics* g, Gdiplus::Bitmap* frame, const RECT* rect, const void* mask, void*) {
  if (!g || !frame || !rect || !mask) return 1;
  // drawMask takes a rectangle it may change, so it gets a copy and the engine's own stays as it
  // was.
  RECT dest = *rect;
  if (const auto& draw = GetPlaybackHooks().drawMask)
    draw(g, &dest, frame, static_cast<ClipMaskSettings*>(const_cast<void*>(mask)));
  return 1;
}

namespace {

// The class of a single media file by its extension (without its dots), or -1 for none. The sound
// and picture names are matched as written, the recording names in any case; `prepare` adds the
// names that only the preparation of a file knows.
int KindOfExtension(const CString& path, bool prepare) {
  // The extension starts at the last dot of the file name: "a.b.mp3" gives "mp3" and class 1,
  // "A.MP3" gives -1, and "A.DQV" gives 2.
  std::string ext = std::filesystem::path(static_cast<const char*>(path)).extension().string();
  std::erase(ext, '.');
  const CString e(ext.c_str());
  if (e == "wav" || e == "mp3" || e == "wma" || e == "aac" || (prepare && e == "mpa")) return 1;
  if (e.CompareNoCase("dqz") == 0 || e.CompareNoCase("dqv") == 0 || (prepare && e.CompareNoCase("exe") == 0)) return 2;
  if (e == "bmp" || e == "png" || e == "jpg" || e == "gif") return 0;
  return -1;
}

}  // namespace

int CProjPlayer::ClassifyMediaFile(const CString& path) {
  const int kind = KindOfExtension(path, false);
  if (kind >= 0) singleFileKind = kind;
  return 1;
}

int CProjPlayer::PrepareMediaFile(const CString& path, int64_t t) {
  currentSurvey = 0;
  const int kind = KindOfExtension(path, true);
  if (kind >= 0) singleFileKind = kind;
  std::string ext = std::filesystem::path(static_cast<const char*>(path)).extension().string();
  // This compares the extension with its dot and as written, so ".COT" draws nothing. "cot" has no
  // class, so singleFileKind keeps its value.
  if (ext == ".cot" && targetDC) DrawCallouts(targetDC, 0, t);
  return 1;
}

void CProjPlayer::StartCalloutWorker(const CArray<CalloutRecord>* list, int first, int last) {
  if (!list || list->IsEmpty() || first < 0) return;
  // The join must come before the fields below change, since a running worker reads them, and
  // assigning to a joinable std::thread would end the process. The caller blocks meanwhile.
  JoinCalloutWorker();
  calloutWorkerList_ = list;
  calloutFrom = first;
  calloutTo = last;
  calloutWorker_ = std::thread([this] { CalloutWorkerProc(this); });
}

void CProjPlayer::JoinCalloutWorker() {
  if (calloutWorker_.joinable()) calloutWorker_.join();
}

UINT CProjPlayer::CalloutWorkerProc(LPVOID param) {
  auto* self = static_cast<CProjPlayer*>(param);
  if (!self || !self->calloutWorkerList_) return 0;
  const CArray<CalloutRecord>& list = *self->calloutWorkerList_;
  const auto started = std::chrono::steady_clock::now();
  for (int i = self->calloutFrom; i <= self->calloutTo; ++i) {
    // Indexes outside the list are skipped without a wait, so `last` may lie beyond its end.
    if (i < 0 || i >= list.GetSize()) continue;
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    const CalloutRecord& c = list[i];
    // The span excludes its end: start 100 and duration 50 cover 100 to 149. Each callout is
    // tested once, at the moment its turn comes.
    if (c.start <= elapsed && elapsed < c.start + c.duration) {
      CalloutRecord item = c;  // the drawing may settle the record's font; the list stays as it is
      self->DrawTimelineItem(&item, self->targetRect, self->targetDC);
    } else {
      Sleep(20);
    }
  }
  self->OnCalloutWorkerEnd();
  return 1;
}

// The right and bottom edges may equal the bitmap's size: in a picture 640 wide, right 640 is
// accepted and 641 leaves lastFrame alone.
void CProjPlayer::CropLastFrame(Gdiplus::Bitmap* bitmap, const CRect& rect) {
  if (!bitmap || rect.IsRectEmpty() || rect.left < 0 || rect.top < 0 ||
      rect.right > static_cast<int>(bitmap->GetWidth()) || rect.bottom > static_cast<int>(bitmap->GetHeight()))
    return;
  std::unique_ptr<Gdiplus::Bitmap> part(
      bitmap->Clone(Gdiplus::Rect(rect.left, rect.top, rect.Width(), rect.Height()), bitmap->GetPixelFormat()));
  // lastFrame is replaced after the clone has succeeded; a failed one is freed by `part`, and the
  // old picture stays.
  if (part && part->GetLastStatus() == Gdiplus::Ok) lastFrame = BitmapRef(part.release());
}

void CProjPlayer::FadeFrame(HDC dc, HBITMAP bitmap, BOOL fadeIn) {
  if (!dc || !bitmap) return;
  CGdiDrawing::FadeBitmap(&dc, bitmap, fadeIn, 30, 5.0f);
}

// Draws nothing until a target DC is set, as Play and ComposeFrame do. The index goes to
// DrawCaption unchecked.
void CProjPlayer::DrawCaptionOnTarget(int index) {
  if (targetDC) DrawCaption(index, targetDC, &targetRect);
}
