// The output profiles (XML) as the output wizard's profile pages read them: the catalogue of
// formats or devices with their pictures, then for every profile the eight encoder lists with
// their defaults selected and the Next step's reading of the selected items into the output
// settings record.
#include "Montaro/Output/FormatCatalogue.h"
#include "Montaro/Output/OutputSettings.h"
#include "fuzz/FuzzSupport.h"

namespace {

CString Selected(const EncoderBox& box) {
  return box.selected >= 0 && box.selected < box.items.GetSize() ? box.items[box.selected] : CString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFormatCatalogue catalogue;
  catalogue.m_strProfilePath = fuzz::WriteScratchFile("format01.dat", data, size);
  catalogue.m_strImageFolder = fuzz::ScratchPath("");
  catalogue.LoadProfiles();
  for (INT_PTR i = 0; i < catalogue.GetProfileCount() && i < 16; ++i) {
    EncoderLists lists;
    FillEncoderLists(catalogue.GetProfile(i), &lists);
    EncoderChoice choice;
    choice.videoEncoder = Selected(lists.boxes[kBoxVideoEncoder]);
    choice.frameRate = Selected(lists.boxes[kBoxFrameRate]);
    choice.resolution = Selected(lists.boxes[kBoxResolution]);
    choice.videoBitrate = Selected(lists.boxes[kBoxVideoBitrate]);
    choice.audioEncoder = Selected(lists.boxes[kBoxAudioEncoder]);
    choice.sampleRate = Selected(lists.boxes[kBoxSampleRate]);
    choice.channels = Selected(lists.boxes[kBoxChannels]);
    choice.audioBitrate = Selected(lists.boxes[kBoxAudioBitrate]);
    OutputSettings settings;
    ClearOutputSettings(&settings);
    WriteEncoderChoice(&settings, choice);
    FreeOutputTexts(&settings);
  }
  return 0;
}
