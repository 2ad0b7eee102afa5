/*
 * Prepares the authoring files of a DVD: it fills XML templates with menus, titles and button
 * areas, and paints menu pages and button masks as PNG files. Both XML writers load a file, change
 * it in memory and save it to the same path, so a failure before the save leaves the file as it
 * was. MakeMenuImages keeps the button rectangles in members which the mask functions read, so it
 * has to run before them and with the same width and height.
 */
#include "ReUse/DVDManager/BurnManager.h"

#include <cstring>

#include "ReUse/GdiplusDrawing.h"

namespace {

// Reads a fixed character field that may be filled to its last byte without a terminating null.
// The array size N is deduced from the field, so the length can't run past it: a full 8 byte field
// gives 8 characters.
template <size_t N>
CString FieldText(const char (&field)[N]) {
  return CString(field, static_cast<int>(strnlen(field, N)));
}

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

IXMLDOMDocumentPtr LoadDocument(const CString& path) {
  IXMLDOMDocumentPtr doc;
  if (FAILED(doc.CreateInstance(CLSID_DOMDocument))) return nullptr;
  // With asynchronous loading switched off, load returns only when the document is parsed;
  // otherwise the callers could search a tree that is still incomplete. They get null when the
  // parser can't be created or the file doesn't load.
  doc->Putasync(VARIANT_FALSE);
  if (doc->load(path) != VARIANT_TRUE) return nullptr;
  return doc;
}

// The `video` and `audio` children (and `subpicture` when asked) of a menus or titles element
// take the item's values.
void SetStreams(const IXMLDOMNodePtr& parent, const DvdAuthorItem& item, bool subpicture) {
  // The stream elements are looked up, not created, so the template has to contain them. Setting
  // an attribute replaces its old value, which lets the same element be set more than once.
  IXMLDOMElementPtr video = parent->selectSingleNode("video");
  video->setAttribute("format", FieldText(item.szFormat));
  video->setAttribute("aspect", FieldText(item.szAspect));
  IXMLDOMElementPtr audio = parent->selectSingleNode("audio");
  audio->setAttribute("lang", FieldText(item.szAudioLang));
  if (subpicture) {
    IXMLDOMElementPtr sub = parent->selectSingleNode("subpicture");
    sub->setAttribute("lang", FieldText(item.szSubpictureLang));
  }
}

// Appends a new element to parent, with one attribute and a text when given.
IXMLDOMElementPtr Append(IXMLDOMDocumentPtr& doc, const IXMLDOMNodePtr& parent, const char* tag,
                         const char* attribute = nullptr, const CString& value = CString(),
                         const CString& text = CString()) {
  IXMLDOMElementPtr element = doc->createElement(tag);
  // A null attribute name adds no attribute, and an empty text adds no text, so a bare element
  // such as a new `pgc` needs only its tag.
  if (attribute) element->setAttribute(attribute, value);
  if (!text.IsEmpty()) element->Puttext(text);
  IXMLDOMNodePtr parentNode = parent;
  parentNode->appendChild(element);
  return element;
}

void AppendButton(IXMLDOMDocumentPtr& doc, const IXMLDOMNodePtr& pgc, const CString& name, const CString& command) {
  Append(doc, pgc, "button", "name", name, command);
}

void AppendVob(IXMLDOMDocumentPtr& doc, const IXMLDOMNodePtr& pgc, const DvdAuthorItem& item) {
  IXMLDOMElementPtr vob = Append(doc, pgc, "vob", "file", FieldText(item.szPath));
  // An infinite pause holds the menu picture on screen until the viewer chooses a button.
  vob->setAttribute("pause", "inf");
}

}  // namespace

