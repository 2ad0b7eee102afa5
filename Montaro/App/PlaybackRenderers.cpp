#include "Montaro/App/PlaybackRenderers.h"

#include "ReUse/HulTimeline/PlaybackHooks.h"

void InstallPlaybackRenderers() {
  PlaybackHooks hooks;
  SetPlaybackHooks(hooks);
}
