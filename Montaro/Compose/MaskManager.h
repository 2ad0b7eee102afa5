// CMaskManager: the mask pictures that can be laid over a picture-in-picture clip, with a thumbnail
// of each. The list file "Datas/Masks/init.msk" names them (first column: the file base name,
// second column: the name shown); the pictures lie beside it as name + ".dat" and name +
// "Thumb.dat". Mask index 0 means no mask, so the picture of the first line is loaded but never
// drawn. A mask picture is white where the clip shows and dark where it is cut away.
//
// The project manager holds one manager; once its masks are loaded, g_maskImageList points at its
// picture list, which the playback engine hands to the clip compositing.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

// A clip's mask choice, kept by the clip video configuration.
struct ClipMaskSettings {
  int32_t maskIndex = 0;  // index into the mask list; a mask applies only above 0
  char maskName[40] = {};
  RECT maskArea{0, 0, 100, 100};  // percent of the destination; an empty area counts as the whole
};

// The picture list of the loaded masks (Gdiplus::Image*, null where a picture could not be read);
// null until masks are loaded, and again once that manager is gone.
extern std::atomic<CPtrArray*> g_maskImageList;

class CMaskManager {
 public:
  CMaskManager();
  // Frees the pictures; g_maskImageList is cleared when it points at this manager's list.
  virtual ~CMaskManager();
  CMaskManager(const CMaskManager&) = delete;
  CMaskManager& operator=(const CMaskManager&) = delete;

  // Loads, for every name in order, the mask picture and its thumbnail from the folder of the list
  // file, then publishes the picture list in g_maskImageList. The lists are not cleared first.
  void LoadMasks(CString listPath);
  // Reads a plain tab-table file into the name columns, then loads its masks.
  void LoadMaskList(CString listPath);
  // Draws the image stretched into dest and the chosen mask over it, stretched into the mask area
  // (percent of the image's size, in the target's coordinates), pure white mask pixels left out.
  // Nothing at all is drawn for an index below 1 or beyond the list, a null image or null
  // settings; a mask whose picture could not be read leaves the image unmasked.
  void DrawMask(Gdiplus::Graphics* g, RECT* dest, Gdiplus::Image* image, ClipMaskSettings* settings);
  // The same with the mask pictures of a list such as g_maskImageList.
  static void DrawMaskFrom(const CPtrArray& maskImages, Gdiplus::Graphics* g, RECT* dest, Gdiplus::Image* image,
                           ClipMaskSettings* settings);

  CPtrArray columns;     // &names, &secondColumn
  CPtrArray maskImages;  // Gdiplus::Image*, one per name
  CPtrArray thumbnails;  // Gdiplus::Image*, one per name
  CStringArray names;    // file base names
  CStringArray secondColumn;
};
