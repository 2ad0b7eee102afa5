// Caption files as the captions panel imports them: plain text, SubRip, SAMI, the own caption list
// and ".sub" (which is not read), chosen by the file's extension. What was read is exported again
// in each export format and imported back, as a user who imports and then saves would do.
#include "Montaro/Annotation/CaptionFiles.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".txt", ".srt", ".smi", ".cap", ".sub"};
  if (size < 1) return 0;
  const char* extension = kExtensions[data[0] % 5];
  const CString path = fuzz::WriteScratchFile(std::string("captions") + extension, data + 1, size - 1);

  CQorProjManager manager;
  CArray<CaptionRecord> captions;
  ImportCaptionFile(&manager, path, &captions);
  if (captions.IsEmpty()) return 0;
  for (const char* written : {".txt", ".srt", ".cap"}) {
    const CString out = fuzz::ScratchPath(std::string("export") + written);
    if (!ExportCaptionFile(&manager, out, captions)) continue;
    CArray<CaptionRecord> again;
    ImportCaptionFile(&manager, out, &again);
  }
  return 0;
}
