// The frame renderers of the editor, handed to the playback engine and the preview player: colour
// adjustment and compositing of clip frames, the video effects, motions, captions, callout shapes
// and picture transitions.
#pragma once

// Fills the playback engine's table of renderers.
void InstallPlaybackRenderers();
