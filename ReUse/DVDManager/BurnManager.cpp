#include "ReUse/DVDManager/BurnManager.h"

#include <cstring>

namespace {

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
  doc->Putasync(VARIANT_FALSE);
  if (doc->load(path) != VARIANT_TRUE) return nullptr;
  return doc;
}

// The `video` and `audio` children (and `subpicture` when asked) of a menus or titles element
// take the item's values.
void SetStreams(const IXMLDOMNodePtr& parent, const DvdAuthorItem& item, bool subpicture) {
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
  vob->setAttribute("pause", "inf");
}

}  // namespace

int CBurnManager::WriteDvdAuthorXml(DvdAuthorItem* menus, int menuCount, DvdAuthorItem* titles, int titleCount,
                                    CString, CString, CString xmlPath) {
  if (!menus) menuCount = 0;
  if (!titles) titleCount = 0;
  IXMLDOMDocumentPtr doc = LoadDocument(xmlPath);
  if (!doc) return 0;
  IXMLDOMNodePtr vmgmMenus = doc->selectSingleNode("//vmgm")->selectSingleNode("menus");
  IXMLDOMNodePtr titleset = doc->selectSingleNode("//titleset");
  IXMLDOMNodePtr setMenus = titleset->selectSingleNode("menus");
  IXMLDOMNodePtr setTitles = titleset->selectSingleNode("titles");
  if (!vmgmMenus || !setMenus || !setTitles) return 0;

  if (menuCount > 0) {
    const DvdAuthorItem& root = menus[0];
    SetStreams(vmgmMenus, root, false);
    IXMLDOMElementPtr rootVob = vmgmMenus->selectSingleNode("pgc/vob");
    rootVob->setAttribute("file", FieldText(root.szPath));
    SetStreams(setMenus, root, true);

    for (int i = 0; i < menuCount; ++i) {
      const DvdAuthorItem& page = menus[i];
      IXMLDOMElementPtr pgc = Append(doc, setMenus, "pgc");
      if (i == 0) {
        AppendButton(doc, pgc, "button1", "g0=1;jump title 1;");
        AppendButton(doc, pgc, "button2", "g0=0;jump menu 2;");
        AppendVob(doc, pgc, page);
        Append(doc, pgc, "pre", nullptr, CString(), "if (g1==2) jump menu 2;g1=1;");
        continue;
      }
      CString command;
      for (int j = page.nFirstButton; j < page.nEndButton; ++j) {
        command.Format("g0=0;jump title %d;", j + 1);
        AppendButton(doc, pgc, "button" + Number(j + 1), command);
      }
      // Page i is menu i + 1: home goes to the root menu, prev and next to the pages beside it.
      command.Format("g0=0;jump menu %d;", 1);
      AppendButton(doc, pgc, "home", command);
      command.Format("g0=0;jump menu %d;", i);
      AppendButton(doc, pgc, "prev", command);
      if (i < menuCount - 1) {
        command.Format("g0=0;jump menu %d;", i + 2);
        AppendButton(doc, pgc, "next", command);
      }
      AppendVob(doc, pgc, page);
      command.Format("g%d=%d;", menuCount - 1, i + 1);
      Append(doc, pgc, "pre", nullptr, CString(), command);
    }
  }

  // The titles take the streams of the last menu page, or of the first title without menus.
  if (menuCount > 0) SetStreams(setTitles, menus[menuCount - 1], false);
  else if (titleCount > 0) SetStreams(setTitles, titles[0], false);
  for (int k = 0; k < titleCount; ++k) {
    IXMLDOMElementPtr pgc = Append(doc, setTitles, "pgc");
    IXMLDOMElementPtr vob = Append(doc, pgc, "vob", "file", FieldText(titles[k].szPath));
    vob->setAttribute("chapters", "0:00");
    CString post = "call menu entry root;";
    if (k < titleCount - 1) post.Format("if (g0==1) jump title %d;call menu entry root;", k + 2);
    Append(doc, pgc, "post", nullptr, CString(), post);
  }
  return SUCCEEDED(doc->save(xmlPath)) ? 1 : 0;
}

int CBurnManager::RemoveAllChildren(IXMLDOMNodePtr node) {
  while (IXMLDOMNodePtr child = node->GetfirstChild())
    if (!node->removeChild(child)) break;
  return 1;
}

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
  IXMLDOMElementPtr spu = root->GetfirstChild()->GetfirstChild();
  if (!spu) return 0;
  IXMLDOMNamedNodeMapPtr attributes = spu->Getattributes();
  for (long a = 0; a < attributes->Getlength(); ++a) {
    IXMLDOMNodePtr attribute = attributes->Getitem(a);
    const CString name = attribute->GetnodeName();
    if (name == "start") attribute->PutnodeValue(start);
    else if (name == "image" && !image.IsEmpty()) attribute->PutnodeValue(image);
    else if (name == "highlight") attribute->PutnodeValue(highlight);
    else if (name == "select") attribute->PutnodeValue(select);
    else if (name == "force") attribute->PutnodeValue(force);
  }
  if (image.IsEmpty()) spu->removeAttribute("image");
  RemoveAllChildren(spu);
  for (int i = 0; buttons && i < buttonCount; ++i) {
    IXMLDOMElementPtr button = doc->createElement("button");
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
