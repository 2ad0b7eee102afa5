/*
 * Feeds resource scripts held in memory to res::ParseScript and checks the strings, dialogs,
 * menus, toolbars and image paths it returns, or the fault it reports. The tests reach the parser
 * through one helper, which supplies a source name, a base folder and a callback serving headers
 * from a map. One large script covers most resource kinds together, and tables of small scripts
 * cover default control styles and faults with their line numbers. The remaining tests press on
 * limits such as nesting, size and encoding. The large script is also the raw material of the
 * random damage test.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "platform/res/ScriptParser.h"

namespace {

// Expected bits are written out as numbers, so a wrong value in the parser's own table of style
// names shows up as a mismatch. WS_CAPTION (0x00C00000) already contains the WS_BORDER bit
// (0x00800000).
constexpr DWORD WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_SYSMENU = 0x00080000,
                WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_SETFONT = 0x40, DS_CENTER = 0x800;
// Extended styles have a separate set of names: WS_CHILD after EXSTYLE is refused as unknown.
constexpr DWORD WS_EX_TRANSPARENT = 0x20, WS_EX_CLIENTEDGE = 0x200, WS_EX_STATICEDGE = 0x20000;

// What one parse left behind. The error text matters when ok is false; data must then hold no
// strings or dialogs.
struct Parsed {
  bool ok = false;
  res::ModuleData data;
  std::string error;
};

// Runs one parse with fixed options. The headers map goes from the name written in an #include to
// that header's text; with the default empty map an #include cannot be served.
Parsed Parse(std::string_view text, const std::map<std::string, std::string>& headers = {}) {
  res::ParseOptions options;
  // Faults in the script itself begin with this name and a line, as in "test.dat:3: ", and the
  // tests compare that prefix literally.
  options.source = "test.dat";
  // Goes in front of image paths: img/caption.png comes back as /prog/Lang/img/caption.png. The
  // folder need not exist, since paths are compared and not pictures.
  options.baseDir = "/prog/Lang";
  // Borrows the map by reference; even the default temporary lives until Parse has returned.
  options.readInclude = [&headers](const std::string& name, std::string* out) {
    auto it = headers.find(name);
    // This false result is what surfaces as the fault "cannot read header 'none.h'".
    if (it == headers.end()) return false;
    *out = it->second;
    return true;
  };
  Parsed p;
  p.ok = res::ParseScript(text, options, &p.data, &p.error);
  return p;
}

constexpr const char* kFullScript = R"(// every kind of resource
#define IDD_VIDEOSETTINGS 274
#define IDC_TYPE 1026
#define IDC_BASE 0x500   // hexadecimal
#define IDC_NEXT (IDC_BASE + 2)
#define IDM_TRACKS 212

STRINGTABLE
BEGIN
    101 "About Montaro(&A)..."
    217, "Project: "
    300 "Line one\nLine two\tTabbed \"quoted\" ""doubled"" back\\slash"
    301 "第一个字幕"
    302 ""
END

IDD_VIDEOSETTINGS DIALOGEX 10, 20, 363, 237, 77
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | DS_CENTER
EXSTYLE WS_EX_STATICEDGE
CAPTION "Video Settings"
FONT 10, "System", 700, 1, 134
BEGIN
    DEFPUSHBUTTON   "OK", IDOK, 126, 216, 50, 14
    PUSHBUTTON      "Cancel", IDCANCEL, 198, 216, 50, 14, NOT WS_VISIBLE | WS_DISABLED
    LTEXT           "Gradient type:", IDC_STATIC, 7, 30, 50, 8
    COMBOBOX        IDC_TYPE, 59, 28, 102, 30, CBS_DROPDOWNLIST | WS_VSCROLL
    ITEMS           "Horizontal", "Vertical"
    ITEMS           "Center to edge", "Edge to center"
    CONTROL         "", IDC_NEXT, "SysListView32", LVS_REPORT | LVS_SINGLESEL | WS_BORDER, 7, 50, 300, 100, WS_EX_CLIENTEDGE, 99
    CONTROL         "Slide", 1300, msctls_trackbar32, TBS_VERT | 0x1000, -5, 0, 10, 80
    EDITTEXT        1301, 1, 2, 3, 4, ES_NUMBER | ES_RIGHT, WS_EX_TRANSPARENT
    ICON            128, 1302, 300, 10
END

"NAMED" DIALOG 0, 0, 100, 50
BEGIN
END

IDM_TRACKS MENU
BEGIN
    POPUP "&Track"
    BEGIN
        MENUITEM "&Add\tCtrl+A", 33001
        MENUITEM SEPARATOR
        MENUITEM "&Remove", 33002, GRAYED CHECKED
        POPUP "More", INACTIVE
        BEGIN
            MENUITEM "Deep", 33003, MENUBARBREAK, HELP
        END
    END
    MENUITEM "Top", 33004, MENUBREAK
END

362 PNG "img/caption.png"
128 ICON "montaro.ico"
128 CURSOR "hand.cur"
191 BITMAP "tree\\strip.bmp"
)";

// Counts and lookups that later lines depend on use ASSERT, so a missing entry stops the test
// before an index runs past the end of a vector.
TEST(ScriptParser, ReadsEveryKindOfResource) {
  Parsed p = Parse(kFullScript);
  ASSERT_TRUE(p.ok) << p.error;
  const auto& m = p.data;

  ASSERT_EQ(m.strings.size(), 5u);
  EXPECT_EQ(m.strings.at(101), "About Montaro(&A)...");
  EXPECT_EQ(m.strings.at(217), "Project: ");
  // A quote can be written inside a string in two ways, as a backslash escape or doubled, and both
  // come out as one quote character.
  EXPECT_EQ(m.strings.at(300), "Line one\nLine two\tTabbed \"quoted\" \"doubled\" back\\slash");
  EXPECT_EQ(m.strings.at(301), "第一个字幕");
  // An empty text still makes an entry, and it is one of the five counted above.
  EXPECT_EQ(m.strings.at(302), "");

  ASSERT_EQ(m.dialogs.count(274), 1u);
  const res::DialogTemplate& d = m.dialogs.at(274);
  EXPECT_EQ(d.id, 274u);
  EXPECT_TRUE(d.extended);
  // A STYLE line gives exactly the bits it names. The NAMED dialog further down has no such line
  // and gets the defaults instead.
  EXPECT_EQ(d.style, DS_SETFONT | WS_POPUP | WS_CAPTION | DS_CENTER);
  EXPECT_EQ(d.exStyle, WS_EX_STATICEDGE);
  // The optional fifth number after DIALOGEX, behind the position and size.
  EXPECT_EQ(d.helpId, 77u);
  EXPECT_EQ(d.x, 10);
  EXPECT_EQ(d.y, 20);
  EXPECT_EQ(d.cx, 363);
  EXPECT_EQ(d.cy, 237);
  EXPECT_EQ(d.caption, "Video Settings");
  EXPECT_TRUE(d.hasFont);
  EXPECT_EQ(d.font.face, "System");
  EXPECT_EQ(d.font.pointSize, 10);
  EXPECT_EQ(d.font.weight, 700);
  EXPECT_TRUE(d.font.italic);
  EXPECT_EQ(d.font.charset, 134);
  EXPECT_EQ(d.line, 17);

  // Eight control statements make eight items. The two ITEMS lines add none, because they feed the
  // combo box before them.
  ASSERT_EQ(d.items.size(), 8u);
  const auto& ok = d.items[0];
  EXPECT_EQ(ok.className, "Button");
  EXPECT_EQ(ok.id, 1);
  EXPECT_EQ(ok.text, "OK");
  EXPECT_EQ(ok.style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1u);
  EXPECT_EQ(ok.x, 126);
  EXPECT_EQ(ok.y, 216);
  EXPECT_EQ(ok.cx, 50);
  EXPECT_EQ(ok.cy, 14);
  EXPECT_EQ(ok.line, 23);

  EXPECT_EQ(d.items[1].id, 2);
  // The defaults hold WS_VISIBLE; NOT removes that bit alone, and the WS_DISABLED after the bar is
  // added as usual.
  EXPECT_EQ(d.items[1].style, WS_CHILD | WS_DISABLED | WS_TABSTOP) << "NOT clears a default bit";

  EXPECT_EQ(d.items[2].className, "Static");
  // The script defines neither IDC_STATIC (-1) nor IDOK (1) and IDCANCEL (2), so the parser has to
  // know these names by itself.
  EXPECT_EQ(d.items[2].id, -1);
  EXPECT_EQ(d.items[2].style, WS_CHILD | WS_VISIBLE | WS_GROUP);

  const auto& combo = d.items[3];
  EXPECT_EQ(combo.className, "ComboBox");
  EXPECT_EQ(combo.id, 1026);
  EXPECT_EQ(combo.style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | 0x3u);
  // Consecutive ITEMS lines append to the same combo box in script order.
  EXPECT_EQ(combo.initItems, (std::vector<std::string>{"Horizontal", "Vertical", "Center to edge", "Edge to center"}));

  const auto& list = d.items[4];
  EXPECT_EQ(list.className, "SysListView32");
  // IDC_NEXT is (IDC_BASE + 2), that is 0x500 + 2.
  EXPECT_EQ(list.id, 0x502);
  // CONTROL adds WS_CHILD and WS_VISIBLE but no WS_TABSTOP, unlike the COMBOBOX statement above.
  EXPECT_EQ(list.style, WS_CHILD | WS_VISIBLE | WS_BORDER | 0x1u | 0x4u);
  EXPECT_EQ(list.exStyle, WS_EX_CLIENTEDGE);
  EXPECT_EQ(list.helpId, 99u);

  const auto& slider = d.items[5];
  // The class name stands without quotes in the script; CONTROL takes it either way.
  EXPECT_EQ(slider.className, "msctls_trackbar32");
  EXPECT_EQ(slider.text, "Slide");
  // Plain numbers mix with names in a style expression: TBS_VERT gives 0x2 and 0x1000 is added as
  // written.
  EXPECT_EQ(slider.style, WS_CHILD | WS_VISIBLE | 0x2u | 0x1000u);
  EXPECT_EQ(slider.x, -5);

  const auto& edit = d.items[6];
  EXPECT_EQ(edit.className, "Edit");
  // EDITTEXT has no text field, so its first value is already the id.
  EXPECT_EQ(edit.text, "");
  EXPECT_EQ(edit.style, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | 0x2000u | 0x2u);
  EXPECT_EQ(edit.exStyle, WS_EX_TRANSPARENT);

  const auto& icon = d.items[7];
  EXPECT_EQ(icon.className, "Static");
  // A number in ICON's first field is kept as a picture id. The statement leaves out width and
  // height, which then stay 0.
  EXPECT_EQ(icon.imageId, 128u);
  EXPECT_EQ(icon.style, WS_CHILD | WS_VISIBLE | 0x3u);
  EXPECT_EQ(icon.cx, 0);

  // Templates with a quoted name are stored in a map of their own, apart from the numbered ones.
  ASSERT_EQ(m.namedDialogs.count("NAMED"), 1u);
  const auto& named = m.namedDialogs.at("NAMED");
  EXPECT_FALSE(named.extended);
  EXPECT_FALSE(named.hasFont);
  EXPECT_EQ(named.style, WS_POPUP | WS_BORDER | WS_SYSMENU) << "the default style of a template without STYLE";
  EXPECT_TRUE(named.items.empty());

  ASSERT_EQ(m.menus.count(212), 1u);
  const auto& bar = m.menus.at(212).items;
  ASSERT_EQ(bar.size(), 2u);
  ASSERT_TRUE(bar[0].IsPopup());
  EXPECT_EQ(bar[0].text, "&Track");
  const auto& track = bar[0].items;
  // The separator counts as an entry, so later indexes include it.
  ASSERT_EQ(track.size(), 4u);
  EXPECT_EQ(track[0].text, "&Add\tCtrl+A");
  EXPECT_EQ(track[0].id, 33001u);
  EXPECT_EQ(track[0].flags, 0u);
  EXPECT_TRUE(track[1].IsSeparator());
  // Flags may be parted by a space, as in GRAYED CHECKED here, or by a comma, as on the "Deep"
  // item.
  EXPECT_EQ(track[2].flags, res::kMenuGrayed | res::kMenuChecked);
  EXPECT_EQ(track[3].flags, res::kMenuPopup | res::kMenuInactive);
  ASSERT_EQ(track[3].items.size(), 1u);
  EXPECT_EQ(track[3].items[0].flags, res::kMenuBarBreak | res::kMenuHelp);
  EXPECT_EQ(bar[1].flags, res::kMenuBreak);
  EXPECT_EQ(bar[1].id, 33004u);

  ASSERT_EQ(m.images.size(), 4u);
  // The key joins kind and id, which lets the icon and the cursor both use 128.
  EXPECT_EQ(m.images.at({res::ImageKind::Png, 362}).path, "/prog/Lang/img/caption.png");
  EXPECT_EQ(m.images.at({res::ImageKind::Icon, 128}).path, "/prog/Lang/montaro.ico");
  EXPECT_EQ(m.images.at({res::ImageKind::Cursor, 128}).path, "/prog/Lang/hand.cur");
  // The doubled backslash is decoded to one, which then becomes a forward slash, giving
  // tree/strip.bmp.
  EXPECT_EQ(m.images.at({res::ImageKind::Bitmap, 191}).path, "/prog/Lang/tree/strip.bmp");
}

TEST(ScriptParser, ControlStatementsAddTheirDefaultStyles) {
  struct Case {
    const char* line;
    const char* className;
    DWORD style;  // WS_CHILD | WS_VISIBLE are added below unless the case clears them
  } cases[] = {
      {"LTEXT \"a\", 5, 0, 0, 1, 1", "Static", 0x0 | WS_GROUP},
      {"RTEXT \"a\", 5, 0, 0, 1, 1", "Static", 0x2 | WS_GROUP},
      {"CTEXT \"a\", 5, 0, 0, 1, 1", "Static", 0x1 | WS_GROUP},
      {"PUSHBUTTON \"a\", 5, 0, 0, 1, 1", "Button", 0x0 | WS_TABSTOP},
      {"DEFPUSHBUTTON \"a\", 5, 0, 0, 1, 1", "Button", 0x1 | WS_TABSTOP},
      {"GROUPBOX \"a\", 5, 0, 0, 1, 1", "Button", 0x7},
      {"CHECKBOX \"a\", 5, 0, 0, 1, 1", "Button", 0x2 | WS_TABSTOP},
      {"AUTOCHECKBOX \"a\", 5, 0, 0, 1, 1", "Button", 0x3 | WS_TABSTOP},
      {"RADIOBUTTON \"a\", 5, 0, 0, 1, 1", "Button", 0x4 | WS_TABSTOP},
      {"AUTORADIOBUTTON \"a\", 5, 0, 0, 1, 1, WS_GROUP", "Button", 0x9 | WS_TABSTOP | WS_GROUP},
      {"STATE3 \"a\", 5, 0, 0, 1, 1", "Button", 0x5 | WS_TABSTOP},
      {"AUTO3STATE \"a\", 5, 0, 0, 1, 1", "Button", 0x6 | WS_TABSTOP},
      {"EDITTEXT 5, 0, 0, 1, 1", "Edit", WS_BORDER | WS_TABSTOP},
      {"COMBOBOX 5, 0, 0, 1, 1", "ComboBox", 0x1 | WS_TABSTOP},
      // A kind on the line replaces CBS_SIMPLE; other styles still add to it.
      {"COMBOBOX 5, 0, 0, 1, 1, CBS_DROPDOWN | CBS_AUTOHSCROLL", "ComboBox", 0x2 | 0x40 | WS_TABSTOP},
      {"COMBOBOX 5, 0, 0, 1, 1, CBS_DROPDOWNLIST", "ComboBox", 0x3 | WS_TABSTOP},
      {"COMBOBOX 5, 0, 0, 1, 1, WS_VSCROLL", "ComboBox", 0x1 | WS_TABSTOP | WS_VSCROLL},
      {"LISTBOX 5, 0, 0, 1, 1", "ListBox", 0x1 | WS_BORDER},
      {"SCROLLBAR 5, 0, 0, 1, 1, 0x1", "ScrollBar", 0x1},
      {"ICON \"logo\", 5, 0, 0", "Static", 0x3},
      {"control \"a\", 5, \"BUTTON\", BS_OWNERDRAW, 0, 0, 1, 1", "Button", 0xB},
      {"CONTROL \"a\", 5, \"Static\", SS_NOTIFY | (SS_RIGHT | WS_BORDER), 0, 0, 1, 1", "Static",
       0x100 | 0x2 | WS_BORDER},
      {"CONTROL \"\", 5, SysTreeView32, TVS_HASBUTTONS | TVS_HASLINES | NOT WS_VISIBLE, 0, 0, 1, 1", "SysTreeView32",
       0x3},
  };
  for (const auto& c : cases) {
    std::string script = std::string("1 DIALOG 0, 0, 10, 10\nBEGIN\n") + c.line + "\nEND\n";
    Parsed p = Parse(script);
    ASSERT_TRUE(p.ok) << c.line << ": " << p.error;
    const auto& item = p.data.dialogs.at(1).items.at(0);
    // Keywords and class names ignore case: the row starting with lower-case "control" names
    // "BUTTON" and must still yield "Button".
    EXPECT_EQ(item.className, c.className) << c.line;
    DWORD want = WS_CHILD | WS_VISIBLE | c.style;
    // For the tree view row, 0x50000003 loses 0x10000000 and leaves 0x40000003.
    if (std::string(c.line).find("NOT WS_VISIBLE") != std::string::npos) want &= ~WS_VISIBLE;
    EXPECT_EQ(item.style, want) << c.line;
    // Rows with and without a leading text field share the id 5, so a field read from the wrong
    // place shows up here.
    EXPECT_EQ(item.id, 5) << c.line;
  }
}

TEST(ScriptParser, FaultsNameTheSourceAndLine) {
  struct Case {
    const char* script;
    int line;
    // A part of the message; the rest may change without breaking the case.
    const char* message;
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n  5 \"a\n END", 3, "unterminated string"},
      {"STRINGTABLE\nBEGIN\n  5 \"a\\q\"\nEND", 3, "unknown escape"},
      {"STRINGTABLE\nBEGIN\n 5 \"a\"\n 5 \"b\"\nEND", 4, "string 5 defined twice"},
      {"STRINGTABLE\nBEGIN\n 70000 \"a\"\nEND", 3, "string id 70000 out of range"},
      {"STRINGTABLE\nBEGIN\n 5 \"a\"\n", 4, "missing END"},
      {"STRINGTABLE\n 5 \"a\"\nEND", 2, "expected BEGIN"},
      {"/* open comment\n\n", 1, "unterminated comment"},
      {"\n\nFOO DIALOG 0,0,1,1\nBEGIN\nEND", 3, "'FOO' is neither a statement nor a #defined id"},
      {"1 DIALOG 0,0,1,1\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND", 2, "unknown style name 'WS_BOGUS'"},
      {"1 DIALOG 0,0,1,1\nEXSTYLE WS_CHILD\nBEGIN\nEND", 2, "unknown extended style name 'WS_CHILD'"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n CONTROL \"\", 5, \"MyGrid\", 0, 0,0,1,1\nEND", 3, "unknown control class 'MyGrid'"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n BUTTON \"\", 5, 0,0,1,1\nEND", 3, "unknown control statement 'BUTTON'"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", 5, 0,0,1,1\n ITEMS \"x\"\nEND", 4, "ITEMS must follow a combo box"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", 70000, 0,0,1,1\nEND", 3, "control id 70000 out of range"},
      {"1 DIALOG 0,0,40000,1\nBEGIN\nEND", 1, "width 40000 out of range"},
      {"1 DIALOG 0,0,1,1\nFONT 10\nBEGIN\nEND", 3, "expected ',' but found 'BEGIN'"},
      {"1 DIALOG 0,0,1,1\nMENU 5\nBEGIN\nEND", 2, "expected BEGIN or a dialog statement"},
      {"1 DIALOG 0,0,1,1\nBEGIN\nEND\n1 DIALOG 0,0,1,1\nBEGIN\nEND", 4, "dialog 1 defined twice"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", 5, 0,0,1,1\n", 4, "missing END of the dialog begun at line 2"},
      {"5 MENU\nBEGIN\n MENUITEM \"a\"\nEND", 4, "expected ','"},
      {"5 MENU\nBEGIN\n ITEM \"a\", 1\nEND", 3, "expected MENUITEM, POPUP or END"},
      {"5 MENU\nBEGIN\n POPUP \"a\"\n BEGIN\n", 5, "missing END of the menu block begun at line 4"},
      {"0 PNG \"a.png\"", 1, "resource id 0 out of range"},
      {"5 PNG \"/etc/a.png\"", 1, "image paths are relative to the script"},
      {"5 PNG \"a.png\"\n5 PNG \"b.png\"", 2, "image 5 of this type defined twice"},
      {"5 JPEG \"a.jpg\"", 1, "unknown resource type 'JPEG'"},
      {"5 TOOLBAR 16\nBEGIN\nEND", 2, "expected ','"},
      {"5 TOOLBAR 0, 15\nBEGIN\nEND", 1, "button width 0 out of range"},
      {"5 TOOLBAR 16, 15\nBEGIN\n MENUITEM \"a\", 1\nEND", 3, "expected BUTTON, SEPARATOR or END"},
      {"5 TOOLBAR 16, 15\nBEGIN\n BUTTON 0\nEND", 3, "command id 0 out of range"},
      {"5 TOOLBAR 16, 15\nBEGIN\n BUTTON 1\n", 4, "missing END of the TOOLBAR begun at line 2"},
      {"5 TOOLBAR 16, 15\nBEGIN\nEND\n5 TOOLBAR 16, 15\nBEGIN\nEND", 4, "toolbar 5 defined twice"},
      {"\"X\" MENU\nBEGIN\nEND", 1, "only dialog templates may have a name"},
      {"#define A 1\n#define A 2\n", 2, "'A' redefined with another value"},
      {"#define A\n", 1, "#define A needs a value"},
      {"#define A B\n", 1, "undefined symbol 'B'"},
      {"#if 1\n", 1, "unknown directive #if"},
      {"#define A 1 2\n", 1, "unexpected the number 2 at the end of #define"},
      {"STRINGTABLE BEGIN 5 \"a\" END #define X 1", 1, "'#' may only begin a line"},
      {"#include \"none.h\"\n", 1, "cannot read header 'none.h'"},
      {"#include \"../x.h\"\n", 1, "#include names a header beside the script"},
      {"STRINGTABLE\nBEGIN\n 99999999999 \"a\"\nEND", 3, "number too large"},
      {"STRINGTABLE\nBEGIN\n 12ab \"a\"\nEND", 3, "malformed number"},
      {"STRINGTABLE\nBEGIN\n 0x \"a\"\nEND", 3, "hexadecimal number without digits"},
      {"\n@", 2, "unexpected '@'"},
      {"STRINGTABLE\nBEGIN\n 5 \"\xff\"\nEND", 3, "text is not UTF-8"},
      {"STRINGTABLE\nBEGIN\n 5 \"\xC0\x80\"\nEND", 3, "text is not UTF-8"},
      {"STRINGTABLE\nBEGIN\n 5 \"\xE4\xB8\"\nEND", 3, "text is not UTF-8"},
      {"\n\n\xE4", 3, "text is not UTF-8"},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.script);
    ASSERT_FALSE(p.ok) << c.script;
    std::string want = "test.dat:" + std::to_string(c.line) + ": ";
    // With position 0, rfind can match only at the start, so this tests for a prefix.
    EXPECT_EQ(p.error.rfind(want, 0), 0u) << "script: " << c.script << "\nerror: " << p.error;
    EXPECT_NE(p.error.find(c.message), std::string::npos) << "script: " << c.script << "\nerror: " << p.error;
    EXPECT_TRUE(p.data.strings.empty() && p.data.dialogs.empty()) << "a failed read leaves nothing behind";
  }
}

TEST(ScriptParser, NulByteIsRefused) {
  std::string script("STRINGTABLE\nBEGIN\n 5 \"a", 22);
  // Appended on its own, because a string built from a plain literal would end at the NUL. The
  // string_view passed to Parse keeps the full length, so the parser sees the byte.
  script += '\0';
  script += "b\"\nEND\n";
  Parsed p = Parse(script);
  ASSERT_FALSE(p.ok);
  EXPECT_EQ(p.error, "test.dat:3: NUL byte in the text");
}

TEST(ScriptParser, CompanionHeadersDefineIds) {
  // ids.h includes more.h before it uses IDS_BASE, so IDS_TITLE works out as 200 + 15 = 215.
  std::map<std::string, std::string> headers = {
      {"ids.h", "#pragma once\n#include \"more.h\"\n#define IDD_RENAME 194\n#define IDS_TITLE (IDS_BASE + 15)\n"},
      {"more.h", "// base ids\n#define IDS_BASE 200\n"},
      {"bad.h", "#define OK 1\nSTRINGTABLE\n"},
  };
  // Including ids.h twice must not raise a fault.
  Parsed p = Parse(
      "#include \"ids.h\"\n#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n IDS_TITLE \"Corvalt\"\nEND\n"
      "IDD_RENAME DIALOG 0, 0, 10, 10\nBEGIN\nEND\n",
      headers);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.data.strings.at(215), "Corvalt");
  EXPECT_EQ(p.data.dialogs.count(194), 1u);

  Parsed bad = Parse("\n#include \"bad.h\"\n", headers);
  ASSERT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "bad.h:2: a companion header holds only #define lines");

  // A header including itself is read once.
  headers["self.h"] = "#include \"self.h\"\n#define X 1\n";
  EXPECT_TRUE(Parse("#include \"self.h\"\n", headers).ok);

  // A chain of headers deeper than the limit is refused.
  headers["h1.h"] = "#include \"h2.h\"\n";
  headers["h2.h"] = "#include \"h3.h\"\n";
  headers["h3.h"] = "#include \"h4.h\"\n";
  headers["h4.h"] = "#include \"h5.h\"\n";
  headers["h5.h"] = "#define Y 1\n";
  // h1.h to h5.h nest five deep. Their contents are otherwise valid, so depth is what causes the
  // refusal.
  Parsed deep = Parse("#include \"h1.h\"\n", headers);
  ASSERT_FALSE(deep.ok);
  EXPECT_NE(deep.error.find("headers included too deeply"), std::string::npos) << deep.error;
}

TEST(ScriptParser, ByteOrderMarkAndCrLfLinesAreAccepted) {
  // The three leading bytes are the UTF-8 byte order mark. The last escape ends at the S, which is
  // not a hexadecimal digit. Each line ends in CR LF, and the CR must not stick to a keyword.
  Parsed p = Parse("\xEF\xBB\xBFSTRINGTABLE\r\nBEGIN\r\n  109 \"Untitled\"\r\nEND\r\n");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.data.strings.at(109), "Untitled");
}

TEST(ScriptParser, DeepNestingIsRefusedNotRecursedInto) {
  std::string menu = "1 MENU\nBEGIN\n";
  // No block is closed, so a parser without a depth limit would report a missing END or exhaust
  // its stack; the message checked below rules both out.
  for (int i = 0; i < 5000; ++i) menu += "POPUP \"p\"\nBEGIN\n";
  Parsed p = Parse(menu);
  ASSERT_FALSE(p.ok);
  EXPECT_NE(p.error.find("menus nested too deeply"), std::string::npos) << p.error;

  // Number expressions need a limit as well, since an id may be written in parentheses.
  std::string parens = "STRINGTABLE\nBEGIN\n" + std::string(100000, '(') + "1";
  Parsed q = Parse(parens);
  ASSERT_FALSE(q.ok);
  EXPECT_NE(q.error.find("nested too deeply"), std::string::npos) << q.error;

  // An even count of minus signs amounts to plain 1, a valid id, and the table is closed properly,
  // so neither range nor a missing END explains the refusal.
  std::string minus = "STRINGTABLE\nBEGIN\n" + std::string(100000, '-') + "1 \"a\"\nEND\n";
  EXPECT_FALSE(Parse(minus).ok);

  // Style expressions accept parentheses too and get the same treatment.
  std::string styles = "1 DIALOG 0,0,1,1\nSTYLE " + std::string(100000, '(') + "\nBEGIN\nEND\n";
  EXPECT_FALSE(Parse(styles).ok);
}

TEST(ScriptParser, OversizedTextIsRefusedUnread) {
  // One byte over the limit. Spaces contain no token to object to, so size is the reason left for
  // a refusal.
  std::string big(res::kMaxScriptBytes + 1, ' ');
  Parsed p = Parse(big);
  ASSERT_FALSE(p.ok);
  EXPECT_EQ(p.error, "test.dat:1: file too large");
}

// Damaged copies of a valid script (bytes flipped, cut, repeated) are read or refused, never crash.
TEST(ScriptParser, DamagedScriptsNeverCrash) {
  const std::string base = kFullScript;
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 rng(12345);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    // One to four edits, so some copies stay close to valid while others are badly broken.
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // Needs a non-empty text, because a remainder by zero is undefined; the check after the
      // switch keeps it so.
      size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0: text[at] = static_cast<char>(rng() & 0xFF); break;
        case 1: text.resize(at); break;
        // Copies up to 63 bytes from a random place, which can duplicate ids or BEGIN lines;
        // substr shortens a piece that would pass the end.
        case 2: text.insert(at, text.substr(rng() % text.size(), rng() % 64)); break;
        case 3: text.erase(at, rng() % 16); break;
      }
      // Cutting at position 0 or erasing a short rest can leave nothing.
      if (text.empty()) text = "x";
    }
    Parsed p = Parse(text);
    if (!p.ok) {
      ++refused;
      EXPECT_FALSE(p.error.empty());
      // No headers are supplied, so even a damaged text must be blamed on the script by name.
      EXPECT_EQ(p.error.rfind("test.dat:", 0), 0u) << p.error;
    }
  }
  // Guards the test itself: if no copy were refused, the checks on the error text would never have
  // run.
  EXPECT_GT(refused, 0);
}

}  // namespace

// A toolbar and its picture are separate statements that share an id, here 128, and are stored in
// separate maps.
TEST(ScriptParser, ToolbarsListTheirButtonsAndPictureSize) {
  Parsed p = Parse(R"(#define IDR_TOOLS 128
IDR_TOOLS TOOLBAR 16, 15
BEGIN
    BUTTON 32771
    BUTTON 32772
    SEPARATOR
    BUTTON 32774
END
IDR_TOOLS BITMAP "img/tools.bmp"
)");
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.data.toolbars.count(128), 1u);
  const res::Toolbar& t = p.data.toolbars.at(128);
  EXPECT_EQ(t.buttonWidth, 16);
  EXPECT_EQ(t.buttonHeight, 15);
  // The separator is kept in place as 0, which cannot clash with a button because command id 0 is
  // refused.
  EXPECT_EQ(t.buttons, (std::vector<UINT>{32771, 32772, 0, 32774}));
  EXPECT_EQ(t.line, 2);
  EXPECT_EQ(p.data.images.at({res::ImageKind::Bitmap, 128}).path, "/prog/Lang/img/tools.bmp");
}
