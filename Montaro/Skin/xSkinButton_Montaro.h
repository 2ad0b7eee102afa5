// CxSkinButton_Montaro: the editor's skin button: dark-grey shaded fills and light-grey text.
#pragma once

#include "ReUse/Control/Button/xSkinButton.h"

class CxSkinButton_Montaro : public CxSkinButton {
 public:
  CxSkinButton_Montaro();
};
