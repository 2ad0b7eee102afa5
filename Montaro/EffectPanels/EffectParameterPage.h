// The parameter column of a special effect: one labelled control per parameter of the effect,
// bound into the entry's parameter block, followed by the "Duration" slider.
#pragma once

#include <cstdint>

#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/EffectPanels/SelectParticleDlg.h"
#include "ReUse/HulTimeline/EffectList.h"

class CEffectParameterPage {
 public:
  // Fills the column (which must exist) for the entry; an entry without a parameter block adds
  // nothing. projectDuration is the top of the "Duration" slider, in ms. Returns the number of
  // controls added. The "Particle Image" button of effect 17 runs particlePicker, which is
  // prepared for the block and calls onParticleChosen after Ok; without a picker the button is
  // left out.
  int Build(CImageEffectConfigDlg* column, EffectEntry* entry, int64_t projectDuration,
            CSelectParticleDlg* particlePicker = nullptr, ParticleChosenCallback onParticleChosen = nullptr);
  // Copies the values of byte-wide parameters from their sliders into the block; called when the
  // column reports a change.
  void StoreByteValues();

 private:
  // Effect 0 keeps its values in single bytes, while a slider writes 32 bits: its sliders are
  // bound to these and copied into the block's bytes.
  int m_byteValues[5] = {};
  uint8_t* m_pByteBlock = nullptr;
  int m_nByteCount = 0;
};
