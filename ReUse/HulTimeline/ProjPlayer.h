// CProjPlayer: shows a project. It plays the current project through the playback engine it
// embeds (into a target DC, with the clock sent to the project manager's windows, or, with a
// frame callback, in production mode), and, when nothing plays, composes the single frame of the
// project at the project manager's position into a DC: the clips of the video tracks with their
// crop, flip, rotation, colour, effects, motion, overlay and transition, then the callouts, the
// captions and the quiz due at that time.
#pragma once

#include <cstdint>
#include <thread>

#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/OutputSettings.h"
#include "ReUse/HulTimeline/QorProjManager.h"

class CProjPlayer;
// The client's frame callback: the frame belongs to the engine (null on its last call).
typedef int (*ProjFrameCallback)(int64_t position, CProjPlayer* player, void* user, Gdiplus::Bitmap* frame);
// The client's audio callback: the bytes belong to the engine.
typedef int (*ProjAudioCallback)(int64_t position, CProjPlayer* player, void* user, int bytes, const uint8_t* pcm,
                                 int last, int reserved);

class CProjPlayer {
 public:
  CProjPlayer();
  // Stops a play that still runs (the engine's threads are joined before the play list goes).
  virtual ~CProjPlayer();
  CProjPlayer(const CProjPlayer&) = delete;
  CProjPlayer& operator=(const CProjPlayer&) = delete;

  CString firstText;
  int interactive = 1;
  int64_t playStart = 0;
  // The class of a single media file (0 picture, 1 sound, 2 own recording), kept by the
  // classifiers below; -1 until one of them has classified a file.
  int singleFileKind = -1;
  CRect targetRect;
  HDC targetDC = nullptr;
  ProjFrameCallback frameCallback = nullptr;
  ProjAudioCallback audioCallback = nullptr;
  void* callbackUser = nullptr;
  CAVPlayer engine;
  BitmapRef lastFrame;  // the last still frame: the project manager's positionFrame
  PlayList playList;
  CQorProjManager* projectManager = nullptr;
  CString toolFolder;
  CString tempFolder;
  int surveyParent = 0;
  HWND surveyParentWindow = nullptr;
  std::atomic<int> playing{0};
  int calloutFrom = 0;  // the index range the callout worker draws
  int calloutTo = 0;
  int currentCallout = 0;
  int currentSurvey = 0;

  // ---- Playback ----
  int StartPlay(HDC dc, const CRect* rect, const OutputSettings* settings);
  int Play(HDC dc, const CRect* rect, const OutputSettings* settings);
  void Stop();
  int Pause();
  int Resume();
  void SetProjectFile(const CString& path) { engine.SetProjectFile(path); }
  // True when the last Play started the engine's threads (its play list held something playable).
  bool EngineStarted() const { return engineStarted_; }
  static int FrameHook(int64_t position, void* player, Gdiplus::Bitmap* frame);
  static int AudioHook(int64_t position, void* player, int bytes, const uint8_t* pcm, int last, int reserved);
  static int EffectHook(int64_t position, Gdiplus::Bitmap** frame, PlayTrack* track, void* player);
  // Draws a picture-in-picture frame with its clip mask (a ClipMaskSettings) through the editor's
  // mask set; 1. The engine keeps it in its mask slot for its clients.
  static int MaskHook(Gdiplus::Graphics* g, Gdiplus::Bitmap* frame, const RECT* rect, const void* mask, void* player);

  // ---- A single media file ----
  // Classifies the file by its extension into singleFileKind: "wav", "mp3", "wma", "aac" (as
  // written) sound, "dqz" and "dqv" (any case) own recording, "bmp", "png", "jpg", "gif" (as
  // written) picture; any other extension leaves the class as it was. 1.
  int ClassifyMediaFile(const CString& path);
  // The same with "mpa" a sound too and "exe" (any case) an own recording, after clearing
  // currentSurvey; a "cot" file draws the callouts active at `t` into the target DC. 1.
  int PrepareMediaFile(const CString& path, int64_t t);

  // ---- The callout worker ----
  // Starts the worker over the callouts first..last of the list (the list outlives the worker),
  // once the one before has ended; nothing when the list is empty or first is negative.
  void StartCalloutWorker(const CArray<CalloutRecord>* list, int first, int last);
  // For each callout from calloutFrom to calloutTo in turn: draws it into the target DC when the
  // time since the worker started lies in its span, else waits 20 ms; then the next one. 1.
  static UINT CalloutWorkerProc(LPVOID player);
  void OnCalloutWorkerEnd() {}
  // Waits for the callout worker to end.
  void JoinCalloutWorker();

  // ---- Still pictures ----
  // lastFrame becomes a copy of the rectangle of the bitmap, in its pixel format (unchanged when
  // the rectangle does not lie inside it).
  void CropLastFrame(Gdiplus::Bitmap* bitmap, const CRect& rect);
  // Fades the bitmap in (fadeIn) or out on the DC, 30 ms and a brightness of 5 per step.
  void FadeFrame(HDC dc, HBITMAP bitmap, BOOL fadeIn);
  // Draws caption `index` of the project manager into the target DC and rectangle.
  void DrawCaptionOnTarget(int index);

  // ---- Still preview ----
  void DrawFrame(HDC dc, const CRect* rect);
  void DrawFrameForEdit(HDC dc, const CRect* rect);
  // The picture of the position into the DC's rectangle, with the clip frames fetched afresh, as a
  // picture of its own: nothing else is shown or changed (no quiz page). Nothing while a play runs.
  void ComposeFrame(HDC dc, const CRect* rect);
  void ComposeClips(int64_t t, HDC dc, const CRect* rect, int edit);
  // Applies the entry's effect to the frame; what the effect writes into its settings stays in
  // the entry.
  void ApplyEffectEntry(EffectEntry* entry, Gdiplus::Bitmap** frame);
  static int FindActiveEffects(int* cursor, int64_t t, int count, const EffectEntry* entries, int* first, int* last);
  static int FindActiveEffectsFromStart(int64_t t, int count, const EffectEntry* entries, int* first, int* last);
  static void DrawMotion(MotionState* motion, RECT* p, RECT r, int64_t t, const ClipRecord* clip, Gdiplus::Graphics* g,
                         int* transformed, float* opacity);
  // `incoming`: the first picture of the clip that follows (null: the record's picture, or black).
  static void DrawTransition(Gdiplus::Graphics* g, HDC dc, Gdiplus::Bitmap* composed, const RECT* p, int64_t elapsed,
                             const TransitionRecord* transition, Gdiplus::Bitmap* incoming = nullptr);
  void DrawCallouts(HDC dc, int first, int64_t t);
  void DrawCallout(HDC dc, int index);
  void DrawTimelineItem(CalloutRecord* callout, CRect r, HDC dc);
  void DrawCaptions(int64_t t, HDC dc, const CRect* rect);
  void DrawCaption(int index, HDC dc, const CRect* rect);
  void UpdateSurveyPage(int64_t t, CRect rect);
  void ShowSurveyPage(int index, CRect rect);

 private:
  // The still preview: with edit 1 the clip frames are fetched afresh and the quiz page is updated.
  void DrawStill(HDC dc, const CRect* rect, int edit);
  bool surveyShown_ = false;
  bool engineStarted_ = false;
  const CArray<CalloutRecord>* calloutWorkerList_ = nullptr;
  std::thread calloutWorker_;
};
