// CTextEffectManager: the caption text-effect presets and the drawing of captions into composed
// frames. The start-up loader fills the presets once from "/Datas/Caption/capStyle.dat"; the
// caption style dialog hands a preset to a caption; the players call DrawCaption for every caption
// that is active at a frame's time.
//
// Preset text: "\r\n" lines, trimmed; empty lines and every line holding "//" are skipped. Each
// line is name, tab, picture file name, tab, then three groups separated by ";" of numbers
// separated by ",":
//   fill alpha, fill top colour, fill bottom colour;
//   shadow offset, spare, shadow alpha, shadow colour;
//   outline width, spare, outline alpha, outline top ARGB, outline bottom ARGB
// Colours are GDI colour references (red in the low byte) except the two outline colours, which
// are ARGB written as unsigned decimals. The first line is the empty preset; its numbers are not
// read. A preset's picture is "<folder of the preset file>/Motion/<file name>.dat".
#pragma once

#include <cstdint>

#include "platform/base/base.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"

struct MotionState;  // a caption's motion: a caption-motion preset and the caption's progress in it

// A caption text effect.
struct TextEffectPreset {
  uint8_t fillAlpha = 0;         // alpha of both gradient fill colours
  int32_t fillTopColour = 0;     // GDI colour at the top of the text rectangle
  int32_t fillBottomColour = 0;  // GDI colour at the bottom
  int32_t shadowOffset = 0;      // pixels right and down
  int32_t shadowSpare = 0;       // read, not drawn
  uint8_t shadowAlpha = 0;
  int32_t shadowColour = 0;          // GDI colour
  int32_t outlineGradientWidth = 0;  // pixels
  int32_t outlineSpare = 0;          // read, not drawn
  uint8_t outlineAlpha = 0;          // read; the gradient outline takes the alpha of its two ARGB colours
  int32_t outlineTopColour = 0;      // ARGB
  int32_t outlineBottomColour = 0;   // ARGB
};

// The text-style part of a caption, as drawing reads it. The caption record owns the text; the
// pictures, the motion and the effect are borrowed.
struct CaptionStyle {
  char* text = nullptr;                   // null: the caption is not drawn
  Gdiplus::Image* fillPicture = nullptr;  // when set, the text is filled with it, tiled
  LOGFONT font{};                         // |lfHeight| pixels; italic and strike-out; the face
  Gdiplus::RectF position;                // the text rectangle in percent of the frame
  int32_t outlineWidth = 0;               // pixels
  int32_t outlineColour = 0;              // GDI colour
  int32_t textColour = 0;                 // GDI colour
  int32_t transparency = 0;               // percent of the back box; 100 or more: no box
  int32_t backColour = 0;                 // GDI colour of the back box; negative: no box
  Gdiplus::Image* picture = nullptr;      // drawn under the caption
  RECT pictureRect{};                     // where the picture goes, in percent of the frame
  MotionState* motion = nullptr;          // null: a still caption
  TextEffectPreset* effect = nullptr;     // an element of a manager's presets; null: no effect
};

// What a caption takes from its motion at the progress stored in the motion: the centre on the
// motion's path and the keyframe interpolated there.
struct CaptionMotionPose {
  POINT centre{};  // the caption's own centre when the motion has no path
  float scaleX = 0;
  float scaleY = 0;
  int32_t rotation = 0;  // degrees
  int32_t opacity = -1;  // percent; -1: no keyframe at this progress
};

// Answers the pose of a caption's motion over the frame rectangle, starting from the caption's
// own centre. The caption-motion presets install it at start-up; until then a caption with a
// motion is drawn as a still caption.
using CaptionMotionSampler = CaptionMotionPose (*)(MotionState* motion, const RECT& frameRect, POINT centre);
void SetCaptionMotionSampler(CaptionMotionSampler sampler);
CaptionMotionSampler GetCaptionMotionSampler();

class CTextEffectManager {
 public:
  CTextEffectManager();
  virtual ~CTextEffectManager();
  CTextEffectManager(const CTextEffectManager&) = delete;
  CTextEffectManager& operator=(const CTextEffectManager&) = delete;

  // Parses the preset text and appends its presets; presetFilePath only locates the pictures.
  void LoadPresets(CString text, CString presetFilePath);
  // Reads the file as plain text and loads it with LoadPresets.
  void LoadPresetsFromFile(CString path);

  // Draws one caption into *frame when frame is set, otherwise into dc. frameRect is the frame's
  // rectangle in pixels. The only write into the caption is the fall-back of an empty or "System"
  // face name, which sets lfHeight to 16.
  static void DrawCaption(CDC* dc, RECT frameRect, Gdiplus::Bitmap** frame, CaptionStyle* style);
  static void DrawCaptionForward(CDC* dc, RECT frameRect, Gdiplus::Bitmap** frame, CaptionStyle* style);

  // Parallel lists: index i of each describes preset i; index 0 is the empty preset. Element
  // addresses of `presets` are handed to captions, so presets are added only while loading.
  CStringArray names;
  CStringArray fileNames;
  CArray<TextEffectPreset> presets;
  CPtrArray columns;   // &names, &fileNames
  CPtrArray pictures;  // Gdiplus::Image*, null for preset 0 and for pictures that could not be read
};
