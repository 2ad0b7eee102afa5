/*
 * Connects the libraries to the window system and to one another by handing them functions and
 * hook tables, and keeps the one model-services object, which is built on first use.
 */
#include "Montaro/App/EngineServices.h"

#include "Montaro/App/MediaModelServices.h"
#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/Play/SurveyPages.h"
#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "platform/mm/MmHooks.h"
#include "platform/user/WinUser.h"

namespace {

BOOL PostWindowMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(window, msg, wParam, lParam);
}

}  // namespace

IModelServices* EditorModelServices() {
  static MediaModelServices services;
  return &services;
}

void InstallEngineServices() {
  mmSetWindowMessagePoster(&PostWindowMessage);
  SetDefaultMessageSender(
      [](HWND window, UINT msg, WPARAM wParam, LPARAM lParam) { return ::SendMessage(window, msg, wParam, lParam); });
  SetGdiplusModelDeleters();
  // Has to come before the survey hooks: it stores a table begun from an empty PlaybackHooks, so
  // hooks set earlier would be lost.
  InstallPlaybackRenderers();
  // The quiz page that a play opens at a quiz item.
  PlaybackHooks hooks = GetPlaybackHooks();
  InstallSurveyPageHooks(&hooks);
  SetPlaybackHooks(hooks);
}
