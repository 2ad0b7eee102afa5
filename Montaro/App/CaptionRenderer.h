// The caption drawing of the players: a caption record's text-style part handed to the text-effect
// drawing with the caption's style preset and its motion at the caption's progress, and the
// sampler through which that drawing asks a caption motion where the caption stands.
#pragma once

#include "Montaro/TextEffect/TextEffectManager.h"
#include "platform/base/base.h"

struct CaptionRecord;
class CMotionManager;

// The caption style presets and caption motions the captions are drawn with; the main window
// names its own once the start-up loader has filled them, and takes them back (null) before they
// go. Without them a caption is drawn without its text effect, and a caption whose motion object
// was not made in this run (a project read from its file) stands still.
void SetCaptionPresets(CTextEffectManager* styles, CMotionManager* motions);
// Takes the presets back when they are the ones named.
void ClearCaptionPresets(CTextEffectManager* styles, CMotionManager* motions);

// Draws the caption into the DC over the frame rectangle, moved by its motion at `progress` (the
// caption's share of its duration). The record is not changed.
void DrawCaptionRecord(HDC dc, const RECT& frame, const CaptionRecord& caption, float progress);

// The pose of a caption motion at the progress stored in it: the point of its path (when it has
// segments) and the keyframe interpolated there, both searched from the start.
CaptionMotionPose SampleCaptionMotion(MotionState* motion, const RECT& frameRect, POINT centre);
