/*
 * Builds default parameter blocks for effects, loads the pictures and names they draw with, and
 * runs an effect's routine on a frame. A block holds 32-bit tokens instead of pointers: TokenOf
 * registers an object of this manager in CEffectReferences, and the token goes into the block's
 * slot. Loading should come before blocks are made, because a slot whose picture is not there yet
 * gets 0. For a frame, ApplyEffectToFrame computes the pixel area, the sized ApplyEffect checks
 * and binds the block, and the unsized one calls the routine. Registered objects are unregistered
 * before they are deleted.
 */
#include "Montaro/VideoEffect/VideoEffectManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "Montaro/VideoEffect/EffectTable.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// The array holds untyped pointers, so the cast is what lets the picture's destructor run. Null
// entries, kept for pictures that did not load, are harmless to delete.
void DeletePictures(CPtrArray& list) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i) delete static_cast<Gdiplus::Image*>(list[i]);
  list.RemoveAll();
}

EffectRefKind KindOf(ParamType type) {
  switch (type) {
    case ParamType::PartImagesRef: return EffectRefKind::PartImages;
    case ParamType::FolderImagesRef: return EffectRefKind::FolderImages;
    case ParamType::FolderTableRef: return EffectRefKind::FolderTable;
    case ParamType::ParticleRef:
    case ParamType::DefaultImageRef: return EffectRefKind::Picture;
    default: return EffectRefKind::Text;
  }
}

// The LOGFONT of the stock device-default font, field by field into the block.
void WriteDeviceFont(uint8_t* at) {
  // Zeroed first, so if GetObject fails the block still gets defined bytes.
  LOGFONT font{};
  GetObject(GetStockObject(DEVICE_DEFAULT_FONT), sizeof font, &font);
  // Layout written from here: five 32-bit values at bytes 0 to 19, eight single bytes at 20 to 27,
  // the face name from 28. With LF_FACESIZE 32 the font takes 60 bytes, which the block must have
  // from this offset on.
  const int32_t longs[5] = {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight};
  for (int i = 0; i < 5; ++i) WriteBlockInt(at, i * 4, longs[i]);
  const BYTE bytes[8] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                         font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
  std::memcpy(at + 20, bytes, sizeof bytes);
  std::memcpy(at + 28, font.lfFaceName, LF_FACESIZE);
  // Forces a terminator, so a reader of the face name stops inside the field.
  at[28 + LF_FACESIZE - 1] = 0;
}

}  // namespace

CVideoEffectManager::CVideoEffectManager() {
  // The tables store addresses of this object's own members, so they are valid only while the
  // manager stays where it was built. The order of the Add calls fixes which column fills which
  // list.
  effectTable.Add(&effectCaptions);
  effectTable.Add(&effectNames);
  folderTable.Add(&folderTableColumn1);
  folderTable.Add(&folderImageTitles);
  partTable.Add(&partTableColumn1);
  partTable.Add(&partImageNames);
  for (int id = 0; id < kEffectCount; ++id) {
    const EffectDesc* d = FindEffect(id);
    // An id without a description still adds a null entry; skipping it would shift every later
    // routine away from its id.
    routines.Add(d ? d->routine : nullptr);
  }
}

CVideoEffectManager::~CVideoEffectManager() {
  // Unregistering comes before the deletes, so no token can resolve to a picture that is already
  // freed.
  for (const void* object : registered_) CEffectReferences::Unregister(object);
  DeletePictures(frameStyleImages);
  DeletePictures(partImages);
  DeletePictures(folderImages);
  delete defaultImage;
}

uint32_t CVideoEffectManager::TokenOf(const void* object, EffectRefKind kind) {
  // A missing picture gives 0, which callers store in the slot as it is.
  if (!object) return 0;
  // Blocks are made on the window's thread and bound on the compose thread.
  std::lock_guard<std::mutex> guard(lock_);
  uint32_t token = CEffectReferences::Register(object, kind);
  bool known = false;
  // An object is remembered once however many blocks name it, so the list does not grow with each
  // block made.
  for (const void* o : registered_) known = known || o == object;
  if (!known) registered_.push_back(object);
  return token;
}

uint32_t CVideoEffectManager::ReferenceToken(ParamType type) {
  switch (type) {
    case ParamType::PartImagesRef: return TokenOf(&partImages, EffectRefKind::PartImages);
    case ParamType::FolderImagesRef: return TokenOf(&folderImages, EffectRefKind::FolderImages);
    case ParamType::FolderTableRef: return TokenOf(&folderTable, EffectRefKind::FolderTable);
    case ParamType::ParticleRef:
    case ParamType::ParticleTitleRef: {
      // The particle picture is the folder picture titled "16".
      for (INT_PTR i = 0; i < folderImageTitles.GetSize() && i < folderImages.GetSize(); ++i) {
        if (folderImageTitles[i].CompareNoCase("16") != 0) continue;
        if (type == ParamType::ParticleRef) return TokenOf(folderImages[i], EffectRefKind::Picture);
        {
          // Named once; a block's slot may already name it on another thread.
          std::lock_guard<std::mutex> guard(lock_);
          if (particleTitle_ != folderImageTitles[i]) particleTitle_ = folderImageTitles[i];
        }
        // TokenOf takes lock_ itself and std::mutex is not recursive, so the guard above has to
        // end before this call.
        return TokenOf(&particleTitle_, EffectRefKind::Text);
      }
      return 0;
    }
    case ParamType::DefaultImageRef: return TokenOf(defaultImage, EffectRefKind::Picture);
    case ParamType::DefaultPathRef: return TokenOf(&defaultImagePath, EffectRefKind::Text);
    default: return 0;
  }
}