// Fills the template at xmlPath in place. Menu and title programs are appended to what is there,
// so each run needs a fresh template: a second run over its own result would add them again. A
// null array counts as empty, whatever its count says.
int CBurnManager::WriteDvdAuthorXml(DvdAuthorItem* menus, int menuCount, DvdAuthorItem* titles, int titleCount, CString,
                                    CString, CString xmlPath) {
  if (!menus) menuCount = 0;
  if (!titles) titleCount = 0;
  IXMLDOMDocumentPtr doc = LoadDocument(xmlPath);
  if (!doc) return 0;
  IXMLDOMNodePtr vmgmMenus = doc->selectSingleNode("//vmgm")->selectSingleNode("menus");
  IXMLDOMNodePtr titleset = doc->selectSingleNode("//titleset");
  IXMLDOMNodePtr setMenus = titleset->selectSingleNode("menus");
  IXMLDOMNodePtr setTitles = titleset->selectSingleNode("titles");
  // All three containers are checked before anything is changed.
  if (!vmgmMenus || !setMenus || !setTitles) return 0;

  if (menuCount > 0) {
    const DvdAuthorItem& root = menus[0];
    SetStreams(vmgmMenus, root, false);
    // The disc-level menu already has its program in the template and only gets the picture file
    // of the first page. The title set's menus are built from nothing in the loop below.
    IXMLDOMElementPtr rootVob = vmgmMenus->selectSingleNode("pgc/vob");
    rootVob->setAttribute("file", FieldText(root.szPath));
    SetStreams(setMenus, root, true);

    for (int i = 0; i < menuCount; ++i) {
      const DvdAuthorItem& page = menus[i];
      IXMLDOMElementPtr pgc = Append(doc, setMenus, "pgc");
      if (i == 0) {
        // Register g0 tells the titles how they were started. This button sets it to 1, so each
        // title goes on to the next one; the buttons that start a single title set it to 0, and
        // that title returns to the menu when it ends.
        AppendButton(doc, pgc, "button1", "g0=1;jump title 1;");
        AppendButton(doc, pgc, "button2", "g0=0;jump menu 2;");
        AppendVob(doc, pgc, page);
        Append(doc, pgc, "pre", nullptr, CString(), "if (g1==2) jump menu 2;g1=1;");
        continue;
      }
      CString command;
      // The range is zero-based and excludes its end, while button names and title numbers count
      // from 1: nFirstButton 6 and nEndButton 12 give button7 to button12, jumping to titles 7 to
      // 12.
      for (int j = page.nFirstButton; j < page.nEndButton; ++j) {
        command.Format("g0=0;jump title %d;", j + 1);
        AppendButton(doc, pgc, "button" + Number(j + 1), command);
      }
      // Page i is menu i + 1: home goes to the root menu, prev and next to the pages beside it.
      command.Format("g0=0;jump menu %d;", 1);
      AppendButton(doc, pgc, "home", command);
      command.Format("g0=0;jump menu %d;", i);
      AppendButton(doc, pgc, "prev", command);
      // The last page gets no next button. With three menus, page 1 leads on to menu 3 and page 2
      // has nothing after it.
      if (i < menuCount - 1) {
        command.Format("g0=0;jump menu %d;", i + 2);
        AppendButton(doc, pgc, "next", command);
      }
      AppendVob(doc, pgc, page);
      command.Format("g%d=%d;", menuCount - 1, i + 1);
      Append(doc, pgc, "pre", nullptr, CString(), command);
    }
  }

  if (menuCount == 0 && titleCount > 0) {
    // A disc without menu pages has no menu to show or return to: the template's menu programs go,
    // the menus take the first title's streams, and the titles play one after the other.
    IXMLDOMNodeListPtr programs = doc->selectNodes("//menus/pgc");
    for (long i = 0; programs && i < programs->Getlength(); ++i) {
      IXMLDOMNodePtr program = programs->Getitem(i);
      if (IXMLDOMNodePtr parent = program->GetparentNode()) parent->removeChild(program);
    }
    SetStreams(vmgmMenus, titles[0], false);
    SetStreams(setMenus, titles[0], true);
  }

  // The titles take the streams of the last menu page, or of the first title without menus.
  if (menuCount > 0)
    SetStreams(setTitles, menus[menuCount - 1], false);
  else if (titleCount > 0)
    SetStreams(setTitles, titles[0], false);
  for (int k = 0; k < titleCount; ++k) {
    IXMLDOMElementPtr pgc = Append(doc, setTitles, "pgc");
    IXMLDOMElementPtr vob = Append(doc, pgc, "vob", "file", FieldText(titles[k].szPath));
    vob->setAttribute("chapters", "0:00");
    CString post;
    // Since k counts from 0, the following title is number k + 2. With three titles and no menus,
    // the first two get "jump title 2;" and "jump title 3;", and the last gets no command. With
    // menus, the first gets "if (g0==1) jump title 2;call menu entry root;" and the last always
    // returns to the menu.
    if (menuCount == 0) {
      if (k < titleCount - 1) post.Format("jump title %d;", k + 2);
    } else if (k < titleCount - 1) {
      post.Format("if (g0==1) jump title %d;call menu entry root;", k + 2);
    } else {
      post = "call menu entry root;";
    }
    if (!post.IsEmpty()) Append(doc, pgc, "post", nullptr, CString(), post);
  }
  return SUCCEEDED(doc->save(xmlPath)) ? 1 : 0;
}

// Takes the first child again and again, since each removal moves the next one up. The break
// prevents an endless loop when a child can't be removed. Attributes are not children and stay.
int CBurnManager::RemoveAllChildren(IXMLDOMNodePtr node) {
  while (IXMLDOMNodePtr child = node->GetfirstChild())
    if (!node->removeChild(child)) break;
  return 1;
}

