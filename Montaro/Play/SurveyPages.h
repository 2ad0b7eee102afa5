// The quiz pages that the playback engine and the still preview open at a quiz item. A page
// belongs to the thread that opens it, as its messages are served by that thread: the engine's
// compose thread serves its page while the play waits for the viewer, the user-interface thread
// serves the page of the still preview. Each thread keeps one page per parent window; a thread's
// pages go with the thread. Only a page's own thread moves it: when the play window goes into or out
// of full screen, the engine's compose thread moves its page as it sees the play's target move
// (CAVPlayer::MoveTarget), and the play window moves the pages of its own thread.
#pragma once

#include <functional>

#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "platform/base/base.h"

class CPlaySurveyDlg;

// Shows the item on the calling thread's page of that parent (made on first use), moved over the
// rectangle (client coordinates of the parent, screen coordinates without one) with its
// controls enabled; the page's "Commit anwser" calls `resume` (the resume of the play the quiz
// holds; empty: none). The page is owned by the parent's top-level window as it stands now and is
// topmost exactly while that window is, so it shows over the play window in the editor and in full
// screen alike.
void ShowSurveyPage(HWND parent, const RECT& rect, const SurveyRecord& survey,
                    const std::function<void()>& resume = nullptr);
// After the parent moved (into or out of full screen): the calling thread's page of that parent,
// when it is shown, is owned and banded as ShowSurveyPage does it and moved over the rectangle; its
// question and answers stay as the viewer left them.
void MoveSurveyPages(HWND parent, const RECT& rect);
// Hides the calling thread's pages and disables their controls.
void HideSurveyPages();
// The calling thread's page of that parent, null when it has none.
CPlaySurveyDlg* FindSurveyPage(HWND parent);
// Fills the quiz slots of the engine's table with the functions above.
void InstallSurveyPageHooks(PlaybackHooks* hooks);
