// The frame renderers of the editor, handed to the playback engine and the preview player: colour
// adjustment and compositing of clip frames, the video effects, clip motions, callout shapes,
// picture transitions, and captions with their text effects and motions.
#pragma once

class CVideoEffectManager;

// The video-effect manager whose routines, default pictures and particle pictures the players draw
// with; the start-up loader fills it from the shipped effect data.
CVideoEffectManager& EditorVideoEffects();

// Fills the playback engine's table of renderers.
void InstallPlaybackRenderers();
