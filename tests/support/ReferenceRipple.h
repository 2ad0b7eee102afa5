// The ripple filter run pixel by pixel, as the filter pass ran it before the ripple was processed
// whole: the reference its faster forms are compared with.
#pragma once

#include "platform/imaging/ImageEffect.h"

class ReferenceRipple : public FCEffectRipple {
 public:
  using FCEffectRipple::FCEffectRipple;
  ProcessType QueryProcessType() override { return PROCESS_TYPE_PIXEL; }
};
