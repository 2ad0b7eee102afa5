// The one place where the clip settings dialogs reach the effect-parameter child (the labelled
// slider child shared with the other editors). Until the program installs a maker, no child is
// made and the dialogs show no sliders; the values they edit then stay as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/mfc/CWnd.h"

// One labelled slider bound to a field that the slider writes straight into: an int, or, where
// byteValue is set instead, a single byte (the slider changes that byte and nothing beside it).
struct EffectParamSlider {
  CString label;
  int* value = nullptr;
  int minimum = 0;
  int maximum = 100;
  uint8_t* byteValue = nullptr;
};

// One labelled button bound to a field; the kind says what the button edits (2 yes/no, 4 and 5
// quarter turns clockwise and anticlockwise in degrees, 6 a colour, 7 an anchor direction).
struct EffectParamButton {
  CString label;
  void* value = nullptr;
  int kind = 0;
};

// How the child looks and what it shows. The column holds the sliders, then the buttons (the
// buttons first where buttonsFirst is set).
struct EffectParamChildItems {
  COLORREF backColor = 0;
  COLORREF labelColor = 0;
  int labelWidth = 80;
  int leftMargin = 10;
  CString pickCursor;  // the eyedropper cursor file offered by the colour buttons
  bool buttonsFirst = false;
  std::vector<EffectParamSlider> sliders;
  std::vector<EffectParamButton> buttons;
};

// Makes the child (template 270) as a child of parent, shown, with the given labels and sliders;
// null when there is no maker.
using EffectParamChildMaker = std::function<std::unique_ptr<CWnd>(CWnd* parent, const EffectParamChildItems& items)>;
EffectParamChildMaker& EffectParamChildMakerSlot();
std::unique_ptr<CWnd> MakeEffectParamChild(CWnd* parent, const EffectParamChildItems& items);
