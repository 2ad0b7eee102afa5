// CBurnManager turns finished media into a DVD. Here: the control files of the DVD authoring tool
// and of the subpicture multiplexer, filled from the menu pages, the titles and the menu buttons;
// the outside tools (authoring, subpicture multiplexing, ISO image, burning); short clips made of
// a still picture; the pictures of the menu pages and the button masks of the subpicture
// multiplexer, with the button rectangles of the menu pages drawn last. The control files are XML documents: a template
// already in place is loaded, filled in and saved over itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ReUse/DVDManager/DVDMenuDrawing.h"
#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/xml/MsXml.h"

// One menu page or one title handed to the authoring step. Texts are zero-terminated (a text
// that fills its whole array is read up to the array's end).
struct DvdAuthorItem {
  char szPath[260];           // the page's or title's MPEG program stream
  char szAspect[10];          // `aspect` of the `video` element
  char szFormat[30];          // `format` of the `video` element (the TV standard)
  char szAudioLang[10];       // `lang` of the `audio` element
  char szSubpictureLang[10];  // `lang` of the `subpicture` element
  int32_t nFirstButton;       // on a sub-menu page: the first title it offers, from 0
  int32_t nEndButton;         // one past the last title it offers
};
static_assert(offsetof(DvdAuthorItem, szAspect) == 260);
static_assert(offsetof(DvdAuthorItem, szFormat) == 270);
static_assert(offsetof(DvdAuthorItem, szAudioLang) == 300);
static_assert(offsetof(DvdAuthorItem, szSubpictureLang) == 310);
static_assert(offsetof(DvdAuthorItem, nFirstButton) == 320);
static_assert(offsetof(DvdAuthorItem, nEndButton) == 324);
static_assert(sizeof(DvdAuthorItem) == 328);

class CBurnManager {
 public:
  CBurnManager() = default;
  virtual ~CBurnManager() = default;

  // A flag of the caller's (null: none), raised from any thread to end the tool a wait is for.
  const std::atomic<int>* m_pStop = nullptr;

  // Fills the authoring control file at xmlPath from the menu pages (the first is the root menu)
  // and the titles, and saves it over itself. The template must hold `vmgm/menus` (with `video`,
  // `audio` and `pgc/vob`) and `titleset` with `menus` (`video`, `audio`, `subpicture`) and
  // `titles` (`video`, `audio`). Without menu pages the disc has no menus: the template's menu
  // programs are removed, every stream takes the first title's values and each title jumps on to
  // the next. programFolder and tempFolder are not used. 1 when saved; 0 when the file cannot be loaded, lacks a
  // required element or cannot be saved.
  int WriteDvdAuthorXml(DvdAuthorItem* menus, int menuCount, DvdAuthorItem* titles, int titleCount,
                        CString programFolder, CString tempFolder, CString xmlPath);
  // Fills the subpicture multiplexer's control file: the `format` of `subpictures`, the `start`,
  // `image` (removed when image is empty), `highlight`, `select` and `force` attributes that its
  // spu element has, and one `button` per rectangle in place of the spu element's children. 1 when
  // saved; 0 when the file cannot be loaded, holds no `subpictures` or spu element, or cannot be
  // saved.
  int WriteSpumuxXml(CString xmlPath, CString format, CString start, CString image, CString highlight, CString select,
                     CString force, CRect* buttons, int buttonCount);
  // Removes every child of the node. 1.
  int RemoveAllChildren(IXMLDOMNodePtr node);

