/*
 * Runs a test case against a real X display and judges what its screen shows. SetUp brings up the
 * display, points the environment at it and installs a seat on its own connection for input;
 * TearDown takes these down in reverse, after checking the window manager and the program's X
 * errors. The looks in between read a window's pixels twice, from the program and from the screen,
 * and compare them at the same place. A window manager may also be started late, on a thread that
 * stays until the case ends.
 */
#include "tests/EndToEnd/Display/DisplayCase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace e2e {

namespace {

std::string RunFolder() { return ProgramCopyRoot().empty() ? ProgramFolder() : ProgramCopyRoot(); }

// Two pixels alike: each channel within a small distance (the display may dither nothing, but a
// scaled picture's edge may round differently).
bool Alike(uint32_t a, uint32_t b) {
  // The lowest three bytes are compared one by one and the top byte is ignored. A channel of 0xE0
  // against 0xE8 differs by 8 and is still alike; against 0xE9 it is not.
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

// Also true for the all-zero rectangle that OnScreen returns when a corner cannot be converted.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// GoogleTest puts this into the test's name, so each manager's name must be unique and made of
// letters, digits and underscores.
std::string ManagerName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

void DisplayCase::SetUp() {
  // The screen of the process is the first case's.
  static bool used = false;
  // A skipped case still goes through TearDown, with display_ and seat_ null, so the steps there
  // must allow for both.
  if (used) GTEST_SKIP() << "one case of the display tier runs in a process (ctest runs each in its own)";
  used = true;
  // When attached to a display named by this variable, no manager is asked for, whatever the
  // parameter says.
  const char* attach = std::getenv("MONTARO_DISPLAY_ATTACH");
  display_ = std::make_unique<XDisplay>(attach ? std::string("none") : ManagerAtStart(), RunFolder() + "/Display",
                                        attach ? attach : "");
  ASSERT_TRUE(display_->Up()) << display_->Problem();
  setenv("DISPLAY", display_->Name().c_str(), 1);
  setenv("MONTARO_HEADLESS", "0", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  seat_ = std::make_unique<XSeat>(display_->Name());
  ASSERT_TRUE(seat_->Connected()) << "No XTest input on " << display_->Name();
  // Undone by LeaveConnection in EndSeat, which must come before the seat that holds the
  // connection is destroyed.
  OwnConnection(seat_->Connection());
  InstallSeat(seat_.get());
}

bool DisplayCase::Attached() { return std::getenv("MONTARO_DISPLAY_ATTACH") != nullptr; }

// Call it at most once in a case: the thread member and the promise each serve a single start.
// ManagerStarted then collects the result.
void DisplayCase::StartManagerOnFirstWindow() {
  lateManager_ = std::thread([this] {
    const auto ended = [&] {
      std::lock_guard<std::mutex> l(lateMutex_);
      return caseEnded_;
    };
    // The wait also ends when the case does, so that joining the thread need not last the whole
    // step limit. In that case no manager is started and the promise gets false.
    const bool up = WaitFor([&] { return ended() || display_->ShownWindows() > 0; }, kStepLimit) && !ended() &&
                    display_->StartManager(GetParam());
    managerUp_.set_value(up);
    // The manager is this thread's child, which the system ends with the thread that started it:
    // the thread stays until the case ends.
    std::unique_lock<std::mutex> l(lateMutex_);
    // The condition is checked before sleeping, so a case that ended before this point is not
    // missed.
    lateEnd_.wait(l, [&] { return caseEnded_; });
  });
}

bool DisplayCase::ManagerStarted() {
  std::future<bool> up = managerUp_.get_future();
  // Twice the step limit, because the thread may spend one whole limit waiting for the first
  // window before it starts the manager. Running out of time counts as not started. The future can
  // be taken only once.
  return up.wait_for(kStepLimit + kStepLimit) == std::future_status::ready && up.get();
}

void DisplayCase::EndLateManager() {
  if (!lateManager_.joinable()) return;
  {
    // The lock must be released before the join, since the thread needs the same mutex to see the
    // flag and leave.
    std::lock_guard<std::mutex> l(lateMutex_);
    caseEnded_ = true;
  }
  lateEnd_.notify_all();
  lateManager_.join();
}

void DisplayCase::TearDown() {
  InstallSeat(nullptr);
  // After EndTheServer the manager is expected to be gone, so neither it nor the screen is looked
  // at.
  if (display_ && display_->Up() && !serverEnded_) {
    EXPECT_TRUE(display_->ManagerRuns()) << "the window manager " << GetParam() << " ended during the case";
    if (HasFailure()) SaveScreen("at the end");
  }
  for (const std::string& error : ProgramErrors())
    ADD_FAILURE() << "A request of the program's to the X display failed (the program would end): " << error;
  EndSeat();
  // (A manager started late ends with the thread that started it.)
  EndLateManager();
  // Last, because the late thread uses display_ until it is joined and the seat is connected to
  // it.
  display_.reset();
}

// May run twice, from EndTheServer and again from TearDown; the second time seat_ is null and
// nothing is left to do.
void DisplayCase::EndSeat() {
  InstallSeat(nullptr);
  if (seat_) LeaveConnection(seat_->Connection());
  seat_.reset();
}

// The seat leaves first, while its server is still there. Methods that go through seat_, such as
// OnScreen, must not be called afterwards.
void DisplayCase::EndTheServer() {
  EndSeat();
  serverEnded_ = true;
  if (display_) display_->EndServer();
}

RECT DisplayCase::OnScreen(HWND hwnd, const RECT& client) {
  POINT topLeft{}, bottomRight{};
  if (!seat_->ToRoot(hwnd, POINT{client.left, client.top}, &topLeft) ||
      !seat_->ToRoot(hwnd, POINT{client.right, client.bottom}, &bottomRight))
    return RECT{};
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

RECT DisplayCase::XWindowRect(HWND top) { return seat_->RootRectOf(seat_->ShownWindowOf(top)); }

std::vector<uint32_t> DisplayCase::ScreenOver(HWND hwnd, const RECT& client, int* width, int* height) {
  *width = *height = 0;
  const RECT area = OnScreen(hwnd, client);
  if (Empty(area)) return {};
  std::vector<uint32_t> pixels = display_->ReadArea(area, width, height);
  // Clears the top byte, so that pixels can be compared as plain colour values.
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

double DisplayCase::ShownShare(HWND top) {
  int w = 0, h = 0;
  const std::vector<uint32_t> own = user::TestDriver::ReadPixels(top, false, &w, &h);
  const RECT place = XWindowRect(top);
  if (own.empty() || Empty(place)) return 0;
  int sw = 0, sh = 0;
  const std::vector<uint32_t> shown = display_->ReadArea(place, &sw, &sh);
  if (shown.empty()) return 0;
  // The part of the window on the screen, compared pixel by pixel; what lies off the screen counts
  // as not shown.
  const int offX = std::max<int>(0, -place.left), offY = std::max<int>(0, -place.top);
  size_t alike = 0;
  for (int y = 0; y < sh && y + offY < h; ++y)
    for (int x = 0; x < sw && x + offX < w; ++x)
      if (Alike(shown[static_cast<size_t>(y) * sw + x], own[static_cast<size_t>(y + offY) * w + x + offX])) ++alike;
  // Divided by the whole window's pixels, not just those on the screen: a window 400 wide with its
  // left edge at -100 has 300 columns to compare and reaches 0.75 at most.
  return static_cast<double>(alike) / own.size();
}

size_t DisplayCase::CoveredIn(HWND hwnd, const RECT& client) {
  const HWND top = ::GetAncestor(hwnd, GA_ROOT);
  int w = 0, h = 0;
  const std::vector<uint32_t> own = user::TestDriver::ReadPixels(top, false, &w, &h);
  const RECT place = XWindowRect(top), area = OnScreen(hwnd, client);
  const size_t all = static_cast<size_t>(std::max<LONG>(0, area.right - area.left)) *
                     static_cast<size_t>(std::max<LONG>(0, area.bottom - area.top));
  // Without pixels to compare, the whole area counts as covered.
  if (own.empty() || Empty(place) || Empty(area)) return all;
  int sw = 0, sh = 0;
  const std::vector<uint32_t> shown = display_->ReadArea(area, &sw, &sh);
  if (shown.empty()) return all;
  // What lies off the screen counts as covered.
  size_t covered = all - static_cast<size_t>(sw) * static_cast<size_t>(sh);
  const LONG fromX = std::max<LONG>(0, area.left), fromY = std::max<LONG>(0, area.top);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      // From a screen position to one in the window's own picture. With the area's left at -20 and
      // the window's at -50, the first column read is screen column 0, which is the window's
      // column 50.
      const LONG ox = fromX - place.left + x, oy = fromY - place.top + y;
      if (ox < 0 || oy < 0 || ox >= w || oy >= h ||
          !Alike(shown[static_cast<size_t>(y) * sw + x], own[static_cast<size_t>(oy) * w + ox]))
        ++covered;
    }
  return covered;
}

std::string DisplayCase::Title(HWND top) { return seat_->TitleOf(seat_->ShownWindowOf(top)); }

// Fails on a single entry that is untitled or owned. The main window must be listed under its own
// title too, except with the manager "none", where it may be absent. The text in seen is filled in
// either way, for the failure message.
bool DisplayCase::TaskbarNamesEachEntry(HWND main, std::string* seen) {
  bool named = true;
  seen->clear();
  // (A minimised window is not viewable: its X window is what the layer's screen made for it.)
  const unsigned long mainShown = user::TestDriver::DisplayWindowOf(main);
  char title[256] = "";
  ::GetWindowText(main, title, sizeof title);
  bool mainListed = false;
  for (const XDisplay::ListedWindow& w : display_->TaskbarEntries()) {
    *seen += (seen->empty() ? "" : ", ") + ("\"" + w.title + "\"") + (w.owned ? " (owned)" : "");
    named = named && !w.title.empty() && !w.owned;
    mainListed = mainListed || (w.window == mainShown && w.title == title);
  }
  if (seen->empty()) *seen = "no entries";
  *seen += std::string("; the main window \"") + title + "\" " + (mainListed ? "listed" : "not listed");
  return named && (mainListed || GetParam() == "none");
}

DisplayCase::VideoLook DisplayCase::LookAtVideo(HWND play, const RECT& video) {
  VideoLook look;
  look.window = XWindowRect(play);
  const std::vector<uint32_t> shown = ScreenOver(play, video, &look.width, &look.height);
  look.box = LitBox(shown, look.width, look.height);
  // The quarters are taken from the lit part alone, so that dark bars around the picture do not
  // shift them.
  int pw = 0, ph = 0;
  const std::vector<uint32_t> part = LitPart(shown, look.width, look.height, &pw, &ph);
  look.quarters = QuarterColours(part, pw, ph);
  look.shown = ShownShare(play);
  look.covered = CoveredIn(play, video);
  RECT client{};
  ::GetClientRect(play, &client);
  // The strip from the video's lower edge to the bottom of the client area, across its full width.
  look.controlsCovered = CoveredIn(play, RECT{client.left, video.bottom, client.right, client.bottom});
  return look;
}

// The picture may match any one of the colour sets; an empty list never matches. A tenth of the
// window may differ from what the program holds, but not a pixel of the video or the controls.
bool DisplayCase::VideoLook::FullScreen(double aspect, const std::vector<std::vector<uint32_t>>& quarterSets) const {
  const bool covers =
      window.left == 0 && window.top == 0 && window.right == XDisplay::kWidth && window.bottom == XDisplay::kHeight;
  const bool inColours = std::any_of(quarterSets.begin(), quarterSets.end(),
                                     [&](const std::vector<uint32_t>& q) { return ColoursNear(quarters, q); });
  return covers && IsWholeAndCentred(box, width, height, aspect) && inColours && shown > 0.9 && covered == 0 &&
         controlsCovered == 0;
}

std::string DisplayCase::VideoLook::Text() const {
  return "the play window's X window at " + std::to_string(window.left) + "," + std::to_string(window.top) + "-" +
         std::to_string(window.right) + "," + std::to_string(window.bottom) + ", over its video area the picture " +
         BoxText(box, width, height) + ", quarters " + ColourText(quarters) + ", " + std::to_string(shown) +
         " of the window shown as the program holds it, " + std::to_string(covered) + " pixels of the video and " +
         std::to_string(controlsCovered) + " of its buttons and seek bar shown otherwise";
}

bool DisplayCase::WaitForScreen(const std::function<bool()>& shows, const std::string& what,
                                std::chrono::milliseconds limit) {
  if (WaitFor(shows, limit, kUiLookPace)) return true;
  SaveScreen(what);
  return false;
}

std::string DisplayCase::SaveScreen(const std::string& what) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test ? test->name() : "display") + " " + what + ".png";
  // A parameterised test's name contains a slash, which would otherwise be taken as a folder in
  // the path.
  for (char& c : name)
    if (c == '/') c = ' ';
  const std::string path = RunFolder() + "/Pictures/" + name;
  // The path is returned even if no picture could be written; only a saved one is announced.
  if (display_ && display_->SaveScreen(path)) std::fprintf(stderr, "The X screen: %s\n", path.c_str());
  return path;
}

}  // namespace e2e
