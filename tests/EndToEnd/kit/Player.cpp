/*
 * The player's start-up runs inside an AppSession, and its play is observed through the main
 * window's play window. Window members are read inside OnUi and returned as a PlayState or a
 * count. OpenAndPlay starts a file as a user would, PlayToTheGate sets the hold before doing so,
 * and FollowPlayToEnd polls State and PlaysEnded until the play rests. A caller that follows a
 * later play takes the PlaysEnded count before starting it.
 */
#include "tests/EndToEnd/kit/Player.h"

#include "Montaro/App/QorEditor.h"
#include "Montaro/Lumivo/LumivoProgram.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"

namespace e2e {

namespace {
std::vector<std::string> Arguments(const std::string& file) {
  // The program's path comes first, as argv[0] does, so an empty `file` leaves one argument.
  std::vector<std::string> args{ProgramFolder() + "/lumivo"};
  if (!file.empty()) args.push_back(file);
  return args;
}
// The mean colour of the middle ninth of a window as it shows on the screen, 0xRRGGBB.
uint32_t MiddleColour(HWND hwnd) {
  int w = 0, h = 0;
  const std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  // Unreadable pixels give 0, the same value as a black picture.
  if (px.empty()) return 0;
  double sum[3] = {0, 0, 0};
  int n = 0;
  // For 320 x 240 this covers x 106 to 212 and y 80 to 159; the shifts 16, 8 and 0 pick red, green
  // and blue.
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += (px[static_cast<size_t>(y) * w + x] >> (16 - 8 * c)) & 0xFF;
  // A window one pixel wide or high has no middle ninth (0 up to 2 / 3 = 0), and this keeps the
  // division from a zero count.
  if (n == 0) return 0;
  return (uint32_t(sum[0] / n + 0.5) << 16) | (uint32_t(sum[1] / n + 0.5) << 8) | uint32_t(sum[2] / n + 0.5);
}

}  // namespace

Player::Player(const std::string& file)
    : AppSession(
          [file](CQorEditorApp* app) {
            std::vector<std::string> args = Arguments(file);
            std::vector<char*> argv;
            // The pointers lead into the strings of `args`, which must not change once they are
            // taken.
            for (std::string& a : args) argv.push_back(a.data());
            PrepareLumivoProgram(app, static_cast<int>(argv.size()), argv.data());
          },
          Arguments(file)) {}

// Closing here, while the object is still a Player, lets virtual calls reach its CloseButton; in
// the base destructor they no longer would.
Player::~Player() { Close(); }

CQorEditorDlg& Player::Main() { return *static_cast<CQorEditorDlg*>(App().m_pMainWnd); }

RECT Player::CloseButton() { return Main().m_rcCloseButton; }

Player::PlayState Player::State() {
  return OnUi([&] {
    PlayState s;
    CPlayWinDlg* play = Main().PlayWin();
    if (!play) return s;
    s.file = play->m_strFile;
    s.started = play->m_bStarted != 0;
    s.position = play->m_llPosition;
    s.duration = play->m_llDuration;
    if (play->m_dllPlayer) s.libraryPosition = play->m_dllPlayer->CurrentFramePTS(0, 0);
    const HWND host = play->m_wndVideoHost.GetSafeHwnd();
    s.colour = MiddleColour(host);
    // A COLORREF keeps red in its low byte while `colour` keeps it in the high one, so red and
    // blue are swapped before comparing: 0x302010 becomes 0x102030. A picture whose mean equals
    // the background counts as no picture.
    s.picture = host && s.colour != (RGB(GetBValue(play->m_wndVideoHost.m_crBackground),
                                         GetGValue(play->m_wndVideoHost.m_crBackground),
                                         GetRValue(play->m_wndVideoHost.m_crBackground)) &
                                     0xFFFFFF);
    return s;
  });
}

std::vector<uint32_t> Player::VideoPixels(int* width, int* height) {
  const HWND host = OnUi([&]() -> HWND {
    CPlayWinDlg* play = Main().PlayWin();
    return play ? play->m_wndVideoHost.GetSafeHwnd() : nullptr;
  });
  *width = *height = 0;
  return host ? user::TestDriver::ReadPixels(host, true, width, height) : std::vector<uint32_t>{};
}

int Player::PlaysEnded() {
  return OnUi([&] {
    CPlayWinDlg* play = Main().PlayWin();
    return play ? play->m_nPlaysEnded : 0;
  });
}

bool Player::OpenAndPlay(const std::string& file) {
  // Posted rather than sent, so the test goes on to ChooseFiles without waiting for the command to
  // be handled.
  PostMessage(MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  if (!ChooseFiles({file})) return false;
  Idle();
  const auto [list, row] = OnUi([&] {
    CDataManDlg* playlist = Main().Playlist();
    return std::make_pair(playlist ? playlist->GetSafeHwnd() : nullptr,
                          playlist ? POINT(playlist->PlaylistRowRect(0).CenterPoint()) : POINT{});
  });
  if (!list) return false;
  DoubleClick(list, row);
  return true;
}

void Player::HoldASecondIn(testkit::RunGate& gate) {
  OnUi([&] {
    // Positions here are in microseconds: a report at 960000 goes by, one at 1000000 is held. Once
    // the gate has been passed, later reports run on. The play window and its library must already
    // exist.
    Main().PlayWin()->m_dllPlayer->progressGate = [&gate](int64_t, int64_t position,
                                                          const std::atomic<bool>& stopping) {
      if (position >= 1000000 && gate.Passed() == 0) gate.Pass([&] { return stopping.load(); });
    };
  });
}

bool Player::PlayToTheGate(const std::string& file, testkit::RunGate& gate) {
  HoldASecondIn(gate);
  // Counted before the file is opened, so a play that ends early also ends the wait; the final
  // Held() then tells the two outcomes apart.
  const int ends = PlaysEnded();
  return OpenAndPlay(file) && WaitFor([&] { return gate.Held() || PlaysEnded() > ends; }, kLongLimit, kUiLookPace) &&
         gate.Held();
}

bool Player::FollowPlayToEnd(PlayState* seen, int endsBefore, std::chrono::milliseconds limit) {
  *seen = PlayState{};
  return WaitFor(
      [&] {
        // The count is read first: a play that comes to rest after it is seen at the next look.
        const int ended = PlaysEnded();
        const PlayState now = State();
        seen->file = now.file;
        seen->duration = now.duration;
        seen->libraryPosition = now.libraryPosition;
        // Keeps the furthest position: looks at 400, 1900 and 0 leave 1900. `picture` and
        // `started` likewise stay true once seen.
        seen->position = std::max(seen->position, now.position);
        if (now.picture) {
          seen->picture = true;
          seen->colour = now.colour;
        }
        seen->started = seen->started || now.started;
        // Both conditions are needed: `started` is also false before a play begins, and the count
        // alone would be satisfied while a further play is running.
        return ended > endsBefore && !now.started;
      },
      limit, kUiLookPace);
}

}  // namespace e2e
