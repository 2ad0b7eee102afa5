#include "Montaro/App/CaptionRenderer.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Compose/MotionManager.h"
#include "platform/mfc/CDC.h"

namespace {

std::atomic<CTextEffectManager*> g_styles{nullptr};
std::atomic<CMotionManager*> g_motions{nullptr};

// The style preset the caption names by its index; preset 0 is "no effect".
TextEffectPreset* StylePresetOf(const CaptionRecord& caption) {
  CTextEffectManager* styles = g_styles.load();
  const int i = captionfields::StyleIndex(caption);
  if (!styles || i < 1 || i >= styles->presets.GetSize()) return nullptr;
  return &styles->presets[i];
}

// The motion preset the caption names by its index, for a caption without a motion object.
MotionPreset* MotionPresetOf(const CaptionRecord& caption) {
  CMotionManager* motions = g_motions.load();
  const int i = captionfields::AnimationIndex(caption);
  if (!motions || i < 1 || i >= motions->presets.GetSize()) return nullptr;
  return &motions->presets[i];
}

}  // namespace

void SetCaptionPresets(CTextEffectManager* styles, CMotionManager* motions) {
  g_styles.store(styles);
  g_motions.store(motions);
}

void ClearCaptionPresets(CTextEffectManager* styles, CMotionManager* motions) {
  g_styles.compare_exchange_strong(styles, nullptr);
  g_motions.compare_exchange_strong(motions, nullptr);
}

void DrawCaptionRecord(HDC dc, const RECT& frame, const CaptionRecord& caption, float progress) {
  // A caption without text is still drawn: its back box (and its picture) show on their own.
  if (!dc) return;
  // The drawing may change its style (the face-name fall-back): it draws from a copy, and the
  // motion's progress goes into a motion of the call's own, so the caption and its motion object,
  // which the play list's copy and the editor share, are never written from a player's thread.
  std::vector<char> text(caption.text.GetString(), caption.text.GetString() + caption.text.GetLength() + 1);
  CaptionStyle style;
  style.text = text.data();
  style.font = *captionfields::Font(caption);
  style.position =
      Gdiplus::RectF(caption.position.X, caption.position.Y, caption.position.Width, caption.position.Height);
  style.outlineWidth = layout::GetI32(caption.style112, 0);
  style.outlineColour = static_cast<int32_t>(captionfields::OutlineColor(caption));
  style.textColour = static_cast<int32_t>(captionfields::TextColor(caption));
  style.transparency = captionfields::Transparency(caption);
  style.backColour = static_cast<int32_t>(captionfields::BackColor(caption));
  style.effect = StylePresetOf(caption);
  MotionState motion;
  if (const CaptionMotionState* own = captionfields::AnimationState(caption))
    motion = *own;
  else
    motion.preset = MotionPresetOf(caption);
  if (motion.preset) {
    motion.progress = progress;
    style.motion = &motion;
  }
  CDC cdc;
  cdc.Attach(dc);
  CTextEffectManager::DrawCaption(&cdc, frame, nullptr, &style);
  cdc.Detach();
}

CaptionMotionPose SampleCaptionMotion(MotionState* motion, const RECT& frameRect, POINT centre) {
  CaptionMotionPose pose;
  pose.centre = centre;
  if (!motion || !motion->preset) return pose;
  MotionPreset* preset = motion->preset;
  const float t = motion->progress;
  if (preset->segmentCount > 0 && preset->segments) {
    int cursor = 0;
    RECT frame = frameRect;
    pose.centre = CMotionManager::GetPathPosition(t, &cursor, preset->segmentCount, preset->segments, &frame, centre);
  }
  int cursor = 0;
  const MotionKeyframe k = CMotionManager::InterpolateKeyframe(t, &cursor, preset->keyframeCount, preset->keyframes);
  pose.scaleX = k.scaleX;
  pose.scaleY = k.scaleY;
  pose.rotation = k.rotation;
  pose.opacity = k.opacity;
  return pose;
}
