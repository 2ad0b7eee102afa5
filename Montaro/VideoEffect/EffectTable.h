// The table of the 107 video effects, index = effect id, assembled from the family tables, and the
// parameter blocks of the overlay kinds 601 to 623 that the special-effects page edits (kinds have
// a block but no routine).
#pragma once

#include "Montaro/VideoEffect/EffectParams.h"

constexpr int kEffectCount = 107;

// The description of effect id 0..106; null for any other id.
const EffectDesc* FindEffect(int id);
// The description of the block of an effect id or of an overlay kind; null when there is none.
const EffectDesc* FindParamsDesc(int id);

// The routine of effect id 2: leaves the frame as it is.
void EffectNone(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params);
