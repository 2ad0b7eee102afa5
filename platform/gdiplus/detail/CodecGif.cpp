// GIF through giflib: the first frame on its logical screen, as an 8-bit indexed picture whose
// transparent entry has alpha 0; saving quantises pictures of more than 256 colours.
#include <gif_lib.h>

#include <cstring>
#include <map>

#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/Pixels.h"

namespace Gdiplus::detail {
namespace {

struct ReadCursor {
  const BYTE* data;
  size_t size;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buf, int len) {
  ReadCursor* c = static_cast<ReadCursor*>(gif->UserData);
  if (len <= 0) return 0;
  size_t n = std::min(static_cast<size_t>(len), c->size - c->pos);
  std::memcpy(buf, c->data + c->pos, n);
  c->pos += n;
  return static_cast<int>(n);
}

int WriteToVector(GifFileType* gif, const GifByteType* buf, int len) {
  auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
  if (len > 0) out->insert(out->end(), buf, buf + len);
  return len;
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int err;
    if (g) DGifCloseFile(g, &err);
  }
};

}  // namespace

std::unique_ptr<PixelStore> DecodeGif(const BYTE* data, size_t size, Status* status) {
  *status = OutOfMemory;
  ReadCursor cursor{data, size, 0};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&cursor, ReadFromMemory, &err));
  if (!gif) return nullptr;
  INT width = gif->SWidth, height = gif->SHeight;
  // LZW codes of 12 bits stand for at most 4096 pixels.
  if (!PlausibleSize(width, height, 1, size, 2800)) return nullptr;
  int transparent = -1;
  std::unique_ptr<PixelStore> store;
  GifRecordType record;
  do {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return nullptr;
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return nullptr;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return nullptr;
      }
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return nullptr;
      const GifImageDesc& d = gif->Image;
      ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      if (!map || d.Width <= 0 || d.Height <= 0 || d.Width > 65535 || d.Height > 65535) return nullptr;
      store = NewStore(width, height, PixelFormat8bppIndexed);
      if (!store) return nullptr;
      store->palette.assign(static_cast<size_t>(map->ColorCount), 0);
      for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        store->palette[static_cast<size_t>(i)] = Color::MakeARGB(i == transparent ? 0 : 255, c.Red, c.Green, c.Blue);
      }
      if (transparent >= 0) store->paletteFlags = PaletteFlagsHasAlpha;
      // Outside the frame: the transparent entry, else the background colour.
      BYTE fill = static_cast<BYTE>(transparent >= 0 && transparent < map->ColorCount
                                        ? transparent
                                        : std::min(gif->SBackGroundColor, map->ColorCount - 1));
      for (INT y = 0; y < height; ++y) std::memset(store->Row(y), fill, static_cast<size_t>(width));
      std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
      auto put = [&](int row) -> bool {
        if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return false;
        INT y = d.Top + row;
        if (y < 0 || y >= height) return true;
        BYTE* dst = store->Row(y);
        for (int x = 0; x < d.Width; ++x) {
          INT dx = d.Left + x;
          if (dx >= 0 && dx < width)
            dst[dx] = line[static_cast<size_t>(x)] < map->ColorCount ? line[static_cast<size_t>(x)] : fill;
        }
        return true;
      };
      if (d.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int row = kStart[pass]; row < d.Height; row += kStep[pass])
            if (!put(row)) return nullptr;
      } else {
        for (int row = 0; row < d.Height; ++row)
          if (!put(row)) return nullptr;
      }
      break;  // the first frame only
    }
  } while (record != TERMINATE_RECORD_TYPE);
  if (!store) return nullptr;
  store->rawFormat = ImageFormatGIF;
  *status = Ok;
  return store;
}

Status EncodeGif(const PixelStore& store, std::vector<BYTE>* out) {
  const INT w = store.width, h = store.height;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<GifByteType> indices(n);
  std::vector<GifColorType> colors;
  int transparent = -1;
  if (store.format == PixelFormat8bppIndexed && !store.palette.empty()) {
    for (size_t i = 0; i < store.palette.size() && i < 256; ++i) {
      ARGB c = store.palette[i];
      colors.push_back(GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                    static_cast<GifByteType>(c)});
      if (transparent < 0 && (c >> 24) < 128) transparent = static_cast<int>(i);
    }
    for (INT y = 0; y < h; ++y)
      std::memcpy(&indices[static_cast<size_t>(y) * static_cast<size_t>(w)], store.Row(y), static_cast<size_t>(w));
  } else {
    std::vector<BYTE> bgra = ToBgra(store);
    // Exact palette when the picture has at most 256 colours (all clear pixels share one entry).
    std::map<uint32_t, int> seen;
    bool exact = true;
    for (size_t i = 0; i < n && exact; ++i) {
      const BYTE* p = &bgra[i * 4];
      uint32_t key = p[3] < 128 ? 0xFFFFFFFFu : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      if (!seen.count(key)) {
        if (seen.size() == 256)
          exact = false;
        else
          seen[key] = static_cast<int>(seen.size());
      }
    }
    if (exact) {
      colors.resize(seen.size());
      for (auto& [key, idx] : seen) {
        if (key == 0xFFFFFFFFu) {
          transparent = idx;
          colors[static_cast<size_t>(idx)] = GifColorType{0, 0, 0};
        } else {
          colors[static_cast<size_t>(idx)] = GifColorType{
              static_cast<GifByteType>(key >> 16), static_cast<GifByteType>(key >> 8), static_cast<GifByteType>(key)};
        }
      }
      for (size_t i = 0; i < n; ++i) {
        const BYTE* p = &bgra[i * 4];
        uint32_t key = p[3] < 128 ? 0xFFFFFFFFu : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        indices[i] = static_cast<GifByteType>(seen[key]);
      }
    } else {
      std::vector<GifByteType> r(n), g(n), b(n);
      for (size_t i = 0; i < n; ++i) {
        b[i] = bgra[i * 4];
        g[i] = bgra[i * 4 + 1];
        r[i] = bgra[i * 4 + 2];
      }
      int count = 256;
      colors.resize(256);
      if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &count, r.data(), g.data(), b.data(),
                            indices.data(), colors.data()) == GIF_ERROR)
        return GenericError;
      colors.resize(static_cast<size_t>(std::max(count, 1)));
    }
  }
  // Colour maps hold a power of two entries.
  size_t mapSize = 2;
  while (mapSize < colors.size()) mapSize *= 2;
  colors.resize(mapSize, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(mapSize), colors.data());
  if (!map) return OutOfMemory;

  out->clear();
  int err = 0;
  GifFileType* gif = EGifOpen(out, WriteToVector, &err);
  if (!gif) {
    GifFreeMapObject(map);
    return GenericError;
  }
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) != GIF_ERROR;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (INT y = 0; ok && y < h; ++y)
    ok = EGifPutLine(gif, &indices[static_cast<size_t>(y) * static_cast<size_t>(w)], w) != GIF_ERROR;
  ok = (EGifCloseFile(gif, &err) != GIF_ERROR) && ok;
  GifFreeMapObject(map);
  return ok ? Ok : GenericError;
}

}  // namespace Gdiplus::detail
