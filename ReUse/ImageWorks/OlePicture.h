// The OLE picture object that the window drawing of the picture transitions loads its picture
// into: a picture read from a stream through GDI+, kept as a GDI bitmap, with its size in HIMETRIC
// units (hundredths of a millimetre, 96 pixels to the inch) and a Render that draws a part of it,
// given in HIMETRIC with the source origin at the bottom, into a rectangle of a device context.
// Only what the transitions use is here: sizes, Render and the reference count.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdiplus/MemStream.h"

typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

class IPicture {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  // Draws the source part (HIMETRIC; a negative height counts upward from ySrc, so
  // (0, height, width, -height) is the whole picture upright) into (x, y, cx, cy) of the DC.
  virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                         OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT* bounds) = 0;

 protected:
  virtual ~IPicture() = default;
};
typedef IPicture* LPPICTURE;

extern const IID IID_IPicture;

// Reads a picture from the stream (size bytes from its position, or the rest of it when size is 0
// or less) into a new picture object with one reference in *out. S_OK; E_INVALIDARG for a null
// stream or out, E_NOINTERFACE for another interface, E_FAIL when the bytes are no picture.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, const IID& riid, void** out);

#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif
