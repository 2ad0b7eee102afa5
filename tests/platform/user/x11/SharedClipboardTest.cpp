// The clipboard shared with the other programs of an X display: the SDL screen on an Xvfb that the
// program starts for itself, and another program of that display (ClipboardPeer) that holds text
// on the display's clipboard or reads it. Text copied in an edit is read by that program in every
// text form; what it holds is pasted into an edit, whatever its form or bytes, in pieces when it is
// large, and cut at the edit's limit, into an edit of any thread; its copy takes the place of the
// program's text; a holder that does not answer in time gives nothing and keeps its clipboard; a
// clipboard call of another thread leaves the display to the screen's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/GlobalMemory.h"
#include "platform/user/Screen.h"
#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"
#include "tests/support/MessagePump.h"
#include "tests/support/UserTestSupport.h"
#include "tests/support/XClipboardPeer.h"

namespace {

const std::string kUtf8 =
    "Gr\xC3\xBC\xC3\x9F"
    "e, 5 \xE2\x82\xAC each";  // "Grüße, 5 € each"

// The server outlives every use the screen makes of it: it ends with the test process.
testkit::XServer* Server() {
  static testkit::XServer* server = new testkit::XServer(1280, 800, "/dev/null");
  return server;
}

void Pump() { user::GetScreen().PumpEvents(); }

// Two texts alike, told without printing texts of megabytes.
::testing::AssertionResult Same(const std::optional<std::string>& got, const std::string& wanted) {
  if (got == wanted) return ::testing::AssertionSuccess();
  if (!got) return ::testing::AssertionFailure() << "no text instead of " << wanted.size() << " bytes";
  size_t at = 0;
  while (at < got->size() && at < wanted.size() && (*got)[at] == wanted[at]) ++at;
  return ::testing::AssertionFailure() << got->size() << " bytes instead of " << wanted.size()
                                       << ", the first difference at " << at;
}

class SharedClipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Server()->Up()) return;
    // The screen is chosen once, on first use: the SDL screen on the server's display.
    setenv("DISPLAY", Server()->Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("MONTARO_HEADLESS", "0", 1);
  }

  void SetUp() override {
    ASSERT_TRUE(Server()->Up()) << Server()->Problem();
    ASSERT_STREQ(user::GetScreen().Name(), "sdl");
    ASSERT_TRUE(user::GetScreen().SharesClipboard());
    peer_ = std::make_unique<testkit::ClipboardPeer>(Server()->Name());
    ASSERT_TRUE(peer_->Connected());
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SharedClipboardTop";
    RegisterClass(&wc);
    top_ = CreateWindowEx(0, "SharedClipboardTop", "Clipboard", WS_POPUP | WS_VISIBLE, 40, 40, 400, 200, nullptr,
                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(top_);
    // Shown on the display, which makes the display known to the screen.
    ASSERT_TRUE(testkit::PumpUntil([&] { return user::GetScreen().DisplayWindowOf(top_) != 0; }));
    driver_.PumpUntilIdle();
  }

  void TearDown() override {
    if (top_) DestroyWindow(top_);
    UnregisterClass("SharedClipboardTop", nullptr);
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    driver_.PumpUntilIdle();
    peer_.reset();
  }

  HWND MakeEdit(DWORD style, const char* text = "") {
    HWND e = CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 380, 60, top_, nullptr, nullptr,
                            nullptr);
    SetFocus(e);
    driver_.PumpUntilIdle();
    return e;
  }
  static std::string Text(HWND e) {
    const int n = GetWindowTextLength(e);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(e, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
  }
  // What a window thread of its own runs to make a page (as the quiz page of a play) with an edit
  // of `text` in it: *edit is the edit.
  static std::function<HWND()> PageWithAnEdit(HWND* edit, const char* text) {
    return [edit, text] {
      const HWND made = CreateWindowEx(0, "SharedClipboardTop", "Page", WS_POPUP | WS_VISIBLE, 100, 300, 400, 100,
                                       nullptr, nullptr, nullptr, nullptr);
      *edit = CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 380, 60, made, nullptr,
                             nullptr, nullptr);
      return made;
    };
  }
  // Ctrl and a key, as the user presses them in the focused edit.
  void CtrlKey(HWND edit, UINT vk) {
    SetFocus(edit);
    driver_.KeyDown(VK_CONTROL);
    driver_.Press(vk);
    driver_.KeyUp(VK_CONTROL);
    driver_.PumpUntilIdle();
  }
  // The clipboard's CF_TEXT, read as the program reads it; none when it has none.
  static std::optional<std::string> ClipboardText() {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      text = std::string(static_cast<const char*>(GlobalLock(h)), GlobalSize(h) - 1);
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  }
  static void SetClipboardText(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
  }

  user::TestDriver driver_;
  std::unique_ptr<testkit::ClipboardPeer> peer_;
  HWND top_ = nullptr;
};

}  // namespace

// Text selected in an edit and copied with Ctrl+C: the program holds the display's clipboard, and
// the other program reads the text in every text form it asks for (STRING in Latin-1, where the
// euro sign has no place).
TEST_F(SharedClipboard, TextCopiedInAnEditIsReadByAnotherProgramInEveryForm) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, kUtf8.c_str());
  SendMessage(e, EM_SETSEL, 0, -1);
  CtrlKey(e, 'C');
  EXPECT_NE(peer_->Owner(), 0u);
  const struct {
    const char* target;
    std::string text;
  } forms[] = {
      {"UTF8_STRING", kUtf8},
      {"TEXT", kUtf8},
      {"text/plain;charset=utf-8", kUtf8},
      {"STRING",
       "Gr\xFC\xDF"
       "e, 5 ? each"},
  };
  for (const auto& form : forms) EXPECT_EQ(peer_->Read(form.target, Pump), form.text) << form.target;
  const std::string listed = peer_->Read("TARGETS", Pump).value_or("(no answer)");
  for (const char* name :
       {"TARGETS\n", "TIMESTAMP\n", "UTF8_STRING\n", "STRING\n", "TEXT\n", "text/plain;charset=utf-8\n"})
    EXPECT_NE(listed.find(name), std::string::npos) << name << " is not among " << listed;
  EXPECT_EQ(peer_->Read("image/png", Pump), std::nullopt) << "a form the program does not offer";
}

// What the other program holds is pasted with Ctrl+V: its UTF-8 text, its Latin-1 text where it
// offers only STRING, its bytes that are no UTF-8 as the Latin-1 characters they are, its text
// sent in pieces; cut at the edit's limit at a character's start. The clipboard tells the text is
// there, in every text form, and that no window of the program owns it.
TEST_F(SharedClipboard, AnotherProgramsTextIsPastedIntoAnEdit) {
  using Answers = testkit::ClipboardPeer::Answers;
  const struct {
    const char* what;
    Answers how;
    std::string held, pasted;
    UINT limit;
  } cases[] = {
      {"UTF-8", Answers::kUtf8, kUtf8, kUtf8, 0},
      {"Latin-1, as STRING only", Answers::kStringOnly, "caf\xE9", "caf\xC3\xA9", 0},
      {"bytes that are no UTF-8", Answers::kUtf8, "ab\xFF\xFE", "ab\xC3\xBF\xC3\xBE", 0},
      {"in pieces", Answers::kInPieces, std::string(150000, 'x'), std::string(150000, 'x'), 200000},
      {"past the limit", Answers::kUtf8,
       "abc\xE2\x82\xAC"
       "def",
       "abc", 5},
      {"the first line into a single line", Answers::kUtf8, "one\ntwo", "one", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(peer_->Hold(k.held, k.how));
    HWND e = MakeEdit(ES_AUTOHSCROLL);
    if (k.limit) SendMessage(e, EM_LIMITTEXT, k.limit, 0);
    CtrlKey(e, 'V');
    EXPECT_TRUE(Same(Text(e), k.pasted));
    EXPECT_GT(peer_->Requests(), 0);
    DestroyWindow(e);
    ASSERT_TRUE(OpenClipboard(nullptr));
    for (UINT form : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) {
      EXPECT_TRUE(IsClipboardFormatAvailable(form)) << form;
      EXPECT_NE(GetClipboardData(form), nullptr) << form;
    }
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(CountClipboardFormats(), 3);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    CloseClipboard();
    EXPECT_EQ(peer_->Owner(), peer_->HoldingWindow()) << "the program took the clipboard in pasting";
  }
}

// Megabytes both ways, in pieces: the program's text read by the other program, and the other
// program's read by the program.
TEST_F(SharedClipboard, AHugeTextGoesBothWays) {
  std::string huge(8 << 20, '\0');
  for (size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>('a' + i * 7 % 26);
  SetClipboardText(huge);
  EXPECT_TRUE(Same(peer_->Read("UTF8_STRING", Pump), huge)) << "read by the other program";
  huge[0] = 'Z';
  ASSERT_TRUE(peer_->Hold(huge, testkit::ClipboardPeer::Answers::kInPieces));
  EXPECT_TRUE(Same(ClipboardText(), huge)) << "read by the program";
}

// The program holds the clipboard until the other program copies: from then on the program's text
// is gone and the other program's is read; the program's next copy takes the clipboard back.
TEST_F(SharedClipboard, AnotherProgramsCopyTakesThePlaceOfTheProgramsText) {
  SetClipboardText("ours");
  EXPECT_EQ(peer_->Read("UTF8_STRING", Pump), "ours");
  ASSERT_TRUE(peer_->Hold("theirs", testkit::ClipboardPeer::Answers::kUtf8));
  EXPECT_TRUE(testkit::PumpUntil([] { return ClipboardText() == "theirs"; }));
  EXPECT_FALSE(user::GetScreen().HoldsClipboard());
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  HWND e = MakeEdit(ES_AUTOHSCROLL, "again");
  SendMessage(e, EM_SETSEL, 0, -1);
  CtrlKey(e, 'C');
  EXPECT_NE(peer_->Owner(), peer_->HoldingWindow());
  EXPECT_EQ(peer_->Read("UTF8_STRING", Pump), "again");
  EXPECT_EQ(ClipboardText(), "again");
  EXPECT_EQ(GetClipboardOwner(), e);
}

// A holder that never answers, or answers only long after the program stopped waiting (a minute,
// where the program waits a second for each answer: only a wait without a limit would take its
// text): the paste ends with nothing pasted, the holder keeps its clipboard, and the program goes on
// taking input.
TEST_F(SharedClipboard, AHolderThatNeverAnswersGivesNothingAndKeepsItsClipboard) {
  using Answers = testkit::ClipboardPeer::Answers;
  for (const Answers how : {Answers::kNeverAnswers, Answers::kAMinuteLate}) {
    SCOPED_TRACE(how == Answers::kNeverAnswers ? "never" : "a minute late");
    ASSERT_TRUE(peer_->Hold("never given", how));
    HWND e = MakeEdit(ES_AUTOHSCROLL, "kept");
    SendMessage(e, EM_SETSEL, 4, 4);
    CtrlKey(e, 'V');
    EXPECT_EQ(Text(e), "kept");
    EXPECT_GT(peer_->Requests(), 0);
    EXPECT_EQ(peer_->Owner(), peer_->HoldingWindow());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
    driver_.Type("!");
    driver_.PumpUntilIdle();
    EXPECT_EQ(Text(e), "kept!");
    DestroyWindow(e);
  }
}

// An edit of another thread (the text answer of a quiz page, which the thread of a play owns)
// pastes the other program's text with Ctrl+V as an edit of the screen's thread does, whole and in
// pieces: the screen's thread asks that program while the edit's thread waits for it.
TEST_F(SharedClipboard, AnEditOfAnotherThreadPastesAnotherProgramsText) {
  using Answers = testkit::ClipboardPeer::Answers;
  HWND edit = nullptr;
  usertest::WindowThread page([&edit] {
    const HWND made = PageWithAnEdit(&edit, "")();
    SendMessage(edit, EM_LIMITTEXT, 200000, 0);
    SetFocus(edit);
    return made;
  });
  ASSERT_TRUE(edit);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_EQ(GetForegroundWindow(), page.hwnd());
  const struct {
    const char* what;
    Answers how;
    std::string held;
  } cases[] = {{"whole", Answers::kUtf8, kUtf8}, {"in pieces", Answers::kInPieces, std::string(150000, 'x')}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(peer_->Hold(k.held, k.how));
    SetWindowText(edit, "");
    driver_.KeyDown(VK_CONTROL);
    driver_.Press('V');
    driver_.KeyUp(VK_CONTROL);
    // The page's thread has taken every key once it is idle, the paste among them.
    EXPECT_TRUE(driver_.PumpUntilIdle(120000));
    EXPECT_TRUE(Same(Text(edit), k.held));
    EXPECT_GT(peer_->Requests(), 0);
  }
}

// A clipboard call of another thread that the screen's thread does not take up, because it waits
// for that thread without taking its messages, gives nothing after a while instead of waiting for
// ever (a minute is far more than the while): nothing is pasted, and nothing is asked of the other
// program then or later.
TEST_F(SharedClipboard, ACallOfAnotherThreadThatTheScreensThreadDoesNotTakeUpGivesNothing) {
  ASSERT_TRUE(peer_->Hold("theirs", testkit::ClipboardPeer::Answers::kUtf8));
  HWND edit = nullptr;
  usertest::WindowThread page(PageWithAnEdit(&edit, "kept"));
  ASSERT_TRUE(edit);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  std::promise<void> pasted;
  std::future<void> done = pasted.get_future();
  page.Post([&] {
    SendMessage(edit, EM_SETSEL, 4, 4);
    SendMessage(edit, WM_PASTE, 0, 0);
    pasted.set_value();
  });
  // This thread, the screen's, waits for the page's thread and takes no message meanwhile.
  const bool ended = done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the page's thread still waits for the screen's thread, which waits for it";
  if (!ended) testkit::PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_EQ(Text(edit), "kept");
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(peer_->Requests(), 0) << "the call that was given up asked the other program";
}

// Another thread never touches the display: it reads the program's own text while the program
// holds the clipboard, and another program's through the screen's thread once that program holds
// it; what it sets is the program's at once, and goes to the display when the screen's thread next
// waits.
TEST_F(SharedClipboard, AnotherThreadLeavesTheDisplayAlone) {
  SetClipboardText("ours");
  std::thread([] { EXPECT_EQ(ClipboardText(), "ours"); }).join();
  ASSERT_TRUE(peer_->Hold("theirs", testkit::ClipboardPeer::Answers::kUtf8));
  // Another thread hears of the other program's taking once the screen's thread has had its event.
  ASSERT_TRUE(testkit::PumpUntil([] {
    bool held = true;
    std::thread([&] { held = user::GetScreen().HoldsClipboard(); }).join();
    return !held;
  }));
  std::future<void> reading = std::async(std::launch::async, [] {
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ClipboardText(), "theirs");
  });
  EXPECT_TRUE(
      testkit::PumpUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  const int asked = peer_->Requests();
  EXPECT_GT(asked, 0);
  std::thread([] { SetClipboardText("from a thread"); }).join();
  EXPECT_EQ(peer_->Requests(), asked) << "the thread asked the display";
  EXPECT_TRUE(user::GetScreen().HoldsClipboard());
  EXPECT_EQ(peer_->Owner(), peer_->HoldingWindow()) << "the thread told the display";
  Pump();
  EXPECT_NE(peer_->Owner(), peer_->HoldingWindow());
  EXPECT_EQ(peer_->Read("UTF8_STRING", Pump), "from a thread");
}
