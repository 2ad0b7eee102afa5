// The project preview player: plays the current project through the playback engine.
#include "ReUse/HulTimeline/ProjPlayer.h"

CProjPlayer::CProjPlayer() = default;

CProjPlayer::~CProjPlayer() {
  engine.Stop();
  playList.Clear();
}

int CProjPlayer::StartPlay(HDC dc, const CRect* rect, const OutputSettings* settings) {
  Play(dc, rect, settings);
  return 1;
}

int CProjPlayer::Play(HDC dc, const CRect* rect, const OutputSettings* settings) {
  if (!projectManager) return 0;
  CQorProjManager* pm = projectManager;
  pm->stoppedFlag = 0;
  pm->BroadcastMessage(UM_PLAY_CLOCK, 0, static_cast<LPARAM>(static_cast<int32_t>(pm->position)));
  targetDC = dc;
  targetRect = rect ? *rect : CRect();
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
  project->videoInfo.durationMs = static_cast<int32_t>(pm->position + project->duration);
  PlayRange range;
  range.start = pm->position;
  range.length = project->duration;
  range.outputVideoInfo = project->videoInfo;
  range.outputAudioInfo = project->audioInfo;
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
  engine.frameHook = frameCallback ? &CProjPlayer::FrameHook : nullptr;
  engine.audioHook = audioCallback ? &CProjPlayer::AudioHook : nullptr;
  engine.hookUser = (frameCallback || audioCallback) ? this : nullptr;
  engine.effectHook = &CProjPlayer::EffectHook;
  engine.effectHookUser = this;
  engine.maskHookUser = this;
  IModelServices* services = pm->Services();
  engine.createFrameReader = [services](const CString& path) { return services->CreateMediaReader(path); };
  engine.clockWindows.assign(pm->notifyWindows.GetData(), pm->notifyWindows.GetData() + pm->notifyWindows.GetSize());
  engine.SetPlayParams(range, playList.entries);
  engineStarted_ = engine.Play() != 0;
  return 1;
}

void CProjPlayer::Stop() {
  playing = 0;
  g_stopPlayback = 1;
  engine.Stop();  // joins the engine's threads before the play list goes
  playList.Clear();
  if (projectManager) {
    projectManager->stoppedFlag = 1;
    projectManager->BroadcastMessage(UM_PLAY_CLOCK, 2, 0);
  }
}

int CProjPlayer::Pause() {
  playing = 0;
  return engine.Pause();
}

int CProjPlayer::Resume() {
  playing = 1;
  return engine.Resume();
}

void CProjPlayer::ComposeFrame(HDC dc, const CRect* rect) {
  if (playing || !dc || !rect || rect->IsRectEmpty() || !projectManager) return;
  targetDC = dc;
  targetRect = *rect;
  const int64_t t = projectManager->position;
  ComposeClips(t, dc, rect, 1);
  DrawCallouts(dc, 0, t);
  DrawCaptions(t, dc, rect);
}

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
