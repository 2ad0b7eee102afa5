// CVideoEffectManager: the effect engine. It owns the table of the 107 video-effect routines, makes
// the default parameter block of an effect when one is added to the timeline, applies an effect to
// one frame inside an area, and keeps the picture and name lists that the effects and the effect
// gallery use, filled once from the shipped files under "Datas/Effect" at start-up and only read
// afterwards. Making a block (window thread) and binding one (compose thread) may run at once; the
// manager's own record of what it registered is locked.
//
// Parameter blocks are new[] byte arrays; their reference slots hold tokens of the reference
// table that name this manager's lists and pictures (EffectReferences.h). A block read back from a
// project file is bound to the running manager with BindParams, or by the ApplyEffect that is
// given the block's size.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Montaro/VideoEffect/EffectParams.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "platform/base/base.h"

class CVideoEffectManager {
 public:
  CVideoEffectManager();
  virtual ~CVideoEffectManager();
  CVideoEffectManager(const CVideoEffectManager&) = delete;
  CVideoEffectManager& operator=(const CVideoEffectManager&) = delete;

  // Releases the block *params points to (if any) and stores the new default block of the id or
  // kind, or null, in *params; its size goes to *size, which an id without a block leaves as it
  // was. The last argument is not read.
  void CreateDefaultParams(void** params, int* size, int effectId, int reserved);
  // The default block of the id or kind as bytes; empty when it has none.
  std::vector<uint8_t> CreateDefaultParams(int effectId);
  // Frees a block made by CreateDefaultParams.
  static void ReleaseParams(void* params);

  // Calls the routine of the id with (dc, area, frame, params). Ids without a routine (outside
  // 0..106, the overlay kinds included) change nothing.
  void ApplyEffect(int effectId, CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
  // The same for a block of known size, as an effect list holds it: a block smaller than the
  // id's layout (or missing where the id has one) leaves the frame unchanged; reference slots that
  // name nothing are first bound to this manager.
  void ApplyEffect(int effectId, CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params, int paramsSize);
  // The pixel rectangle of an effect entry's area, which is in percent of the frame (left, top,
  // right, bottom): each edge is the frame's width or height times the percentage / 100,
  // truncated; an empty percent rectangle counts as {0, 0, 100, 100}.
  static RECT PixelArea(const int32_t areaPercent[4], int frameWidth, int frameHeight);
  // Applies one active effect entry to a frame, as the players do for each entry of an effect list
  // in turn: the area from percent into pixels, the routine given the address of a local copy of
  // the frame pointer, the block of that size checked and bound as ApplyEffect above does.
  void ApplyEffectToFrame(int effectId, CDC* dc, const int32_t areaPercent[4], Gdiplus::Bitmap* frame, void* params,
                          int paramsSize);
  // Writes this manager's tokens into the block's reference slots that name no live object of
  // their kind (a block read back from a file). Slots beyond `size` are left alone.
  void BindParams(int effectId, void* params, int size);

  void LoadFrameStyles(CString listPath, CStringArray* names);
  void LoadPartImages(CString folder);
  void LoadPartTable(CString tablePath, CString folder);
  void LoadFolderImages(CString folder);
  void SetDefaultImage(CString path);
  // The start-up loading from the program folder: the effect list, the pictures of the effect
  // gallery named by the English effect list, the part list and its pictures, the particle
  // pictures and the default picture.
  void LoadShippedData(CString programFolder);

  CPtrArray effectTable;       // &effectCaptions, &effectNames
  CPtrArray frameStyleImages;  // Gdiplus::Image* per effect id, null where missing
  Gdiplus::Image* defaultImage = nullptr;
  CString defaultImagePath;
  CArray<EffectRoutine, EffectRoutine> routines;  // index = effect id
  CStringArray effectCaptions;
  CStringArray effectNames;
  CPtrArray partImages;  // Gdiplus::Image* in the order of partImageNames, null where unread
  CStringArray partTableColumn1;
  CStringArray partImageNames;
  CPtrArray folderImages;  // Gdiplus::Image* of every picture file of the parts folder
  CPtrArray folderTable;   // &folderTableColumn1, &folderImageTitles
  CStringArray folderTableColumn1;
  CStringArray folderImageTitles;
  CPtrArray partTable;  // &partTableColumn1, &partImageNames

 private:
  // The token of the object in the reference table, remembered so the destructor can forget it.
  uint32_t TokenOf(const void* object, EffectRefKind kind);
  // The value a reference slot of that type gets from this manager.
  uint32_t ReferenceToken(ParamType type);
  void FillBlock(int effectId, uint8_t* block);

  std::mutex lock_;  // guards registered_ and particleTitle_: blocks are bound on the compose thread
  std::vector<const void*> registered_;
  CString particleTitle_;  // the title a particle block's title slot names
};
