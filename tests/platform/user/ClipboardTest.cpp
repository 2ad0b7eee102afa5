// The clipboard on the headless screen, which shares nothing with other programs: the text forms
// made from each other (CF_TEXT and CF_OEMTEXT hold UTF-8, CF_UNICODETEXT wide characters), what
// tells which forms are there, and the opener that EmptyClipboard makes the owner.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "platform/base/GlobalMemory.h"
#include "platform/user/Screen.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class Clipboard : public UserTest {
 protected:
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    UserTest::TearDown();
  }
  static HGLOBAL Block(const void* data, size_t bytes) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(g), data, bytes);
    GlobalUnlock(g);
    return g;
  }
  // The text of a form on the clipboard, as UTF-8 (wide text converted); "(none)" when it is not
  // there.
  static std::string Read(UINT format) {
    HANDLE h = GetClipboardData(format);
    if (!h) return "(none)";
    std::string text;
    if (format == CF_UNICODETEXT) {
      const auto* w = static_cast<const wchar_t*>(GlobalLock(h));
      for (size_t i = 0; i < GlobalSize(h) / sizeof(wchar_t) && w[i]; ++i) text += "<" + std::to_string(w[i]) + ">";
    } else {
      const auto* p = static_cast<const char*>(GlobalLock(h));
      text.assign(p, strnlen(p, GlobalSize(h)));
    }
    GlobalUnlock(h);
    return text;
  }
};

}  // namespace

// Each text form set is read back as itself and as the other two; the clipboard's own block for
// the form set, a block of its own for each form made.
TEST_F(Clipboard, EachTextFormIsReadAsEveryTextForm) {
  ASSERT_FALSE(user::GetScreen().SharesClipboard());
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC";  // a, e acute, the euro sign
  const std::string wide = "<97><233><8364>";
  const wchar_t wideText[] = {L'a', 0xE9, 0x20AC, 0};
  const struct {
    UINT set;
    const void* data;
    size_t bytes;
  } cases[] = {
      {CF_TEXT, utf8.c_str(), utf8.size() + 1},
      {CF_OEMTEXT, utf8.c_str(), utf8.size() + 1},
      {CF_UNICODETEXT, wideText, sizeof wideText},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.set);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL g = Block(k.data, k.bytes);
    EXPECT_EQ(SetClipboardData(k.set, g), g);
    EXPECT_EQ(GetClipboardData(k.set), g);
    EXPECT_EQ(Read(CF_TEXT), utf8);
    EXPECT_EQ(Read(CF_OEMTEXT), utf8);
    EXPECT_EQ(Read(CF_UNICODETEXT), wide);
    EXPECT_EQ(Read(CF_DIB), "(none)");
    EXPECT_TRUE(CloseClipboard());
    for (UINT form : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) EXPECT_TRUE(IsClipboardFormatAvailable(form)) << form;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(CountClipboardFormats(), 3);
  }
}

// Text set anew replaces the forms made from the text before; text of bytes that are no UTF-8 is
// read in the other forms with each such byte as the Latin-1 character it is.
TEST_F(Clipboard, FormsFollowTheTextSetLast) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("first", 6));
  EXPECT_EQ(Read(CF_UNICODETEXT), "<102><105><114><115><116>");
  SetClipboardData(CF_TEXT, Block("caf\xE9", 5));
  EXPECT_EQ(Read(CF_TEXT), "caf\xE9");  // the block as it was set
  EXPECT_EQ(Read(CF_UNICODETEXT), "<99><97><102><233>");
  EXPECT_EQ(Read(CF_OEMTEXT), "caf\xC3\xA9");
  CloseClipboard();
}

// EmptyClipboard makes the opener the owner and takes every form away; another thread opens the
// clipboard only once its opener has closed it.
TEST_F(Clipboard, TheOpenerOwnsWhatItSets) {
  HWND owner = MakeTop(RECT{0, 0, 50, 50});
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_EQ(GetOpenClipboardWindow(), owner);
  EmptyClipboard();
  EXPECT_EQ(GetClipboardOwner(), owner);
  SetClipboardData(CF_TEXT, Block("x", 2));
  std::thread([] { EXPECT_FALSE(OpenClipboard(nullptr)); }).join();
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(Read(CF_TEXT), "x");
  EmptyClipboard();
  EXPECT_EQ(Read(CF_TEXT), "(none)");
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  CloseClipboard();
  EXPECT_EQ(CountClipboardFormats(), 0);
}