void CVideoEffectManager::FillBlock(int effectId, uint8_t* block) {
  const EffectDesc* d = FindParamsDesc(effectId);
  if (!d) return;
  // Defaults go in first, then the loop overwrites the slots whose values exist only at run time:
  // the device font and the tokens. The block must have room for d->size bytes.
  WriteParamDefaults(block, d->size, d->params);
  for (const EffectParam& p : d->params) {
    if (p.type == ParamType::DeviceFont)
      WriteDeviceFont(block + p.offset);
    else if (IsReferenceType(p.type))
      WriteBlockInt(block, p.offset, static_cast<int32_t>(ReferenceToken(p.type)));
  }
}

void CVideoEffectManager::ReleaseParams(void* params) { delete[] static_cast<uint8_t*>(params); }

void CVideoEffectManager::CreateDefaultParams(void** params, int* size, int effectId, int) {
  if (!params) return;
  // *params must be null or a block from new[] on entry. It is released before the id is looked
  // up, so an unknown id or a failed allocation also leaves the caller with null and an unchanged
  // *size.
  ReleaseParams(*params);
  *params = nullptr;
  const EffectDesc* d = FindParamsDesc(effectId);
  if (!d) return;
  auto* block = new (std::nothrow) uint8_t[static_cast<size_t>(d->size)];
  if (!block) return;
  FillBlock(effectId, block);
  *params = block;
  if (size) *size = d->size;
}

std::vector<uint8_t> CVideoEffectManager::CreateDefaultParams(int effectId) {
  const EffectDesc* d = FindParamsDesc(effectId);
  if (!d) return {};
  std::vector<uint8_t> block(static_cast<size_t>(d->size));
  FillBlock(effectId, block.data());
  return block;
}

void CVideoEffectManager::ApplyEffect(int effectId, CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params) {
  if (effectId < 0 || effectId >= routines.GetSize()) return;
  // Ids in range can still have a null routine, which is skipped.
  if (EffectRoutine routine = routines[effectId]) routine(dc, area, frame, params);
}

void CVideoEffectManager::ApplyEffect(int effectId, CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params,
                                      int paramsSize) {
  const EffectDesc* d = FindEffect(effectId);
  if (!d) return;
  // A larger block than the layout is accepted; only a shorter or missing one is refused, since
  // the routine would read past its end.
  if (d->size > 0 && (!params || paramsSize < d->size)) return;
  // An effect without a layout gets null, whatever the caller passed.
  if (d->size == 0) params = nullptr;
  // Binding has to precede the call, so the routine finds tokens that resolve.
  BindParams(effectId, params, paramsSize);
  ApplyEffect(effectId, dc, area, frame, params);
}

RECT CVideoEffectManager::PixelArea(const int32_t areaPercent[4], int frameWidth, int frameHeight) {
  int32_t p[4] = {0, 0, 100, 100};
  // A null, empty or reversed rectangle keeps the whole-frame default.
  if (areaPercent && areaPercent[2] > areaPercent[0] && areaPercent[3] > areaPercent[1])
    std::copy(areaPercent, areaPercent + 4, p);
  // In 64 bits, so that a damaged percentage cannot overflow; edges beyond the int range are held
  // to it (the routines hold the area to the frame).
  auto edge = [](int64_t size, int32_t percent) {
    // Example: {10, 20, 60, 80} on a 1920 x 1080 frame gives left 192, top 216, right 1152 and
    // bottom 864. A width of 333 at 50 percent gives 166.
    return static_cast<LONG>(std::clamp<int64_t>(size * percent / 100, INT32_MIN, INT32_MAX));
  };
  return RECT{edge(frameWidth, p[0]), edge(frameHeight, p[1]), edge(frameWidth, p[2]), edge(frameHeight, p[3])};
}

void CVideoEffectManager::ApplyEffectToFrame(int effectId, CDC* dc, const int32_t areaPercent[4],
                                             Gdiplus::Bitmap* frame, void* params, int paramsSize) {
  if (!frame) return;
  RECT area = PixelArea(areaPercent, static_cast<int>(frame->GetWidth()), static_cast<int>(frame->GetHeight()));
  // A routine that stores another bitmap through its frame argument changes only this local
  // pointer, not the caller's.
  Gdiplus::Bitmap* local = frame;
  ApplyEffect(effectId, dc, &area, &local, params, paramsSize);
}

