/*
 * Loads mask pictures with their thumbnails and lays a chosen one over a clip image. LoadMaskList
 * fills the names through columns, LoadMasks turns each name into two pictures, and drawing picks
 * a picture by its index in that order. The manager owns the pictures while the global only
 * borrows the list, so drawing from it depends on the manager still living.
 */
#include "Montaro/Compose/MaskManager.h"

#include "Montaro/Compose/ComposeNumbers.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"

using compose::TruncToInt;

std::atomic<CPtrArray*> g_maskImageList{nullptr};

CMaskManager::CMaskManager() {
  columns.Add(&names);
  columns.Add(&secondColumn);
}

CMaskManager::~CMaskManager() {
  CPtrArray* mine = &maskImages;
  // On a mismatch the exchange writes the current pointer into its first argument, so a local copy
  // is passed; a list published by another manager stays in place.
  g_maskImageList.compare_exchange_strong(mine, nullptr);
  for (INT_PTR i = 0; i < maskImages.GetSize(); ++i) delete static_cast<Gdiplus::Image*>(maskImages[i]);
  for (INT_PTR i = 0; i < thumbnails.GetSize(); ++i) delete static_cast<Gdiplus::Image*>(thumbnails[i]);
}

void CMaskManager::LoadMasks(CString listPath) {
  const CString folder = CFileManager::GetFolderFromPath(listPath) + "/";
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    maskImages.Add(CEncryptAppDataManager::LoadImage(folder + names[i] + ".dat"));
    thumbnails.Add(CEncryptAppDataManager::LoadImage(folder + names[i] + "Thumb.dat"));
  }
  // Published after the loop, so a first load becomes visible only when complete.
  g_maskImageList = &maskImages;
}

void CMaskManager::LoadMaskList(CString listPath) {
  CFileDataManager::ReadTabTableFile(listPath, &columns);
  LoadMasks(listPath);
}

void CMaskManager::DrawMask(Gdiplus::Graphics* g, RECT* dest, Gdiplus::Image* image, ClipMaskSettings* settings) {
  DrawMaskFrom(maskImages, g, dest, image, settings);
}

void CMaskManager::DrawMaskFrom(const CPtrArray& maskImages, Gdiplus::Graphics* g, RECT* dest, Gdiplus::Image* image,
                                ClipMaskSettings* settings) {
  if (!g || !dest || !image || !settings) return;
  const int index = settings->maskIndex;
  if (index < 1 || index >= maskImages.GetSize()) return;
  auto* mask = static_cast<Gdiplus::Image*>(maskImages[index]);

  int width = 0, height = 0;
  if (!compose::RectExtent(*dest, &width, &height)) return;
  g->DrawImage(image, Gdiplus::Rect(dest->left, dest->top, width, height));
  if (!mask) return;

  RECT area = settings->maskArea;
  if (area.right <= area.left || area.bottom <= area.top) area = RECT{0, 0, 100, 100};
  const double imageWidth = image->GetWidth(), imageHeight = image->GetHeight();
  // Percentages are taken of the image's size, not of dest: an area from 25 to 75 on an image 400
  // wide starts at x 100 and is 200 wide.
  const Gdiplus::Rect pixels(TruncToInt(area.left * imageWidth / 100), TruncToInt(area.top * imageHeight / 100),
                             TruncToInt((static_cast<double>(area.right) - area.left) * imageWidth / 100),
                             TruncToInt((static_cast<double>(area.bottom) - area.top) * imageHeight / 100));
  Gdiplus::ImageAttributes attributes;
  // Equal low and high keys make pure white alone transparent; 254 in a channel is still drawn.
  attributes.SetColorKey(Gdiplus::Color(255, 255, 255, 255), Gdiplus::Color(255, 255, 255, 255));
  g->DrawImage(mask, pixels, 0, 0, static_cast<INT>(mask->GetWidth()), static_cast<INT>(mask->GetHeight()),
               Gdiplus::UnitPixel, &attributes);
}
