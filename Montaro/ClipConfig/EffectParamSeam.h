// The one place where the clip settings dialogs reach the effect-parameter child (the labelled
// slider child shared with the other editors). Until the program installs a maker, no child is
// made and the dialogs show no sliders; the values they edit then stay as they are.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/mfc/CWnd.h"

// One labelled slider bound to an int field that the slider writes straight into.
struct EffectParamSlider {
  CString label;
  int* value = nullptr;
  int minimum = 0;
  int maximum = 100;
};

// How the child looks and what it shows.
struct EffectParamChildItems {
  COLORREF backColor = 0;
  COLORREF labelColor = 0;
  int labelWidth = 80;
  std::vector<EffectParamSlider> sliders;
};

// Makes the child (template 270) as a child of parent, shown, with the given labels and sliders;
// null when there is no maker.
using EffectParamChildMaker = std::function<std::unique_ptr<CWnd>(CWnd* parent, const EffectParamChildItems& items)>;
EffectParamChildMaker& EffectParamChildMakerSlot();
std::unique_ptr<CWnd> MakeEffectParamChild(CWnd* parent, const EffectParamChildItems& items);
