/*
 * Checks how the burn manager rewrites two XML control files in place: the one for the authoring
 * tool and the one for the subpicture multiplexer. A test puts a file into a temporary folder,
 * calls WriteDvdAuthorXml or WriteSpumuxXml on it and, on success, loads it again and compares it
 * through Children and Attr. Success is 1; an unusable file gives 0 and keeps its bytes. The
 * expected strings spell out the disc's navigation commands, so a change of order or numbering in
 * the writer shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ReUse/DVDManager/BurnManager.h"
#include "tests/support/TempFolder.h"

namespace {

// first and end are a half-open range of title indices counted from zero, while the button names
// in the XML count from one: Item(path, 2, 3) yields the single button3, which jumps to title 3.
// The defaults 0, 0 leave the range empty.
DvdAuthorItem Item(const char* path, int first = 0, int end = 0, const char* format = "pal") {
  DvdAuthorItem item{};
  std::strncpy(item.szPath, path, sizeof(item.szPath) - 1);
  std::strcpy(item.szAspect, "16:9");
  std::strcpy(item.szFormat, format);
  std::strcpy(item.szAudioLang, "de");
  std::strcpy(item.szSubpictureLang, "fr");
  item.nFirstButton = first;
  item.nEndButton = end;
  return item;
}

std::string Template(const TempFolder& dir) {
  // The writer changes its template in place, so the tests work on a copy of the shipped file.
  return dir.Write("authortemp.dat", TempFolder::Read(std::string(MONTARO_DATA_DIR) + "/author/authortemp.dat"));
}

IXMLDOMDocumentPtr Load(const std::string& path) {
  IXMLDOMDocumentPtr doc;
  doc.CreateInstance(CLSID_DOMDocument);
  EXPECT_EQ(doc->load(path.c_str()), VARIANT_TRUE);
  return doc;
}

// The children of a node as "name", "name[attribute]" or "name[attribute]=text" pieces.
std::vector<std::string> Children(const IXMLDOMNodePtr& node, const char* attribute = "name") {
  std::vector<std::string> out;
  IXMLDOMNodeListPtr list = node->GetchildNodes();
  for (long i = 0; i < list->Getlength(); ++i) {
    IXMLDOMElementPtr e = list->Getitem(i);
    std::string s = e->GetnodeName().str();
    bool found = false;
    CString value = e->getAttribute(attribute, &found);
    if (found) s += "[" + value.str() + "]";
    // Text is added only when the first child is a text node, so an element holding other
    // elements, such as pgc, is reduced to its name.
    if (e->GetfirstChild()->GetnodeType() == NODE_TEXT) s += "=" + e->Gettext().str();
    out.push_back(s);
  }
  return out;
}

std::string Attr(const IXMLDOMDocumentPtr& doc, const char* xpath, const char* name) {
  IXMLDOMElementPtr e = doc->selectSingleNode(xpath);
  return e->getAttribute(name).str();
}

// g0 is the play-all flag. The root page's button1 sets it to 1 and starts title 1; a title's post
// command then goes on to the next title while the flag is 1. The title buttons set it to 0, so a
// single title returns to the menu when it ends.
TEST(DvdAuthorXml, TwoMenuPagesAndThreeTitles) {
  TempFolder dir;
  const std::string xml = Template(dir);
  DvdAuthorItem menus[] = {Item("/t/menu0.mpg"), Item("/t/menu1.mpg", 0, 3, "ntsc")};
  DvdAuthorItem titles[] = {Item("/t/a.mpg"), Item("/t/b.mpg"), Item("/t/c.mpg")};
  CBurnManager burn;
  ASSERT_EQ(burn.WriteDvdAuthorXml(menus, 2, titles, 3, "", "", xml.c_str()), 1);

  IXMLDOMDocumentPtr doc = Load(xml);
  EXPECT_EQ(Attr(doc, "//vmgm/menus/video", "format"), "pal");
  EXPECT_EQ(Attr(doc, "//vmgm/menus/video", "aspect"), "16:9");
  EXPECT_EQ(Attr(doc, "//vmgm/menus/audio", "lang"), "de");
  EXPECT_EQ(Attr(doc, "//vmgm/menus/pgc/vob", "file"), "/t/menu0.mpg");
  EXPECT_EQ(Attr(doc, "//titleset/menus/subpicture", "lang"), "fr");
  EXPECT_EQ(Attr(doc, "//titleset/menus/video", "format"), "pal");  // from the root page

  IXMLDOMNodeListPtr pages = doc->selectNodes("//titleset/menus/pgc");
  ASSERT_EQ(pages->Getlength(), 2);
  EXPECT_EQ(Children(doc->selectSingleNode("//titleset/menus")),
            (std::vector<std::string>{"video", "audio", "subpicture", "pgc", "pgc"}));
  // The root page has no title range but still gets two buttons: play all, and the way to the
  // second page. Children are compared in order, so the buttons must come before vob and the pre
  // command after it.
  EXPECT_EQ(Children(pages->Getitem(0)),
            (std::vector<std::string>{"button[button1]=g0=1;jump title 1;", "button[button2]=g0=0;jump menu 2;", "vob",
                                      "pre=if (g1==2) jump menu 2;g1=1;"}));
  // The range 0 to 3 gives button1 to button3. Home and prev both lead to menu 1 because the page
  // before is the root page, and the last page has no next button.
  EXPECT_EQ(Children(pages->Getitem(1)),
            (std::vector<std::string>{"button[button1]=g0=0;jump title 1;", "button[button2]=g0=0;jump title 2;",
                                      "button[button3]=g0=0;jump title 3;", "button[home]=g0=0;jump menu 1;",
                                      "button[prev]=g0=0;jump menu 1;", "vob", "pre=g1=2;"}));
  EXPECT_EQ(Attr(doc, "//titleset/menus/pgc[2]/vob", "file"), "/t/menu1.mpg");
  EXPECT_EQ(Attr(doc, "//titleset/menus/pgc[2]/vob", "pause"), "inf");

  // The titles take the streams of the last menu page.
  EXPECT_EQ(Attr(doc, "//titleset/titles/video", "format"), "ntsc");
  IXMLDOMNodeListPtr pgcs = doc->selectNodes("//titleset/titles/pgc");
  ASSERT_EQ(pgcs->Getlength(), 3);
  const char* posts[] = {"if (g0==1) jump title 2;call menu entry root;",
                         "if (g0==1) jump title 3;call menu entry root;", "call menu entry root;"};
  const char* files[] = {"/t/a.mpg", "/t/b.mpg", "/t/c.mpg"};
  for (long k = 0; k < 3; ++k) {
    IXMLDOMNodePtr pgc = pgcs->Getitem(k);
    EXPECT_EQ(pgc->selectSingleNode("post")->Gettext(), posts[k]);
    IXMLDOMElementPtr vob = pgc->selectSingleNode("vob");
    EXPECT_EQ(vob->getAttribute("file"), files[k]);
    EXPECT_EQ(vob->getAttribute("chapters"), "0:00");
  }
  // The rest of the template stays as it was.
  EXPECT_EQ(doc->selectSingleNode("//vmgm/menus/pgc/post")->Gettext(), "jump titleset 1 menu;");
}

// A middle page has home, prev and next; the last one lacks next. Title numbers run on across
// pages: the third page covers the range 2 to 3, so its one title button is button3. The register
// in the pre command is g2 with three pages, where the two-page test expects g1.
TEST(DvdAuthorXml, InnerPagesLinkToTheirNeighbours) {
  TempFolder dir;
  const std::string xml = Template(dir);
  DvdAuthorItem menus[] = {Item("/m0.mpg"), Item("/m1.mpg", 0, 2), Item("/m2.mpg", 2, 3)};
  DvdAuthorItem titles[] = {Item("/a.mpg"), Item("/b.mpg"), Item("/c.mpg")};
  CBurnManager burn;
  ASSERT_EQ(burn.WriteDvdAuthorXml(menus, 3, titles, 3, "", "", xml.c_str()), 1);
  IXMLDOMDocumentPtr doc = Load(xml);
  IXMLDOMNodeListPtr pages = doc->selectNodes("//titleset/menus/pgc");
  ASSERT_EQ(pages->Getlength(), 3);
  EXPECT_EQ(Children(pages->Getitem(1)),
            (std::vector<std::string>{"button[button1]=g0=0;jump title 1;", "button[button2]=g0=0;jump title 2;",
                                      "button[home]=g0=0;jump menu 1;", "button[prev]=g0=0;jump menu 1;",
                                      "button[next]=g0=0;jump menu 3;", "vob", "pre=g2=2;"}));
  EXPECT_EQ(Children(pages->Getitem(2)),
            (std::vector<std::string>{"button[button3]=g0=0;jump title 3;", "button[home]=g0=0;jump menu 1;",
                                      "button[prev]=g0=0;jump menu 2;", "vob", "pre=g2=3;"}));
}

TEST(DvdAuthorXml, OnePageAndOneTitle) {
  TempFolder dir;
  const std::string xml = Template(dir);
  DvdAuthorItem menu = Item("/m.mpg");
  DvdAuthorItem title = Item("/t.mpg");
  CBurnManager burn;
  ASSERT_EQ(burn.WriteDvdAuthorXml(&menu, 1, &title, 1, "", "", xml.c_str()), 1);
  IXMLDOMDocumentPtr doc = Load(xml);
  EXPECT_EQ(doc->selectNodes("//titleset/menus/pgc")->Getlength(), 1);
  EXPECT_EQ(doc->selectNodes("//titleset/menus/pgc/button")->Getlength(), 2);
  ASSERT_EQ(doc->selectNodes("//titleset/titles/pgc")->Getlength(), 1);
  EXPECT_EQ(doc->selectSingleNode("//titleset/titles/pgc/post")->Gettext(), "call menu entry root;");
}

// Without menu pages there is no play-all flag to test and no menu to return to: the first title
// jumps on unconditionally and the last has no post command. A null menu array is accepted with a
// count of 0.
TEST(DvdAuthorXml, WithoutMenuPagesTheTitlesPlayOneAfterAnother) {
  TempFolder dir;
  const std::string xml = Template(dir);
  DvdAuthorItem titles[] = {Item("/one.mpg", 0, 0, "pal"), Item("/two.mpg", 0, 0, "ntsc")};
  CBurnManager burn;
  ASSERT_EQ(burn.WriteDvdAuthorXml(nullptr, 0, titles, 2, "", "", xml.c_str()), 1);
  IXMLDOMDocumentPtr doc = Load(xml);
  // No menu program is left (the template's would show a menu video that does not exist), and
  // every menu takes the first title's streams.
  EXPECT_EQ(doc->selectNodes("//menus/pgc")->Getlength(), 0);
  for (const char* menus : {"//vmgm/menus", "//titleset/menus", "//titleset/titles"}) {
    EXPECT_EQ(Attr(doc, (std::string(menus) + "/video").c_str(), "format"), "pal") << menus;
    EXPECT_EQ(Attr(doc, (std::string(menus) + "/video").c_str(), "aspect"), "16:9") << menus;
    EXPECT_EQ(Attr(doc, (std::string(menus) + "/audio").c_str(), "lang"), "de") << menus;
  }
  EXPECT_EQ(Attr(doc, "//titleset/menus/subpicture", "lang"), "fr");
  IXMLDOMNodeListPtr programs = doc->selectNodes("//titleset/titles/pgc");
  ASSERT_EQ(programs->Getlength(), 2);
  EXPECT_EQ(Children(programs->Getitem(0), "file"), (std::vector<std::string>{"vob[/one.mpg]", "post=jump title 2;"}));
  EXPECT_EQ(Children(programs->Getitem(1), "file"), (std::vector<std::string>{"vob[/two.mpg]"}));
}

TEST(DvdAuthorXml, TextsFillingTheirWholeFieldAreReadToTheFieldsEnd) {
  TempFolder dir;
  const std::string xml = Template(dir);
  DvdAuthorItem menu = Item("/m.mpg");
  // szAspect holds ten bytes, as the expected string shows. Filling it completely leaves no null,
  // so the writer has to bound its read by the field size or it would run on into the memory
  // behind it.
  std::memset(menu.szAspect, 'x', sizeof(menu.szAspect));  // no terminator
  CBurnManager burn;
  ASSERT_EQ(burn.WriteDvdAuthorXml(&menu, 1, nullptr, 0, "", "", xml.c_str()), 1);
  EXPECT_EQ(Attr(Load(xml), "//vmgm/menus/video", "aspect"), std::string(10, 'x'));
}

// The well-formed cases lack the titleset, the vmgm or the titles. The writer must notice this
// before it saves, since the file has to stay byte for byte the same when 0 is returned.
TEST(DvdAuthorXml, UnusableTemplatesAreLeftAlone) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
  } cases[] = {
      {"missing file", nullptr},
      {"not well-formed", "<dvdauthor><vmgm>"},
      {"no title set", "<dvdauthor><vmgm><menus><video/><audio/><pgc><vob/></pgc></menus></vmgm></dvdauthor>"},
      {"no vmgm", "<dvdauthor><titleset><menus/><titles/></titleset></dvdauthor>"},
      {"no titles", "<dvdauthor><vmgm><menus/></vmgm><titleset><menus/></titleset></dvdauthor>"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string path = c.text ? dir.Write("a.xml", c.text) : dir / "a.xml";
    DvdAuthorItem menu = Item("/m.mpg");
    CBurnManager burn;
    EXPECT_EQ(burn.WriteDvdAuthorXml(&menu, 1, &menu, 1, "", "", path.c_str()), 0) << c.what;
    if (c.text) {
      EXPECT_EQ(TempFolder::Read(path), c.text) << c.what;
    }
  }
}

// The old button and the action element are there to be removed, and the image attribute to be
// dropped or replaced.
const char kSpumux[] =
    "<subpictures format=\"NTSC\">\n"
    "  <stream>\n"
    "    <spu start=\"00:00:00.0\" end=\"00:00:00.0\" image=\"old.png\" highlight=\"h.png\" select=\"s.png\" "
    "force=\"no\">\n"
    "      <button name=\"old\" x0=\"0\" y0=\"0\" x1=\"1\" y1=\"1\"/>\n"
    "      <action name=\"a\"/>\n"
    "    </spu>\n"
    "  </stream>\n"
    "</subpictures>\n";

TEST(SpumuxXml, FillsTheSpuElementAndItsButtons) {
  TempFolder dir;
  const std::string path = dir.Write("spumux.xml", kSpumux);
  // Coordinates are written unclamped: -1 stays -1.
  CRect buttons[] = {CRect(10, 20, 110, 60), CRect(-1, 0, 720, 576)};
  CBurnManager burn;
  // The fourth argument is the picture, empty here. No argument carries an end time, so end keeps
  // the value from the file.
  ASSERT_EQ(burn.WriteSpumuxXml(path.c_str(), "PAL", "00:00:01.0", "", "hi.png", "sel.png", "yes", buttons, 2), 1);
  IXMLDOMDocumentPtr doc = Load(path);
  EXPECT_EQ(Attr(doc, "subpictures", "format"), "PAL");
  IXMLDOMElementPtr spu = doc->selectSingleNode("subpictures/stream/spu");
  EXPECT_EQ(spu->getAttribute("start"), "00:00:01.0");
  EXPECT_EQ(spu->getAttribute("end"), "00:00:00.0");
  EXPECT_EQ(spu->getAttribute("highlight"), "hi.png");
  EXPECT_EQ(spu->getAttribute("select"), "sel.png");
  EXPECT_EQ(spu->getAttribute("force"), "yes");
  bool found = true;
  spu->getAttribute("image", &found);
  EXPECT_FALSE(found);  // an empty picture removes the attribute
  EXPECT_EQ(Children(spu), (std::vector<std::string>{"button[1]", "button[2]"}));
  IXMLDOMElementPtr second = spu->selectSingleNode("button[2]");
  EXPECT_EQ(second->getAttribute("x0"), "-1");
  EXPECT_EQ(second->getAttribute("y0"), "0");
  EXPECT_EQ(second->getAttribute("x1"), "720");
  EXPECT_EQ(second->getAttribute("y1"), "576");

  // The second call works on the output of the first. A null array with a count of 0 is valid and
  // clears the two buttons written before.
  ASSERT_EQ(burn.WriteSpumuxXml(path.c_str(), "PAL", "0", "menu.png", "h", "s", "no", nullptr, 0), 1);
  doc = Load(path);
  // Attr gives an empty string for a missing attribute as well. The writer fills an image
  // attribute that exists but does not create one.
  EXPECT_EQ(Attr(doc, "subpictures/stream/spu", "image"), "");  // removed before, so not set again
  EXPECT_EQ(doc->selectNodes("//button")->Getlength(), 0);
}

TEST(SpumuxXml, ReplacesThePictureWhenGiven) {
  TempFolder dir;
  const std::string path = dir.Write("spumux.xml", kSpumux);
  CBurnManager burn;
  ASSERT_EQ(burn.WriteSpumuxXml(path.c_str(), "NTSC", "0", "new.png", "h", "s", "no", nullptr, 0), 1);
  EXPECT_EQ(Attr(Load(path), "subpictures/stream/spu", "image"), "new.png");
}

// The writer needs the path subpictures, stream, spu. When a part is missing it returns 0 before
// anything is saved, although a valid button is passed.
TEST(SpumuxXml, UnusableFilesGiveZero) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"no subpictures", "<other><stream><spu/></stream></other>"},
      {"no spu", "<subpictures><stream/></subpictures>"},
      {"empty root", "<subpictures/>"},
      {"not well-formed", "<subpictures><stream>"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string path = dir.Write("s.xml", c.text);
    CRect b(0, 0, 1, 1);
    CBurnManager burn;
    EXPECT_EQ(burn.WriteSpumuxXml(path.c_str(), "PAL", "0", "", "h", "s", "no", &b, 1), 0) << c.what;
    EXPECT_EQ(TempFolder::Read(path), c.text) << c.what;
  }
  CBurnManager burn;
  EXPECT_EQ(burn.WriteSpumuxXml("/nonexistent/s.xml", "PAL", "0", "", "h", "s", "no", nullptr, 0), 0);
}

}  // namespace
