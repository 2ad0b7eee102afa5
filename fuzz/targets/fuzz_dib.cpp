// Device-independent bitmaps with a palette, as the picture transitions read them: a ".bmp" file
// read into one block (header, colour table, rows), its palette made and the picture drawn
// stretched onto a device context, written back and read again; and the OLE picture that the
// transitions' window drawing loads from a stream and renders.
#include "ReUse/ImageWorks/ImgCenterDib.h"
#include "ReUse/ImageWorks/OlePicture.h"
#include "fuzz/FuzzDrawing.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdiplus/MemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CImgCenterDib::s_showMessage = [](const char*) {};
  fuzz::MemoryDc target(48);
  {
    CImgCenterDib dib;
    if (dib.Read(fuzz::WriteScratchFile("picture.bmp", data, size))) {
      dib.MakePalette();
      dib.Draw(target.Cdc(), 2, 2, 40, 40);
      const CString copy = fuzz::ScratchPath("copy.bmp");
      if (dib.Write(copy)) {
        CImgCenterDib again;
        if (!again.Read(copy) || again.GetSize() != dib.GetSize()) std::abort();  // a written picture reads back
      }
    }
  }
  IStream* stream = SHCreateMemStream(data, UINT(size));
  if (!stream) return 0;
  IPicture* picture = nullptr;
  if (OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)) == S_OK && picture) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    picture->Render(target.Handle(), 0, 0, 48, 48, 0, height, width, -height, nullptr);
    picture->Release();
  }
  stream->Release();
  return 0;
}
