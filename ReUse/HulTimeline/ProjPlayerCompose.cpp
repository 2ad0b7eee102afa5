// Preview composition: one frame of the project at a time t drawn into a DC (the still preview),
// and the effect hook that applies a track's special effects to the playing frames.
#include <cstring>
#include <memory>

#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/ProjPlayer.h"

using namespace Gdiplus;

void CProjPlayer::DrawFrame(HDC dc, const CRect* rect) { DrawStill(dc, rect, 0); }

void CProjPlayer::DrawFrameForEdit(HDC dc, const CRect* rect) { DrawStill(dc, rect, 1); }

void CProjPlayer::DrawStill(HDC dc, const CRect* rect, int edit) {
  if (playing || !dc || !rect || rect->IsRectEmpty() || !projectManager) return;
  targetDC = dc;
  targetRect = *rect;
  ComposeClips(projectManager->position, dc, rect, edit);
  DrawCallouts(dc, 0, projectManager->position);
  DrawCaptions(projectManager->position, dc, rect);
  if (edit) UpdateSurveyPage(projectManager->position, *rect);
  projectManager->playStateFlags[1] = projectManager->playStateFlags[2] = 1;
}

void CProjPlayer::ComposeClips(int64_t t, HDC dc, const CRect* rect, int edit) {
  CQorProjManager* pm = projectManager;
  ProjectRecord* project = pm ? pm->GetCurrentProject() : nullptr;
  if (!project || !rect) return;
  const CRect R = *rect;
  const int W = R.Width();
  const int H = R.Height();
  if (W <= 0 || H <= 0) return;
  auto* composition = new Bitmap(W, H, PixelFormat32bppARGB);
  // The composition's own rectangle: clips are placed from its corner, and it is drawn into R at the
  // end (R may lie anywhere in its window).
  const CRect A(0, 0, W, H);
  auto* g = new Graphics(composition);
  // The picture starts opaque black, as a played or produced frame does: the transparent parts of a
  // picture clip (and any part no clip covers) show black, not what the window showed before.
  g->Clear(Color(0xFF000000));
  static const int kSelector = 1;
  for (int j = 0; j < static_cast<int>(project->tracks.size()); ++j) {
    if (project->tracks[static_cast<size_t>(j)].kind != kTrackVideo) continue;
    int clipIndex = -1;
    BitmapRef source = pm->GetClipFrameAtTime(j, &clipIndex, nullptr, t, &kSelector, edit);
    if (!source) continue;
    ClipRecord* clip = pm->GetClip(j, clipIndex);
    if (!clip) continue;
    if (edit) clip->cachedFrame = source;
    Bitmap* F = frameops::CloneFull(source.get());
    const ClipVideoConfig* config = clip->videoConfig.get();
    if (config) {
      F = frameops::Crop(F, config->crop);
      if (!F) continue;
      frameops::Flip(F, config->flip);
      if (config->rotation > 0) {
        Bitmap* canvasOf = clip->cachedFrame ? clip->cachedFrame.get() : source.get();
        F = frameops::Rotate(F, config->rotation, static_cast<int>(canvasOf->GetWidth()),
                             static_cast<int>(canvasOf->GetHeight()));
      }
      frameops::AdjustColors(&F, *config);
    }
    if (!F) continue;
    CRect P;
    const StoredRectF placement = config ? config->placement : StoredRectF{};
    P.left = static_cast<int>(W * placement.X / 100 + A.left);
    P.top = static_cast<int>(H * placement.Y / 100 + A.top);
    P.right = static_cast<int>((placement.X + placement.Width) * W / 100 + A.left);
    P.bottom = static_cast<int>((placement.Y + placement.Height) * H / 100 + A.top);
    if (P.IsRectEmpty()) {
      if (j == 0) {
        P = A;
      } else {
        P.left = static_cast<int>(W * 30 / 100.0 + A.left);
        P.top = static_cast<int>(H * 30 / 100.0 + A.top);
        P.right = static_cast<int>(W * 30 / 100.0 + P.left);
        P.bottom = static_cast<int>(H * 30 / 100.0 + P.top);
      }
    }
    float opacity = 1.0f;
    int transformed = 0;
    const int list = project->tracks[static_cast<size_t>(j)].effectListIndex;
    if (list >= 0 && list < pm->effectLists.GetSize() && !pm->effectLists[list].entries.empty()) {
      // The project's own entries: what an effect writes into its settings stays in the project.
      std::vector<EffectEntry>& entries = pm->effectLists[list].entries;
      int first = -1, last = -1;
      FindActiveEffectsFromStart(t, static_cast<int>(entries.size()), entries.data(), &first, &last);
      for (int e = first; e >= 0 && e <= last; ++e) ApplyEffectEntry(&entries[static_cast<size_t>(e)], &F);
    }
    if (!F) continue;
    if (clip->overlay) {
      RECT p = P;
      DrawMotion(clip->overlay->motionState.get(), &p, A, t, clip, g, &transformed, &opacity);
      P = p;
      if (const auto& composite = GetPlaybackHooks().compositeClipFrame)
        composite(g, P, F, *clip->overlay, composition);
    }
    if (j == 0) frameops::DrawWithOpacity(g, F, Rect(0, 0, P.Width(), P.Height()), opacity);
    if (clip->transition && t >= clip->transition->start && t < clip->transition->start + clip->transition->duration) {
      // Where the frame went into the composition: the first track's frame lies at its corner. The
      // transition leads from what the composition shows there, as in a play.
      const CRect area = j == 0 ? CRect(0, 0, P.Width(), P.Height()) : P;
      const RECT p = area;
      // The transition leads into the first picture of the clip that follows on the track.
      Bitmap* incoming = nullptr;
      const ClipRecord* next = pm->GetClip(j, clipIndex + 1);
      if (next && next->start <= clip->start + clip->timelineLength + 1) {
        int nextIndex = -1;
        BitmapRef first = pm->GetClipFrameAtTime(j, &nextIndex, nullptr, next->start, &kSelector, edit);
        if (first && nextIndex == clipIndex + 1) {
          incoming = frameops::CloneFull(first.get());
          if (const ClipVideoConfig* c = next->videoConfig.get(); c && incoming) {
            incoming = frameops::Crop(incoming, c->crop);
            frameops::Flip(incoming, c->flip);
            frameops::AdjustColors(&incoming, *c);
          }
        }
      }
      std::unique_ptr<Bitmap> outgoing;
      Bitmap* under = composition;
      if (area != A) {
        const CRect inside = area & A;
        if (inside != area) {
          under = nullptr;  // a rectangle that leaves the picture has no whole picture under it
        } else {
          outgoing.reset(composition->Clone(Rect(area.left, area.top, area.Width(), area.Height()),
                                            composition->GetPixelFormat()));
          under = outgoing.get();
        }
      }
      if (under) DrawTransition(g, dc, under, &p, t - clip->transition->start, clip->transition.get(), incoming);
      delete incoming;
    }
    delete F;
    if (transformed) g->ResetTransform();
  }
  delete g;
  pm->positionFrame = AdoptBitmap(frameops::CloneFull(composition));
  lastFrame = pm->positionFrame;
  if (lastFrame) {
    Graphics onDC(dc);
    onDC.DrawImage(lastFrame.get(), Rect(R.left, R.top, W, H));
  }
  delete composition;
}

void CProjPlayer::ApplyEffectEntry(EffectEntry* entry, Bitmap** frame) {
  if (!entry || !frame || !*frame) return;
  // The area goes in percent: the effect engine makes the pixels of it, and holds a damaged area
  // to what a frame can have.
  if (const auto& apply = GetPlaybackHooks().applyEffect) apply(entry->effectId, entry->area, frame, &entry->params);
}

int CProjPlayer::FindActiveEffects(int* cursor, int64_t t, int count, const EffectEntry* entries, int* first,
                                   int* last) {
  *first = *last = -1;
  if (!entries || count <= 0) return 0;
  for (int i = cursor && *cursor > 0 ? *cursor : 0; i < count; ++i) {
    const EffectEntry& e = entries[i];
    if (e.start - e.leadIn <= t && t < e.start + e.duration + e.leadOut) {
      if (*first == -1) {
        *first = i;
        if (cursor) *cursor = i;
      }
      *last = i;
    }
    if (e.start > t) break;
  }
  return 1;
}

int CProjPlayer::FindActiveEffectsFromStart(int64_t t, int count, const EffectEntry* entries, int* first, int* last) {
  int cursor = 0;
  return FindActiveEffects(&cursor, t, count, entries, first, last);
}

int CProjPlayer::EffectHook(int64_t t, Bitmap** frame, PlayTrack* track, void* user) {
  auto* self = static_cast<CProjPlayer*>(user);
  if (!self || !track || !frame || !*frame || !track->effectList || track->effectList->entries.empty()) return 1;
  const std::vector<EffectEntry>& entries = track->effectList->entries;
  int first = -1, last = -1;
  FindActiveEffects(&track->effectCursor, t, static_cast<int>(entries.size()), entries.data(), &first, &last);
  // The play's list is a copy the editor shares: each frame's effect works on a copy of its entry.
  for (int e = first; e >= 0 && e <= last; ++e) {
    EffectEntry entry = entries[static_cast<size_t>(e)];
    self->ApplyEffectEntry(&entry, frame);
  }
  return 1;
}

