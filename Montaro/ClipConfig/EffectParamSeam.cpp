/*
 * Keeps the child maker in a function-local static, created on first use, and forwards each
 * request to it.
 */
#include "Montaro/ClipConfig/EffectParamSeam.h"

EffectParamChildMaker& EffectParamChildMakerSlot() {
  static EffectParamChildMaker maker;
  return maker;
}

std::unique_ptr<CWnd> MakeEffectParamChild(CWnd* parent, const EffectParamChildItems& items) {
  const EffectParamChildMaker& maker = EffectParamChildMakerSlot();
  return maker ? maker(parent, items) : nullptr;
}