  // ---- The outside tools ----
  // Each tool is started from its folder by an argument vector (paths go in as single arguments);
  // 0 when the tool is missing or cannot be started. With `process` the caller receives the
  // tool's process handle (closed by the caller) to wait for it.
  //
  // Starts toolFolder/dvdauthor -o outputFolder -x xmlPath with its output in
  // tempFolder/daucmdtemp.dat and returns about 100 ms later.
  int RunDvdAuthor(CString outputFolder, CString xmlPath, CString toolFolder, CString tempFolder,
                   HANDLE* process = nullptr);
  // Runs toolFolder/mkisofs -J -R -o isoPath inputs... with its output in
  // tempFolder/mkisocmdtemp.dat and waits (pumping the calling thread's messages below WM_USER)
  // until the report's last 50 bytes hold " extents written (": 1. 0 for an empty input list, a
  // missing tool, a tool that ended without that text, or after 24 hours; 0 at once, the tool
  // ended, when the caller's stop flag (m_pStop) is raised while it runs.
  int MakeIsoImage(CString toolFolder, CString tempFolder, CString isoPath, CStringArray* inputs);
  // Starts toolFolder/cdrecord [-v] [-eject] dev=device driveropts=burnfree files... with its
  // output in tempFolder/brncmdtemp.dat; 1 once started, 0 for an empty file list or a missing tool.
  int BurnDisc(CString toolFolder, CString tempFolder, CString device, BOOL verbose, BOOL eject, CStringArray* files,
               HANDLE* process = nullptr);
  // Starts toolFolder/spumux -P -s 0 xmlPath reading the program stream `input` and writing the
  // multiplexed stream into `output` (replaced). 1 once started; 0 when the tool is missing, the
  // input cannot be read or the output cannot be made.
  int RunSpumux(CString toolFolder, CString tempFolder, CString xmlPath, CString input, CString output,
                HANDLE* process = nullptr);
  // The argument vectors of the tools, as the operations above start them.
  static std::vector<std::string> DvdAuthorCommand(CString toolFolder, CString outputFolder, CString xmlPath);
  static std::vector<std::string> SpumuxCommand(CString toolFolder, CString xmlPath);
  static std::vector<std::string> IsoCommand(CString toolFolder, CString isoPath, const CStringArray& inputs);
  static std::vector<std::string> BurnCommand(CString toolFolder, CString device, BOOL verbose, BOOL eject,
                                              const CStringArray& files);

  // ---- Still-picture clips ----
  // A short clip of the picture at picturePath, with the sound file at audioPath when there is one,
  // written to outputPath (replaced). The picture is encoded through the temporary folder and
  // stretched to the clip's size.
  //
  // Twelve MPEG-1 pictures of 720 x 480 at 25 frames per second; with a sound file longer than 0
  // bytes the two are joined into a DVD program stream. frameRate is not used.
  int MakeStillClip(CString tempFolder, CString picturePath, float frameRate, CString audioPath, CString outputPath);
  // One MPEG-1 picture of 720 x 536 at frameRate frames per second; with an existing sound file
  // the two are joined into the output, whose name gives its format.
  int MakeStillClipAtRate(CString tempFolder, CString picturePath, float frameRate, CString audioPath,
                          CString outputPath);
  // Both: 1 when the clip is written; 0 when the picture cannot be read, the encoder does not open
  // or the clip cannot be written.

  // Draws the menu pages of width x height: the root menu, then one sub-menu page for every run
  // of titles that fills the template's slots. Each page is saved as PNG into outputFolder (named
  // by the tick count, counted on while the name is taken), a copy of it appended to pagePictures
  // (owned by the caller) and its path to pagePaths. The button rectangles of the pages stay in
  // the members. 1; 0 without a style or for a page size that makes no picture.
  int MakeMenuImages(CString outputFolder, CString imageFolder, int width, int height, DvdMenuStyle* style,
                     CArray<DvdTitleEntry>* titles, CPtrArray* pagePictures, CStringArray* pagePaths);
  // Writes the highlight and select masks of the buttons of the root page or of the sub-menu pages
  // and an empty picture, width x height, as PNG files. 1; 0 when a picture cannot be made.
  int MakeSubpictureImages(BOOL rootPage, int width, int height, CString emptyPath, CString highlightPath,
                           CString selectPath);
  // A width x height picture of 16-bit pixels, white, with the buttons filled in the colour, each
  // widened by 2 pixels on every side: the play-all and menu buttons of the root page, or the
  // title, return, previous-page and next-page buttons of a sub-menu page; saved as PNG. 1; 0 when
  // the picture cannot be made or saved.
  int DrawButtonMask(BOOL rootPage, const Gdiplus::Color& colour, int width, int height, CString path);

  // The buttons of the menu pages drawn last.
  CArray<CRect> m_arrTitleButtons;
  CRect m_rcPlayAllButton;
  CRect m_rcMenuButton;
  CRect m_rcReturnButton;
  CRect m_rcPrevButton;
  CRect m_rcNextButton;
};