void CProjPlayer::DrawMotion(MotionState* motion, RECT* p, RECT r, int64_t t, const ClipRecord* clip, Graphics* g,
                             int* transformed, float* opacity) {
  const PlaybackHooks& hooks = GetPlaybackHooks();
  MotionView view;
  if (!motion || !p || !clip || !hooks.viewMotion || !hooks.viewMotion(motion, &view)) return;
  if (!view.name || !view.name[0] || view.presetIndex < 0 || !view.pathCursor || !view.keyCursor) return;
  const int w0 = p->right - p->left;
  const int h0 = p->bottom - p->top;
  const float f = static_cast<float>((t - clip->start) / 5000.0);
  bool ran = false;
  if (*view.pathCursor < view.pathCount && hooks.pathPosition) {
    const POINT fallback = {p->left + w0 / 2, p->top + h0 / 2};
    const POINT q = hooks.pathPosition(motion, f, view.pathCursor, r, fallback);
    p->left = q.x - w0 / 2;
    p->top = q.y - h0 / 2;
    p->right = p->left + w0;
    p->bottom = p->top + h0;
    ran = true;
  }
  if (*view.keyCursor < view.keyCount && hooks.interpolateKeyframe) {
    const float cx = (p->left + p->right) / 2.0f;
    const float cy = (p->top + p->bottom) / 2.0f;
    const InterpolatedKeyframe k = hooks.interpolateKeyframe(motion, f, view.keyCursor);
    const float w = w0 * k.scaleX;
    const float h = h0 * k.scaleY;
    p->left = static_cast<LONG>(cx - w / 2);
    p->top = static_cast<LONG>(cy - h / 2);
    p->right = static_cast<LONG>(p->left + w);
    p->bottom = static_cast<LONG>(p->top + h);
    if (k.opacity >= 0 && k.angle != 0 && g) {
      g->RotateTransform(static_cast<REAL>(k.angle), MatrixOrderPrepend);
      g->TranslateTransform(static_cast<REAL>(p->right - p->left) / 2, static_cast<REAL>(p->bottom - p->top) / 2,
                            MatrixOrderAppend);
      if (transformed) *transformed = 1;
    }
    if (opacity) *opacity = k.opacity / 100.0f;
    ran = true;
  }
  if (!ran) {
    *view.keyCursor = *view.pathCursor = 0;
    if (view.spareCursor) *view.spareCursor = 0;
  }
}

void CProjPlayer::DrawTransition(Graphics* g, HDC dc, Bitmap* composed, const RECT* p, int64_t elapsed,
                                 const TransitionRecord* transition, Bitmap* incoming) {
  if (!p || !transition) return;
  frameops::DrawTransitionStep(g, dc, composed, *p, elapsed, *transition, incoming);
}

void CProjPlayer::DrawCallouts(HDC dc, int first, int64_t t) {
  CQorProjManager* pm = projectManager;
  if (!pm) return;
  pm->firstActiveCallout = -1;
  for (int i = first < 0 ? 0 : first; i < pm->calloutList.GetSize(); ++i) {
    const CalloutRecord& c = pm->calloutList[i];
    if (t >= c.start + c.duration) continue;
    if (c.start > t) break;
    if (pm->firstActiveCallout < 0) pm->firstActiveCallout = i;
    pm->lastActiveCallout = i;
    DrawCallout(dc, i);
  }
}

