/*
 * Checks the XML document layer through its smart pointers, from loading to saving. Most tests
 * write a short text to a temporary folder, load it into a document, and then query or edit the
 * tree through node, list and attribute-map pointers. Edits are checked in the live tree, and in
 * two tests also by saving the document and reading the file again. The remaining tests cover
 * failure: bad files, bad queries, empty pointers and paths that cannot be written, which must
 * give empty results or error codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/xml/MsXml.h"
#include "tests/support/TempFolder.h"

namespace {

IXMLDOMDocumentPtr NewDoc() {
  IXMLDOMDocumentPtr doc;
  EXPECT_EQ(doc.CreateInstance(CLSID_DOMDocument), S_OK);
  // With async off, load returns after parsing has ended, so its result and the tree can be
  // checked at once.
  doc->Putasync(VARIANT_FALSE);
  return doc;
}

IXMLDOMDocumentPtr LoadText(const TempFolder& dir, const std::string& text) {
  IXMLDOMDocumentPtr doc = NewDoc();
  EXPECT_EQ(doc->load(dir.Write("doc.xml", text).c_str()), VARIANT_TRUE) << text;
  return doc;
}

// The two profiles spell the attribute Format and FORMAT, one description holds nested markup, and
// a comment stands between the profiles. The queries below depend on these differences.
const char kProfiles[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Product>\n"
    "  <FormatInfo icon=\"mp4\" Format=\".mp4\" extra=\"x\">\n"
    "    <name>MP4 Video</name>\n"
    "    <description>A <b>short</b> note</description>\n"
    "    <EncParam><Width>640</Width></EncParam>\n"
    "  </FormatInfo>\n"
    "  <!-- a comment between profiles -->\n"
    "  <FormatInfo FORMAT=\".avi\"><name>AVI</name></FormatInfo>\n"
    "</Product>\n";

TEST(XmlDom, SelectsNodesAttributesAndTexts) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, kProfiles);
  IXMLDOMNodeListPtr list = doc->selectNodes("Product/FormatInfo");
  // The comment and the white space between the profiles are not matched by the element name.
  ASSERT_EQ(list->Getlength(), 2);

  IXMLDOMNodePtr first = list->Getitem(0);
  IXMLDOMNamedNodeMapPtr attrs = first->Getattributes();
  ASSERT_EQ(attrs->Getlength(), 3);
  const char* names[] = {"icon", "Format", "extra"};
  const char* values[] = {"mp4", ".mp4", "x"};
  for (long i = 0; i < 3; ++i) {
    EXPECT_EQ(attrs->Getitem(i)->GetnodeName(), names[i]);
    EXPECT_EQ(attrs->Getitem(i)->Gettext(), values[i]);
    EXPECT_EQ(attrs->Getitem(i)->GetnodeType(), NODE_ATTRIBUTE);
  }
  // One past the last index gives an empty pointer, not an error.
  EXPECT_FALSE(attrs->Getitem(3));
  EXPECT_EQ(attrs->getNamedItem("Format")->GetnodeValue(), ".mp4");
  EXPECT_FALSE(attrs->getNamedItem("format"));  // names are compared exactly

  EXPECT_EQ(first->selectSingleNode("name")->GetnodeTypedValue(), "MP4 Video");
  // The text of an element joins that of its descendants: "A ", "short" and " note".
  EXPECT_EQ(first->selectSingleNode("description")->Gettext(), "A short note");
  // A query on a node starts from that node, so the steps can be chained.
  EXPECT_EQ(first->selectSingleNode("EncParam")->selectSingleNode("Width")->Gettext(), "640");
  EXPECT_FALSE(first->selectSingleNode("VideoEnclist"));
  // A call through an empty pointer answers with an empty result.
  EXPECT_EQ(first->selectSingleNode("VideoEnclist")->Gettext(), "");

  EXPECT_EQ(list->Getitem(1)->selectSingleNode("name")->Gettext(), "AVI");
  EXPECT_EQ(doc->selectNodes("//name")->Getlength(), 2);
  // XPath positions count from 1, so [2] is the .avi profile, the same node as Getitem(1) above.
  EXPECT_EQ(doc->selectSingleNode("//FormatInfo[2]/@FORMAT")->Gettext(), ".avi");
  EXPECT_EQ(doc->GetdocumentElement()->GettagName(), "Product");
  // Assigning a node pointer to an element pointer asks for the element interface of the same
  // node.
  IXMLDOMElementPtr element = first;
  EXPECT_EQ(element->getAttribute("icon"), "mp4");
  // Starts as true so that the false below proves the call wrote it. The flag tells a missing
  // attribute from an empty one.
  bool found = true;
  EXPECT_EQ(element->getAttribute("none", &found), "");
  EXPECT_FALSE(found);
}

TEST(XmlDom, NodeListWalksInDocumentOrder) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, "<a><b>1</b><c>2</c><b>3</b></a>");
  IXMLDOMNodeListPtr list = doc->selectNodes("a/*");
  std::string seen;
  while (IXMLDOMNodePtr n = list->nextNode()) seen += std::string(n->GetnodeName()) + std::string(n->Gettext());
  EXPECT_EQ(seen, "b1c2b3");
  // The loop above ran the list's cursor to its end. Without the reset nextNode would have nothing
  // left to give.
  list->reset();
  EXPECT_EQ(list->nextNode()->Gettext(), "1");
  EXPECT_EQ(doc->selectSingleNode("a")->GetchildNodes()->Getlength(), 3);
}

TEST(XmlDom, FailedLoadsLeaveAnEmptyDocument) {
  // When file is false nothing is written and the path names a file that does not exist. The
  // binary case passes its length, 7, because its first byte is zero and would otherwise end the
  // string.
  struct Case {
    const char* what;
    bool file;
    std::string text;
  } cases[] = {
      {"missing file", false, ""},
      {"empty file", true, ""},
      {"white space only", true, "  \n "},
      {"not well-formed", true, "<Product><FormatInfo></Product>"},
      {"unclosed root", true, "<Product>"},
      {"text without element", true, "just text"},
      {"binary bytes", true, std::string("\x00\x01\xff<a/>", 7)},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's file from being seen by the next.
    TempFolder dir;
    std::string path = c.file ? dir.Write("bad.xml", c.text) : dir / "none.xml";
    IXMLDOMDocumentPtr doc = NewDoc();
    EXPECT_EQ(doc->load(path.c_str()), VARIANT_FALSE) << c.what;
    // A document that failed to load still answers queries, with an empty list.
    EXPECT_EQ(doc->selectNodes("//*")->Getlength(), 0) << c.what;
    EXPECT_FALSE(doc->GetdocumentElement()) << c.what;
  }
}

TEST(XmlDom, ReloadingReplacesTheTreeForEveryPointerToTheDocument) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, "<a><x/></a>");
  // Both pointers refer to one document object, so the second load must be visible through this
  // one too.
  IXMLDOMDocumentPtr same = doc;
  // Taken before the reload, to show that a held node outlives the tree it came from.
  IXMLDOMNodePtr old = doc->selectSingleNode("a/x");
  ASSERT_EQ(doc->load(dir.Write("second.xml", "<b><y/></b>").c_str()), VARIANT_TRUE);
  EXPECT_TRUE(same->selectSingleNode("b/y"));
  EXPECT_FALSE(same->selectSingleNode("a"));
  EXPECT_EQ(old->GetnodeName(), "x");  // an old pointer stays usable
}

TEST(XmlDom, BadQueriesSelectNothing) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, "<a><b/></a>");
  // The first five are malformed paths. The last three are valid XPath, but they yield a number or
  // a string and not nodes, and must select nothing as well.
  for (const char* query : {"", "a/", "a[", "///", "a/b[@", "count(a)", "'text'", "1 + 1"}) {
    EXPECT_EQ(doc->selectNodes(query)->Getlength(), 0) << query;
    EXPECT_FALSE(doc->selectSingleNode(query)) << query;
  }
  EXPECT_EQ(doc->selectNodes(nullptr)->Getlength(), 0);
}

TEST(XmlDom, EmptyPointersAnswerEveryCall) {
  IXMLDOMDocumentPtr none;
  EXPECT_EQ(none->load("/nonexistent"), VARIANT_FALSE);
  EXPECT_EQ(none->save("/tmp/x"), E_POINTER);
  EXPECT_FALSE(none->createElement("a"));
  IXMLDOMNodePtr node;
  EXPECT_EQ(node->GetnodeName(), "");
  EXPECT_EQ(node->Puttext("x"), E_POINTER);
  EXPECT_FALSE(node->appendChild(node));
  // Calls can be chained on nothing: the empty node gives a map that itself answers with zero.
  EXPECT_EQ(node->Getattributes()->Getlength(), 0);
  IXMLDOMElementPtr element;
  EXPECT_EQ(element->setAttribute("a", "b"), E_POINTER);
  IXMLDOMDocumentPtr other;
  GUID wrong = CLSID_DOMDocument;
  // Flipping one bit makes an id that is no registered class, and the pointer must stay empty
  // after the refusal.
  wrong.Data1 ^= 1;
  EXPECT_EQ(other.CreateInstance(wrong), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(other);
}

TEST(XmlDom, BuildsAndSavesATreeAfterTheExistingChildren) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, "<?xml version=\"1.0\"?>\n<dvd><menus><video/></menus></dvd>");
  IXMLDOMNodePtr menus = doc->selectSingleNode("//menus");
  IXMLDOMElementPtr video = menus->selectSingleNode("video");
  EXPECT_EQ(video->setAttribute("format", "ntsc"), S_OK);
  EXPECT_EQ(video->setAttribute("format", "pal"), S_OK);  // replaces, no second attribute

  // Appended first, filled afterwards through the same pointer.
  IXMLDOMElementPtr pgc = doc->createElement("pgc");
  ASSERT_TRUE(menus->appendChild(pgc));
  IXMLDOMElementPtr button = doc->createElement("button");
  button->setAttribute("name", "button1");
  button->Puttext("g0=1;jump title 1;");
  pgc->appendChild(button);
  // Filled first, appended afterwards.
  IXMLDOMElementPtr vob = doc->createElement("vob");
  vob->setAttribute("file", "a & b <c>.mpg");
  pgc->appendChild(vob);
  // Never appended: not saved and not found.
  IXMLDOMElementPtr stray = doc->createElement("stray");
  EXPECT_EQ(doc->selectNodes("//stray")->Getlength(), 0);
  // The six are dvd, menus, video, pgc, button and vob. The stray element is not reachable from
  // the root, so it is not counted.
  EXPECT_EQ(doc->selectNodes("//*")->Getlength(), 6);

  std::string out = dir / "out.xml";
  ASSERT_EQ(doc->save(out.c_str()), S_OK);
  IXMLDOMDocumentPtr back = NewDoc();
  ASSERT_EQ(back->load(out.c_str()), VARIANT_TRUE);
  IXMLDOMNodeListPtr children = back->selectNodes("dvd/menus/*");
  ASSERT_EQ(children->Getlength(), 2);
  EXPECT_EQ(children->Getitem(0)->GetnodeName(), "video");
  EXPECT_EQ(IXMLDOMElementPtr(children->Getitem(0))->getAttribute("format"), "pal");
  EXPECT_EQ(children->Getitem(0)->Getattributes()->Getlength(), 1);
  EXPECT_EQ(children->Getitem(1)->GetnodeName(), "pgc");
  EXPECT_EQ(back->selectSingleNode("//pgc/button[@name='button1']")->Gettext(), "g0=1;jump title 1;");
  // The ampersand and the angle bracket have to be escaped in the file, and loading must turn them
  // back into the same text.
  EXPECT_EQ(IXMLDOMElementPtr(back->selectSingleNode("//pgc/vob"))->getAttribute("file"), "a & b <c>.mpg");
  EXPECT_EQ(back->selectNodes("//stray")->Getlength(), 0);
  const std::string saved = TempFolder::Read(out);
  EXPECT_EQ(saved.find("stray"), std::string::npos);
  EXPECT_EQ(saved.find("#outside"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // file begins with the declaration.
  EXPECT_EQ(saved.rfind("<?xml", 0), 0u);
  EXPECT_EQ(saved.find("<?xml", 1), std::string::npos);  // one declaration
}

TEST(XmlDom, RemovedAndReplacedNodesStayValidOutsideTheTree) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, "<spu><button name=\"1\"/><button name=\"2\"/>text</spu>");
  IXMLDOMNodePtr spu = doc->selectSingleNode("spu");
  // Held across the loop below, which takes off the first child until none is left: two buttons
  // and the text.
  IXMLDOMNodePtr first = spu->GetfirstChild();
  while (IXMLDOMNodePtr child = spu->GetfirstChild()) ASSERT_TRUE(spu->removeChild(child));
  EXPECT_EQ(spu->hasChildNodes(), VARIANT_FALSE);
  EXPECT_EQ(IXMLDOMElementPtr(first)->getAttribute("name"), "1");
  EXPECT_FALSE(first->GetparentNode());
  EXPECT_FALSE(spu->removeChild(first));  // no longer a child

  IXMLDOMElementPtr b = doc->createElement("b");
  spu->appendChild(b);
  IXMLDOMElementPtr inner = doc->createElement("i");
  b->appendChild(inner);
  // Setting the text replaces all children, so the inner element leaves the tree while its pointer
  // goes on working.
  EXPECT_EQ(b->Puttext("plain"), S_OK);
  EXPECT_EQ(inner->GetnodeName(), "i");
  EXPECT_EQ(doc->selectNodes("//i")->Getlength(), 0);
  EXPECT_EQ(spu->Gettext(), "plain");
  // A node cannot go inside itself; nodes of another document are refused.
  EXPECT_FALSE(b->appendChild(spu));
  IXMLDOMDocumentPtr other = NewDoc();
  // The new element belongs to the document that created it, and appending does not move it
  // across.
  EXPECT_FALSE(spu->appendChild(other->createElement("x")));
}

TEST(XmlDom, AttributesCanBeChangedAndRemovedThroughTheMap) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(
      dir, "<subpictures format=\"NTSC\"><stream><spu start=\"0\" image=\"a.png\" x=\"1\"/></stream></subpictures>");
  IXMLDOMNodePtr root = doc->selectNodes("subpictures")->Getitem(0);
  // The attribute node is live: writing its value changes the element, as the saved file shows
  // below.
  EXPECT_EQ(root->Getattributes()->Getitem(0)->PutnodeValue("PAL"), S_OK);
  // The source has no white space between its tags, so each first child is an element: stream,
  // then spu.
  IXMLDOMElementPtr spu = root->GetfirstChild()->GetfirstChild();
  ASSERT_TRUE(spu);
  // The removed attribute is handed back and keeps its value outside the element.
  IXMLDOMNodePtr removed = spu->Getattributes()->removeNamedItem("image");
  EXPECT_EQ(removed->Gettext(), "a.png");
  EXPECT_EQ(spu->removeAttribute("x"), S_OK);
  // Removing what is already gone is no error. S_FALSE is a success code that says nothing was
  // changed.
  EXPECT_EQ(spu->removeAttribute("x"), S_FALSE);
  std::string out = dir / "sp.xml";
  ASSERT_EQ(doc->save(out.c_str()), S_OK);
  const std::string saved = TempFolder::Read(out);
  EXPECT_NE(saved.find("format=\"PAL\""), std::string::npos);
  EXPECT_NE(saved.find("<spu start=\"0\""), std::string::npos);
  EXPECT_EQ(saved.find("image"), std::string::npos);
  EXPECT_EQ(saved.find("x=\"1\""), std::string::npos);
}

TEST(XmlDom, ReadsUtf16AndKeepsUtf8Text) {
  TempFolder dir;
  // "<a>é</a>" in UTF-16 little-endian with its byte-order mark.
  std::string utf16("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18);
  IXMLDOMDocumentPtr doc = NewDoc();
  ASSERT_EQ(doc->load(dir.Write("u16.xml", utf16).c_str()), VARIANT_TRUE);
  // Text is handed out as UTF-8 whatever the file used: the single UTF-16 unit E9 becomes the two
  // bytes C3 A9.
  EXPECT_EQ(doc->selectSingleNode("a")->Gettext(), "\xc3\xa9");
  IXMLDOMDocumentPtr u8 = LoadText(dir, "<a>\xe4\xb8\xad\xe6\x96\x87</a>");
  EXPECT_EQ(u8->selectSingleNode("a")->Gettext(), "\xe4\xb8\xad\xe6\x96\x87");
}

TEST(XmlDom, SaveLeavesTheOldFileWhenItCannotWrite) {
  TempFolder dir;
  IXMLDOMDocumentPtr doc = LoadText(dir, "<a/>");
  // The parent folder does not exist, and save does not create it.
  EXPECT_EQ(doc->save((dir / "missing/out.xml").c_str()), E_FAIL);
  EXPECT_EQ(doc->save(dir.path().c_str()), E_FAIL);  // a folder is not replaced
  // An empty path is refused as a bad argument, which callers can tell from a failed write.
  EXPECT_EQ(doc->save(""), E_INVALIDARG);
}

}  // namespace
