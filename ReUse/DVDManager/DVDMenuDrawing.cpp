/*
 * Paints DVD menu pages with GDI+ from an ini template: a background, then either framed title
 * pictures with navigation buttons or the root page's captioned buttons. LoadFrameTemplate fills
 * two parallel lists, frames and slots, which DrawMenuPage passes on to DrawTitlePictures and
 * FreeFrames releases. Button rectangles are results as well as drawing positions:
 * DrawTemplateButton writes them and DrawButtonCaption reads them, so the button comes first. The
 * image folder must be set before any template picture is loaded, and the output folder before
 * title pictures are drawn.
 */
#include "ReUse/DVDManager/DVDMenuDrawing.h"

#include <algorithm>
#include <memory>

#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/ImageWorks/ImageFrameManager.h"
#include "ReUse/StringManager.h"

using namespace Gdiplus;

namespace {

constexpr int kRefWidth = 768, kRefHeight = 576;

// A picture file of the template as a bitmap; null when it is missing or unreadable. The data-file
// reader makes every picture as a bitmap.
Bitmap* LoadPicture(const CString& path) { return static_cast<Bitmap*>(CEncryptAppDataManager::LoadImage(path)); }

// GDI+ wants width and height where CRect holds right and bottom: (10, 20, 110, 70) becomes x 10,
// y 20, width 100, height 50.
Rect ToRect(const CRect& r) { return Rect(r.left, r.top, r.Width(), r.Height()); }

// A template colour: a Windows colour value (red in the lowest byte), drawn opaque.
Color TemplateColour(int value) {
  const COLORREF c = static_cast<COLORREF>(value);
  // Color takes red first, so the bytes are picked out singly: 0x0080FF gives red 255, green 128,
  // blue 0.
  return Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

// The font size is in points and is not scaled from the reference page as the box is, so its pixel
// height follows the resolution of the Graphics. Only the horizontal alignment is set; the text
// starts at the top of the box.
void DrawTemplateString(Graphics* g, const CString& text, const CString& face, int points, int colour, const CRect& box,
                        StringAlignment alignment) {
  if (text.IsEmpty()) return;
  std::wstring wideFace = face.ToWide(), wideText = text.ToWide();
  Font font(wideFace.c_str(), static_cast<REAL>(points), FontStyleRegular, UnitPoint);
  StringFormat format;
  format.SetAlignment(alignment);
  SolidBrush brush(TemplateColour(colour));
  g->DrawString(wideText.c_str(), static_cast<INT>(wideText.size()), &font,
                RectF(static_cast<REAL>(box.left), static_cast<REAL>(box.top), static_cast<REAL>(box.Width()),
                      static_cast<REAL>(box.Height())),
                &format, &brush);
}

// The pattern must hold exactly one %d: "frame%d_pos" with 2 gives "frame2_pos".
CString Key(const char* pattern, int i) {
  CString key;
  key.Format(pattern, i);
  return key;
}

}  // namespace

// Appends to the lists without emptying them, so lists in use go through FreeFrames first. The
// bitmaps added belong to the caller. The answer is 1 in every case, even when nothing was loaded.
int CDVDMenuDrawing::LoadFrameTemplate(CString templatePath, CRect page, CPtrArray* frames, CArray<CRect>* slots) {
  if (!frames || !slots) return 1;
  // The cap bounds the loop whatever number the template holds; zero or a negative number loads
  // nothing.
  const int count = std::min(CFileDataManager::ReadIniInt(templatePath, "Frame", "frame_num"), kMaxTemplateItems);
  for (int i = 0; i < count; ++i) {
    const CString name = CFileDataManager::ReadIniString(templatePath, "Frame", Key("frame%d_path", i));
    // A picture that cannot be loaded is added as null, which keeps frame i and slot i together;
    // DrawTitlePictures skips it.
    frames->Add(LoadPicture(m_strImageFolder + "/Frames/" + name));
    CRect slot;
    CStringManager::ParseScaledRect(CFileDataManager::ReadIniString(templatePath, "Frame", Key("frame%d_pos", i)), ",",
                                    kRefWidth, kRefHeight, page, &slot);
    slots->Add(slot);
  }
  return 1;
}

void CDVDMenuDrawing::DrawMenuPage(Graphics* g, CRect page, Image* background, int showButtons, CString templatePath,
                                   BOOL subMenu, CRect* returnButton, CRect* prevButton, CRect* nextButton,
                                   CRect* playAllButton, CRect* menuButton, CPtrArray* frames, CArray<CRect>* slots,
                                   int pageIndex, CArray<DvdTitleEntry>* titles) {
  if (!g) return;
  if (background) {
    g->DrawImage(background, ToRect(page));
  } else {
    SolidBrush dark(Color(255, 40, 40, 40));
    g->FillRectangle(&dark, ToRect(page));
  }
  // Without buttons the page is the background alone, and the button rectangles keep the caller's
  // values.
  if (showButtons <= 0) return;
  if (subMenu) {
    DrawTitlePictures(g, frames, slots, pageIndex, titles);
    DrawTemplateButton(g, templatePath, page, returnButton, "Buttons", "returnbtn_path", "ReturnBtn", "returnbtn_pos",
                       kRefWidth, kRefHeight);
    // The spellings privbtn and PrveBtn are looked up in the template and the image folder as they
    // stand; changed only here, the button would no longer be found.
    DrawTemplateButton(g, templatePath, page, prevButton, "Buttons", "privbtn_path", "PrveBtn", "privbtn_pos",
                       kRefWidth, kRefHeight);
    DrawTemplateButton(g, templatePath, page, nextButton, "Buttons", "nextbtn_path", "NextBtn", "nextbtn_pos",
                       kRefWidth, kRefHeight);
    return;
  }
  DrawTemplateButton(g, templatePath, page, playAllButton, "RootMenu", "playallbtn_path", "MenuButtons",
                     "playallbtn_pos", kRefWidth, kRefHeight);
  // Uses the rectangle the call before has just written, and paints over the button picture.
  DrawButtonCaption(g, templatePath, page, playAllButton, "RootMenu", "playallbtn");
  DrawTemplateButton(g, templatePath, page, menuButton, "RootMenu", "menubtn_path", "MenuButtons", "menubtn_pos",
                     kRefWidth, kRefHeight);
  DrawButtonCaption(g, templatePath, page, menuButton, "RootMenu", "menubtn");
}

// The rectangle is written only once the picture has loaded. A button without a picture leaves it
// untouched, so a caller who must recognise an absent button empties it beforehand.
void CDVDMenuDrawing::DrawTemplateButton(Graphics* g, CString templatePath, CRect page, CRect* button, CString section,
                                         CString pathKey, CString folder, CString positionKey, int refWidth,
                                         int refHeight) {
  if (!g || !button) return;
  const CString name = CFileDataManager::ReadIniString(templatePath, section, pathKey);
  std::unique_ptr<Bitmap> picture(LoadPicture(m_strImageFolder + "/" + folder + "/" + name));
  if (!picture) return;
  CStringManager::ParseScaledRect(CFileDataManager::ReadIniString(templatePath, section, positionKey), ",", refWidth,
                                  refHeight, page, button);
  g->DrawImage(picture.get(), ToRect(*button));
}

void CDVDMenuDrawing::DrawButtonCaption(Graphics* g, CString templatePath, CRect, CRect* button, CString section,
                                        CString prefix) {
  if (!g || !button) return;
  const CString text = CFileDataManager::ReadIniString(templatePath, section, prefix + "_caption");
  CRect box = *button;
  // Works on a copy, so the button's own rectangle stays whole. The text is still centred, so 10
  // pixels less on the right move it 5 to the left: a box from 100 to 300 centres at 200, from 100
  // to 290 at 195.
  if (CFileDataManager::ReadIniInt(templatePath, section, prefix + "_caption_al") == 2) box.right -= 10;
  DrawTemplateString(g, text, CFileDataManager::ReadIniString(templatePath, section, prefix + "_font_name"),
                     CFileDataManager::ReadIniInt(templatePath, section, prefix + "_font_size"),
                     CFileDataManager::ReadIniInt(templatePath, section, prefix + "_font_color"), box,
                     StringAlignmentCenter);
}

void CDVDMenuDrawing::DrawTitlePictures(Graphics* g, CPtrArray* frames, CArray<CRect>* slots, int pageIndex,
                                        CArray<DvdTitleEntry>* titles) {
  if (!g || !frames || !slots || !titles) return;
  const INT_PTR count = std::min(frames->GetSize(), slots->GetSize());
  for (INT_PTR i = 0; i < count; ++i) {
    // Each page advances by the full number of frames: with 6 frames, slot 1 of page 2 shows title
    // 13. The 64-bit product cannot overflow.
    const int64_t title = static_cast<int64_t>(pageIndex) * frames->GetSize() + i;
    // Past the last title the remaining slots get neither picture nor frame.
    if (title < 0 || title >= titles->GetSize()) break;
    auto* frame = static_cast<Bitmap*>(frames->GetAt(i));
    if (!frame) continue;  // without a frame the slot has no size to fill
    const Rect slot = ToRect(slots->GetAt(i));
    Image* source = titles->GetAt(static_cast<INT_PTR>(title)).pPicture;
    if (source) {
      // The title picture passes through a JPEG file of the output folder at the frame's size.
      Bitmap* resized = nullptr;
      // Sized to the frame's own pixels, not to the slot, so picture and frame match when masked;
      // both are stretched to the slot only when drawn.
      CGdiplusDrawing::ResizeImage(source, static_cast<int>(frame->GetWidth()), static_cast<int>(frame->GetHeight()),
                                   &resized);
      std::unique_ptr<Bitmap> picture;
      if (resized) {
        if (!CFileManager::FileExists(m_strOutputFolder)) CreateDirectoryA(m_strOutputFolder, nullptr);
        CString passing;
        passing.Format("%s/%u.dat", m_strOutputFolder.GetString(), static_cast<unsigned>(GetTickCount()));
        // The tick count can repeat between two quick rounds, so a file left under this name is
        // removed before saving.
        DeleteFileA(passing);
        const int saved = CGdiplusDrawing::SaveImageAs(resized, "image/jpg", passing);
        delete resized;
        std::unique_ptr<Bitmap> back(saved ? LoadPicture(passing) : nullptr);
        if (back) {
          // JPEG has no transparency; the ARGB copy gives the picture an alpha channel before it
          // is masked.
          picture = std::make_unique<Bitmap>(static_cast<INT>(back->GetWidth()), static_cast<INT>(back->GetHeight()),
                                             PixelFormat32bppARGB);
          Graphics copy(picture.get());
          // The explicit size copies pixel for pixel, whatever resolution the file records.
          copy.DrawImage(back.get(), 0, 0, static_cast<INT>(back->GetWidth()), static_cast<INT>(back->GetHeight()));
        }
        DeleteFileA(passing);
      }
      if (picture) {
        Rect opening;
        CImageFrameManager::MaskPictureByFrame(picture.get(), frame, nullptr, &opening);
        g->DrawImage(picture.get(), slot);
      }
    }
    // Drawn after the picture so that the frame lies on top; a title without a picture still gets
    // its frame.
    g->DrawImage(frame, slot);
  }
}

void CDVDMenuDrawing::DrawTemplateTexts(Graphics* g, CString templatePath, CString text, CRect page, CString section,
                                        int refWidth, int refHeight) {
  if (!g) return;
  const int count = std::min(CFileDataManager::ReadIniInt(templatePath, section, "text_num"), kMaxTemplateItems);
  CString given = text;
  given.Trim(' ');
  for (int i = 0; i < count; ++i) {
    // A given text replaces the content of every text entry, while position, font and colour still
    // come from the template. Text made only of blanks counts as none after trimming.
    const CString content =
        given.IsEmpty() ? CFileDataManager::ReadIniString(templatePath, section, Key("text%d_content", i)) : given;
    CRect box;
    CStringManager::ParseScaledRect(CFileDataManager::ReadIniString(templatePath, section, Key("text%d_pos", i)), ",",
                                    refWidth, refHeight, page, &box);
    DrawTemplateString(g, content, CFileDataManager::ReadIniString(templatePath, section, Key("text%d_font_name", i)),
                       CFileDataManager::ReadIniInt(templatePath, section, Key("text%d_font_size", i)),
                       CFileDataManager::ReadIniInt(templatePath, section, Key("text%d_font_color", i)), box,
                       StringAlignmentNear);
  }
}

void CDVDMenuDrawing::FreeFrames(CPtrArray* frames, CArray<CRect>* slots, int* count) {
  if (frames) {
    // The list holds untyped pointers, so the cast is needed for the Bitmap destructor to run;
    // null entries are harmless to delete.
    for (void* frame : *frames) delete static_cast<Bitmap*>(frame);
    frames->RemoveAll();
  }
  if (slots) slots->RemoveAll();
  if (count) *count = 0;
}