void CProjPlayer::DrawCallout(HDC dc, int index) {
  currentCallout = index;
  if (projectManager && index >= 0 && index < projectManager->calloutList.GetSize())
    DrawTimelineItem(&projectManager->calloutList[index], targetRect, dc);
}

void CProjPlayer::DrawTimelineItem(CalloutRecord* c, CRect R, HDC dc) {
  if (!c || !dc || !projectManager) return;
  // The shape's path text: the callout's own, else the shape table's entry of its shape id.
  CString data = c->shapePath;
  if (data.IsEmpty()) {
    const CString shape = c->ShapeIdText();
    const CStringArray& ids = projectManager->tableAColumns[1];
    const CStringArray& paths = projectManager->tableAColumns[2];
    for (int i = 0; i < ids.GetSize() && i < paths.GetSize(); ++i) {
      if (ids[i] == shape) {
        data = paths[i];
        break;
      }
    }
  }
  // The path data without its "path=" prefix and quotes.
  data.TrimLeft("path=\"");
  data.TrimRight("\"");
  if (data.IsEmpty()) return;
  if (c->styleBytes144[1] == 0) c->styleBytes144[1] = 1;
  // Drawn as the play draws it into its frames: from the play rectangle's corner, the text in the
  // callout's font and colour, the picture through the shape's outline.
  CAVPlayer::DrawCalloutItem(dc, R, c, data);
}

void CProjPlayer::DrawCaptions(int64_t t, HDC dc, const CRect* rect) {
  CQorProjManager* pm = projectManager;
  if (!pm) return;
  pm->firstActiveCaption = pm->lastActiveCaption = -1;
  for (int i = 0; i < pm->captionList.GetSize(); ++i) {
    const CaptionRecord& c = pm->captionList[i];
    if (c.start > t) break;
    if (t < c.start + c.duration) {
      if (pm->firstActiveCaption < 0) pm->firstActiveCaption = i;
      pm->lastActiveCaption = i;
      DrawCaption(i, dc, rect);
    }
  }
}

void CProjPlayer::DrawCaption(int index, HDC dc, const CRect* rect) {
  CQorProjManager* pm = projectManager;
  if (!pm || !rect || index < 0 || index >= pm->captionList.GetSize()) return;
  const CaptionRecord& c = pm->captionList[index];
  const float progress =
      c.duration > 0 ? static_cast<float>(pm->position - c.start) / static_cast<float>(c.duration) : 0.0f;
  if (const auto& draw = GetPlaybackHooks().drawCaption) draw(dc, *rect, c, progress);
}

void CProjPlayer::UpdateSurveyPage(int64_t t, CRect rect) {
  CQorProjManager* pm = projectManager;
  if (surveyShown_) {
    if (const auto& hide = GetPlaybackHooks().hideSurvey) hide();
    surveyShown_ = false;
  }
  if (!pm || currentSurvey < 0 || currentSurvey >= pm->surveyList.GetSize()) return;
  ProjectRecord* project = pm->GetCurrentProject();
  const float rate = project && project->videoInfo.frameRate >= 0.0001f ? project->videoInfo.frameRate : 15.0f;
  const int64_t step = static_cast<int64_t>(1000.0 / rate);
  for (int i = 0; i < pm->surveyList.GetSize(); ++i) {
    const int64_t start = pm->surveyList[i].start;
    if (start <= t && t < start + step) {
      ShowSurveyPage(i, rect);
      currentSurvey = i;
      return;
    }
  }
}

void CProjPlayer::ShowSurveyPage(int index, CRect rect) {
  CQorProjManager* pm = projectManager;
  if (!pm || currentSurvey < 0 || currentSurvey >= pm->surveyList.GetSize()) return;
  if (index < 0 || index >= pm->surveyList.GetSize()) return;
  if (const auto& show = GetPlaybackHooks().showSurvey) {
    // The still's page holds no play: nothing goes on when it is answered.
    show(surveyParent ? surveyParentWindow : nullptr, rect, pm->surveyList[index], nullptr);
    surveyShown_ = true;
  }
}