// Updates the first `spu` entry of the template at xmlPath and replaces its buttons. Apart from
// the buttons, only attributes already present in the template receive a value; a missing one is
// not added.
int CBurnManager::WriteSpumuxXml(CString xmlPath, CString format, CString start, CString image, CString highlight,
                                 CString select, CString force, CRect* buttons, int buttonCount) {
  IXMLDOMDocumentPtr doc = LoadDocument(xmlPath);
  if (!doc) return 0;
  IXMLDOMNodeListPtr roots = doc->selectNodes("subpictures");
  if (roots->Getlength() == 0) return 0;
  IXMLDOMNodePtr root = roots->Getitem(0);
  IXMLDOMNamedNodeMapPtr rootAttributes = root->Getattributes();
  for (long a = 0; a < rootAttributes->Getlength(); ++a) {
    IXMLDOMNodePtr attribute = rootAttributes->Getitem(a);
    if (attribute->GetnodeName() == "format") {
      attribute->PutnodeValue(format);
      break;
    }
  }
  // The entry is found by position, as the first child of the root's first child, so the template
  // must not put a comment or another node ahead of either.
  IXMLDOMElementPtr spu = root->GetfirstChild()->GetfirstChild();
  if (!spu) return 0;
  IXMLDOMNamedNodeMapPtr attributes = spu->Getattributes();
  for (long a = 0; a < attributes->Getlength(); ++a) {
    IXMLDOMNodePtr attribute = attributes->Getitem(a);
    const CString name = attribute->GetnodeName();
    if (name == "start")
      attribute->PutnodeValue(start);
    else if (name == "image" && !image.IsEmpty())
      attribute->PutnodeValue(image);
    else if (name == "highlight")
      attribute->PutnodeValue(highlight);
    else if (name == "select")
      attribute->PutnodeValue(select);
    else if (name == "force")
      attribute->PutnodeValue(force);
  }
  // An empty image path means no image attribute at all. It is removed after the loop, because
  // removing it inside would shift the attributes still to be visited.
  if (image.IsEmpty()) spu->removeAttribute("image");
  // Old buttons go first, so writing the same file again doesn't pile them up.
  RemoveAllChildren(spu);
  for (int i = 0; buttons && i < buttonCount; ++i) {
    IXMLDOMElementPtr button = doc->createElement("button");
    // Buttons are named from 1 in array order, so the order of the rectangles decides which name
    // each one gets. A null array leaves the entry without buttons.
    button->setAttribute("name", Number(i + 1));
    button->setAttribute("x0", Number(buttons[i].left));
    button->setAttribute("y0", Number(buttons[i].top));
    button->setAttribute("x1", Number(buttons[i].right));
    button->setAttribute("y1", Number(buttons[i].bottom));
    IXMLDOMNodePtr spuNode = spu;
    spuNode->appendChild(button);
  }
  return SUCCEEDED(doc->save(xmlPath)) ? 1 : 0;
}

// ---- Menu pages and button masks ----

namespace {

// A new PNG path in the folder named by the tick count, counted on while the name is taken.
CString NewPagePath(const CString& folder, const CStringArray& taken) {
  unsigned number = static_cast<unsigned>(GetTickCount());
  for (;;) {
    CString path;
    path.Format("%s/%u.png", folder.GetString(), number);
    bool used = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    // Paths already handed out are compared as well as files on disk, so a path stays reserved
    // even if no file exists under it. If 5000.png is used, 5001.png is tried next.
    for (const CString& t : taken) used = used || t == path;
    if (!used) return path;
    ++number;
  }
}

bool SavePng(Gdiplus::Image* picture, const CString& path) {
  return CGdiplusDrawing::SaveImageAs(picture, "image/png", path) == 1;
}

}  // namespace

