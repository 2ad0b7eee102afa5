// The parameter column of a special effect: one labelled control per parameter of the effect,
// followed by the "Duration" slider.
//
// The controls are bound to the page's own copy of the entry's block and duration, never into the
// entry itself: another window may delete the entry or move it (its list grows, the project is
// replaced) while the column shows it. The owner writes the copy into the entry after each change
// (StoreInto), having found the entry again by its serial.
#pragma once

#include <cstdint>
#include <vector>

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
  // Effect 0's values are set to 0 in the copy (its page always starts there); store them.
  int Build(CImageEffectConfigDlg* column, const EffectEntry* entry, int64_t projectDuration,
            CSelectParticleDlg* particlePicker = nullptr, ParticleChosenCallback onParticleChosen = nullptr);
  // Copies the values of byte-wide parameters from their sliders into the copy of the block;
  // called when the column reports a change.
  void StoreByteValues();
  // Writes the shown values (after StoreByteValues) into the entry: its block and the low 32 bits
  // of its duration. An entry whose block no longer has the size the page was built for keeps it.
  void StoreInto(EffectEntry* entry);
  // The serial of the entry the page was built for; 0 when it shows none.
  uint32_t Serial() const { return m_nSerial; }

 private:
  std::vector<uint8_t> m_block;  // the copy of the entry's block the controls are bound to
  int64_t m_duration = 0;        // the copy of its duration
  int64_t m_shownDuration = 0;   // the duration as last built or stored
  uint32_t m_nSerial = 0;
  // Effect 0 keeps its values in single bytes, while a slider writes 32 bits: its sliders are
  // bound to these and copied into the block's bytes.
  int m_byteValues[5] = {};
  uint8_t* m_pByteBlock = nullptr;
  int m_nByteCount = 0;
};
