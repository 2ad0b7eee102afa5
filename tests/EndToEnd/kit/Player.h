// The player (Lumivo) in an end-to-end test: the player program's own start-up, with a file on its
// command line as the editor gives it, run as an AppSession. Built into the player's test program
// only (its windows are the player's build of the shell).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/EndToEnd/kit/AppSession.h"
#include "tests/support/RunGate.h"

class CQorEditorDlg;

namespace e2e {

class Player : public AppSession {
 public:
  // Starts the player as its program does with `file` as its argument (none when empty).
  explicit Player(const std::string& file);
  ~Player() override;

  // The main window object; only to be used inside OnUi.
  CQorEditorDlg& Main();

  // What the play window shows.
  struct PlayState {
    std::string file;
    bool started = false;  // a play is under way
    int64_t position = 0;  // ms
    int64_t duration = 0;  // ms
    // Where the library's play stands (ms): at the end of a play, the file's length, or the last
    // picture's time in a file whose length is not told.
    int64_t libraryPosition = 0;
    bool picture = false;  // the video area shows a picture (not its bare background)
    uint32_t colour = 0;   // the mean colour of the middle of the video area, 0xRRGGBB
  };
  PlayState State();
  // The pixels of the play window's video area as it shows on the screen (0xRRGGBB, rows top-down)
  // and its size.
  std::vector<uint32_t> VideoPixels(int* width, int* height);
  // How many plays have come to rest so far (ended, or stopped).
  int PlaysEnded();
  // As the user starts a file's play: Open, the file chosen in the file dialog, then a double
  // click on its row of the playlist. False when the dialog took no file or there is no playlist.
  bool OpenAndPlay(const std::string& file);
  // Holds the plays at `gate` at their first report a second in (at the gate's first pass only; a
  // play that is stopped meanwhile goes on through it). The gate must outlive the player.
  void HoldASecondIn(testkit::RunGate& gate);
  // OpenAndPlay with the play held a second in (HoldASecondIn): false when the play did not start
  // or ended before it was held.
  bool PlayToTheGate(const std::string& file, testkit::RunGate& gate);
  // Follows the play until it has come to rest at its end: until more plays have come to rest
  // than `endsBefore` (PlaysEnded before the step that started it; 0 for the play of the file the
  // player was started with), so that a play that ends before the first look is seen ended all
  // the same. The furthest position seen, the library's position at the end and whether a picture
  // was shown on the way go into *seen. False when it did not end in time. (While the play runs,
  // the window may not get to paint every picture on a busy machine; the last picture stays shown
  // after the end.)
  bool FollowPlayToEnd(PlayState* seen, int endsBefore = 0, std::chrono::milliseconds limit = kLongLimit);

 protected:
  RECT CloseButton() override;
};

}  // namespace e2e