// Paints the root menu and as many sub-menu pages as the titles need, and saves each as a PNG in
// the output folder. The frame template supplies the slots, whose number sets how many titles fit
// on a page. Pictures and paths are handed back only through the arrays the caller passes; either
// may be null.
int CBurnManager::MakeMenuImages(CString outputFolder, CString imageFolder, int width, int height, DvdMenuStyle* style,
                                 CArray<DvdTitleEntry>* titles, CPtrArray* pagePictures, CStringArray* pagePaths) {
  if (!style || width <= 0 || height <= 0) return 0;
  const CRect page(0, 0, width, height);
  const CString templatePath(style->szTemplatePath,
                             static_cast<int>(strnlen(style->szTemplatePath, sizeof(style->szTemplatePath))));
  // Drops the slots of an earlier run before the template is loaded.
  m_arrTitleButtons.RemoveAll();
  CDVDMenuDrawing drawing;
  drawing.m_strOutputFolder = outputFolder;
  drawing.m_strImageFolder = imageFolder;
  CPtrArray frames;
  drawing.LoadFrameTemplate(templatePath, page, &frames, &m_arrTitleButtons);

  Gdiplus::Bitmap picture(width, height, Gdiplus::PixelFormat32bppRGB);
  if (picture.GetLastStatus() != Gdiplus::Ok) {
    // The frames are already loaded here, so this early exit has to release them too.
    CDVDMenuDrawing::FreeFrames(&frames, nullptr, nullptr);
    return 0;
  }
  Gdiplus::Graphics g(&picture);
  const INT_PTR titleCount = titles ? titles->GetSize() : 0;
  // The division rounds up: 7 titles in 3 slots need (7 + 2) / 3 = 3 sub-menu pages, 4 pages with
  // the root. No titles in 3 slots give 2 / 3 = 0, leaving only the root.
  const INT_PTR slots = frames.GetSize();
  // The root menu, then the sub-menu pages; without slots no title can be shown.
  const INT_PTR pages = 1 + (slots > 0 ? (titleCount + slots - 1) / slots : 0);
  CStringArray written;
  for (INT_PTR p = 0; p < pages; ++p) {
    // The root is drawn with page number -1 and the sub-menu pages count from 0, so p = 1 passes
    // 0.
    drawing.DrawMenuPage(&g, page, style->pBackground, style->nShowButtons, templatePath, p != 0, &m_rcReturnButton,
                         &m_rcPrevButton, &m_rcNextButton, &m_rcPlayAllButton, &m_rcMenuButton, &frames,
                         &m_arrTitleButtons, static_cast<int>(p - 1), titles);
    // One bitmap is painted over for each page, so the caller gets a clone. The array holds plain
    // pointers, which makes the caller responsible for deleting the pictures.
    if (pagePictures) pagePictures->Add(picture.Clone(0, 0, width, height, Gdiplus::PixelFormat32bppRGB));
    const CString path = NewPagePath(outputFolder, written);
    SavePng(&picture, path);
    written.Add(path);
    if (pagePaths) pagePaths->Add(path);
  }
  // The slot rectangles stay in m_arrTitleButtons; the frame pictures are no longer needed.
  CDVDMenuDrawing::FreeFrames(&frames, nullptr, nullptr);
  return 1;
}

// Paints the button areas of one kind of page as solid rectangles on white. No page number is
// taken: one mask covers all sub-menu pages and includes each slot in m_arrTitleButtons.
int CBurnManager::DrawButtonMask(BOOL rootPage, const Gdiplus::Color& colour, int width, int height, CString path) {
  if (width <= 0 || height <= 0) return 0;
  Gdiplus::Bitmap mask(width, height, Gdiplus::PixelFormat16bppRGB555);
  if (mask.GetLastStatus() != Gdiplus::Ok) return 0;
  Gdiplus::Graphics g(&mask);
  g.Clear(Gdiplus::Color(255, 255, 255, 255));
  Gdiplus::SolidBrush brush(colour);
  // Each area is 2 pixels larger on every side than its button: one at 100,50 sized 80 by 20 is
  // filled from 98,48 at 84 by 24.
  auto fill = [&](const CRect& r) { g.FillRectangle(&brush, r.left - 2, r.top - 2, r.Width() + 4, r.Height() + 4); };
  if (rootPage) {
    fill(m_rcPlayAllButton);
    fill(m_rcMenuButton);
  } else {
    for (const CRect& r : m_arrTitleButtons) fill(r);
    fill(m_rcReturnButton);
    fill(m_rcPrevButton);
    fill(m_rcNextButton);
  }
  return SavePng(&mask, path) ? 1 : 0;
}

int CBurnManager::MakeSubpictureImages(BOOL rootPage, int width, int height, CString emptyPath, CString highlightPath,
                                       CString selectPath) {
  // The highlight and select masks share the same shapes and differ only in colour. If a later
  // image fails, those saved before it stay on disk.
  if (!DrawButtonMask(rootPage, Gdiplus::Color(255, 253, 253, 130), width, height, highlightPath)) return 0;
  if (!DrawButtonMask(rootPage, Gdiplus::Color(255, 252, 126, 126), width, height, selectPath)) return 0;
  // Nothing is painted into this one, not even the white ground, so it shows no button areas.
  Gdiplus::Bitmap empty(width, height, Gdiplus::PixelFormat16bppRGB555);
  if (empty.GetLastStatus() != Gdiplus::Ok) return 0;
  return SavePng(&empty, emptyPath) ? 1 : 0;
}
