// CDVDMenuDrawing draws the pages of a DVD menu from a menu template: an INI file whose pictures
// lie in folders below the image folder. A page is the background, on the root page the play-all
// and menu buttons with their captions, on a sub-menu page the title pictures in their frames and
// the return, previous-page and next-page buttons.
//
// Template keys: section "Frame": "frame_num", "frame%d_path" (in "Frames"), "frame%d_pos";
// section "Buttons": "returnbtn_*" (in "ReturnBtn"), "privbtn_*" (in "PrveBtn"), "nextbtn_*"
// (in "NextBtn") with "_path" and "_pos"; section "RootMenu": "playallbtn_*" and "menubtn_*"
// (in "MenuButtons") with "_path", "_pos", "_caption", "_caption_al", "_font_name",
// "_font_size" (points) and "_font_color" (a Windows colour value). A position is "x,y,w,h" in a
// 768 x 576 layout, scaled onto the page.
#pragma once

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

// The look of a menu, as the caller describes it.
struct DvdMenuStyle {
  Gdiplus::Image* pBackground = nullptr;  // background of every page; null: plain dark grey
  int32_t nShowButtons = 0;               // above 0: pages carry title pictures and buttons
  char szTemplatePath[260] = {};          // the menu template
};

// One title of the disc.
struct DvdTitleEntry {
  Gdiplus::Image* pPicture = nullptr;  // its thumbnail source, owned by the caller
};

class CDVDMenuDrawing {
 public:
  CDVDMenuDrawing() = default;
  virtual ~CDVDMenuDrawing() = default;

  // The folder that receives the page pictures and the passing title pictures, and the folder of
  // the template's pictures.
  CString m_strOutputFolder;
  CString m_strImageFolder;

  // The frame pictures (Gdiplus::Bitmap*, null where one does not load) and the slot rectangles
  // on the page. 1.
  int LoadFrameTemplate(CString templatePath, CRect page, CPtrArray* frames, CArray<CRect>* slots);
  // Draws one page; the button rectangles of the buttons drawn are written to their outputs. The
  // page index counts the sub-menu pages from 0.
  void DrawMenuPage(Gdiplus::Graphics* g, CRect page, Gdiplus::Image* background, int showButtons, CString templatePath,
                    BOOL subMenu, CRect* returnButton, CRect* prevButton, CRect* nextButton, CRect* playAllButton,
                    CRect* menuButton, CPtrArray* frames, CArray<CRect>* slots, int pageIndex,
                    CArray<DvdTitleEntry>* titles);
  // Draws a button picture scaled into its mapped position; nothing (and *button unchanged) when
  // the picture does not load.
  void DrawTemplateButton(Gdiplus::Graphics* g, CString templatePath, CRect page, CRect* button, CString section,
                          CString pathKey, CString folder, CString positionKey, int refWidth, int refHeight);
  // Draws a button's caption centred across the button.
  void DrawButtonCaption(Gdiplus::Graphics* g, CString templatePath, CRect page, CRect* button, CString section,
                         CString prefix);
  // Draws the titles of a sub-menu page into the slots, each cut to its frame with the frame drawn
  // over it.
  void DrawTitlePictures(Gdiplus::Graphics* g, CPtrArray* frames, CArray<CRect>* slots, int pageIndex,
                         CArray<DvdTitleEntry>* titles);
  // Draws the free texts of a section: the given text (trimmed) or each text's own content.
  void DrawTemplateTexts(Gdiplus::Graphics* g, CString templatePath, CString text, CRect page, CString section,
                         int refWidth, int refHeight);
  // Deletes the frame pictures, empties both arrays and sets *count to 0.
  static void FreeFrames(CPtrArray* frames, CArray<CRect>* slots, int* count);

  // Counts read from a template are taken up to this many.
  static constexpr int kMaxTemplateItems = 256;
};