void CVideoEffectManager::BindParams(int effectId, void* params, int size) {
  const EffectDesc* d = FindParamsDesc(effectId);
  if (!d || !params) return;
  for (const EffectParam& p : d->params) {
    // A slot needs four whole bytes: with size 40, offset 36 is bound and offset 37 is skipped.
    if (!IsReferenceType(p.type) || p.offset + 4 > size) continue;
    // A token that still resolves to the right kind is kept, so a picture chosen for this block is
    // not replaced by the default one.
    if (CEffectReferences::Resolve(ParamToken(params, p), KindOf(p.type))) continue;
    WriteBlockInt(params, p.offset, static_cast<int32_t>(ReferenceToken(p.type)));
  }
}

void CVideoEffectManager::LoadFrameStyles(CString listPath, CStringArray* names) {
  if (!names) return;
  CString folder = CFileManager::GetFolderFromPath(listPath) + "/FS/";
  for (INT_PTR i = 0; i < names->GetSize(); ++i) {
    CString path = folder + names->GetAt(i) + ".dat";
    // A missing or empty file adds null rather than nothing, so index i in frameStyleImages keeps
    // matching name i. Calling this again appends a second set.
    Gdiplus::Image* picture = CFileManager::GetFileLength(path) > 0 ? CEncryptAppDataManager::LoadImage(path) : nullptr;
    frameStyleImages.Add(picture);
  }
}

// Needs partImageNames filled beforehand; with an empty list it loads nothing.
void CVideoEffectManager::LoadPartImages(CString folder) {
  for (INT_PTR i = 0; i < partImageNames.GetSize(); ++i) {
    partImages.Add(CEncryptAppDataManager::LoadImage(folder + "/" + partImageNames[i] + ".dat"));
  }
}

void CVideoEffectManager::LoadPartTable(CString tablePath, CString folder) {
  // Reads through partTable into partImageNames, which LoadPartImages then walks, so the two calls
  // cannot be swapped.
  CFileDataManager::ReadTabTableFile(tablePath, &partTable);
  LoadPartImages(folder);
}

void CVideoEffectManager::LoadFolderImages(CString folder) {
  CStringArray files;
  CFileManager::ListFiles(folder, "*.dat", &files);
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    CString path = folder + "/" + files[i];
    const CString title = CFileManager::GetFileTitleFromPath(path);
    Gdiplus::Image* picture = CEncryptAppDataManager::LoadImage(path);
    // Title and picture are added together even when the picture is null, because ReferenceToken
    // pairs them by index.
    folderImageTitles.Add(title);
    folderImages.Add(picture);
    // A picture that a block chose (a particle picture) names the same picture in the next run:
    // its token comes from its title.
    if (picture) {
      std::lock_guard<std::mutex> guard(lock_);
      CEffectReferences::RegisterKeyed(picture, EffectRefKind::Picture, CEffectReferences::KeyOfName(title));
      // Recorded directly, without TokenOf's duplicate search, since the picture was just created
      // and cannot be in the list yet.
      registered_.push_back(picture);
    }
  }
}

void CVideoEffectManager::SetDefaultImage(CString path) {
  defaultImagePath = path;
  if (defaultImage) {
    std::lock_guard<std::mutex> guard(lock_);
    // Dropped from the record as well, or the destructor would unregister an address that may by
    // then belong to another object.
    registered_.erase(std::remove(registered_.begin(), registered_.end(), static_cast<const void*>(defaultImage)),
                      registered_.end());
    CEffectReferences::Unregister(defaultImage);
    delete defaultImage;
    defaultImage = nullptr;
  }
  Gdiplus::Image* picture = CGdiplusDrawing::LoadImageFile(path);
  // A loader can return an object that holds no usable image. Such a picture is discarded, so
  // defaultImage is either null, which yields token 0, or has a width above 0.
  if (picture && (picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0)) {
    delete picture;
    picture = nullptr;
  }
  defaultImage = picture;
}

void CVideoEffectManager::LoadShippedData(CString programFolder) {
  const CString effectFolder = programFolder + "/Datas/Effect";
  const CString effectList = effectFolder + "/effect.dat";
  CStringArray lines;
  CEncryptAppDataManager::ReadLines(effectList, "\r\n", &lines);
  CFileDataManager::ParseTabTable(&lines, &effectTable);
  {
    // The gallery pictures are named by the first column of the English effect list.
    CVideoEffectManager english;
    CStringArray englishLines;
    CEncryptAppDataManager::ReadLines(effectFolder + "/lang_ef/eng.dat", "\r\n", &englishLines);
    CFileDataManager::ParseTabTable(&englishLines, &english.effectTable);
    // A second manager holds the English captions only for this call, so the main effectTable
    // keeps the names from effect.dat. effectList is passed for its folder alone, which leads to
    // the FS folder beside it.
    LoadFrameStyles(effectList, &english.effectCaptions);
  }
  CStringArray partLines;
  CEncryptAppDataManager::ReadLines(effectFolder + "/fpinfo.dat", "\r\n", &partLines);
  CFileDataManager::ParseTabTable(&partLines, &partTable);
  // Follows the parsing of partLines, which supplies the names to load.
  LoadPartImages(effectFolder + "/Fpts");
  LoadFolderImages(effectFolder + "/Parts");
  SetDefaultImage(effectFolder + "/DefaultImdr.dat");
}
