// The shipped text tables as the start-up loader reads them: tab tables held column by column
// (callout shapes, transitions, effects and their parts and languages), the mask list, the clip
// and caption motion presets (then sampled along their path and keyframes as playback does), the
// caption styles, line lists (tips, tab titles) and number lists. The first byte picks the table.
#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/MotionManager.h"
#include "Montaro/TextEffect/TextEffectManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

void SampleMotions(CMotionManager* motions) {
  RECT frame{0, 0, 320, 240};
  for (INT_PTR i = 0; i < motions->presets.GetSize(); ++i) {
    MotionPreset& preset = motions->presets[i];
    int keyCursor = 0, segmentCursor = 0;
    for (float t : {0.0f, 0.25f, 0.5f, 0.99f, 1.0f}) {
      CMotionManager::InterpolateKeyframe(t, &keyCursor, preset.keyframeCount, preset.keyframes);
      CMotionManager::GetPathPosition(t, &segmentCursor, preset.segmentCount, preset.segments, &frame, POINT{160, 120});
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const CString path = fuzz::WriteScratchFile("table.dat", data + 1, size - 1);
  CStringArray lines;
  switch (data[0] % 6) {
    case 0: {
      CStringArray columns[3];
      CPtrArray table;
      for (CStringArray& column : columns) table.Add(&column);
      CEncryptAppDataManager::ReadLines(path, "\r\n", &lines);
      CFileDataManager::ParseTabTable(&lines, &table);
      break;
    }
    case 1: {
      CMaskManager masks;
      masks.LoadMaskList(path);
      break;
    }
    case 2:
    case 3: {
      CMotionManager motions;
      CEncryptAppDataManager::ReadLines(path, "\r\n", &lines);
      motions.LoadPresets(&lines, fuzz::ScratchPath("Motion"));
      SampleMotions(&motions);
      break;
    }
    case 4: {
      CString text;
      CEncryptAppDataManager::ReadText(path, &text);
      CTextEffectManager styles;
      styles.LoadPresets(text, path);
      break;
    }
    case 5: {
      CEncryptAppDataManager::ReadLines(path, "\r\n", &lines);
      CDWordArray numbers;
      CFileDataManager::ReadIntegerListFile(&numbers, path, ",");
      break;
    }
  }
  return 0;
}
