/*
 * Turns an effect entry's raw parameter block into rows of sliders and buttons. Build copies the
 * block and the duration, finds the effect's row in a table of labels, kinds, byte offsets and
 * ranges, and hands the column pointers into that copy, so that the controls write there by
 * themselves. StoreByteValues and then StoreInto carry the result back to the entry with the
 * matching serial. Build does not empty the column: controls of an earlier page must be removed
 * first, since their pointers lead into the block that Build replaces.
 */
#include "Montaro/EffectPanels/EffectParameterPage.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Montaro/VideoEffect/EffectReferences.h"

namespace {

enum class Ctl { Slider, YesNo, Colour, Anchor, Font, Particle };

struct Param {
  const char* label;
  Ctl kind;
  // Byte offset into the parameter block. Rows are in display order, so offsets need not rise:
  // effect 15 shows "Border" at 12 before "Vertical" at 8.
  int offset;
  // lo and hi are slider positions and matter for Slider only; the other kinds carry 0.
  int lo;
  int hi;
  // 1 when the block holds a float. The range then counts hundredths, so "Zoom" with 0 to 10 spans
  // 0.00 to 0.10.
  int isFloat;
};

// The lists own nothing. Their arrays live as long as kRows because it is initialised from braces
// in place; a Row assembled at run time could outlive its lists.
struct Row {
  std::initializer_list<int> ids;
  std::initializer_list<Param> params;
};

constexpr Ctl S = Ctl::Slider;

// Ids in one row share a block layout, and no id stands in two rows, as Build stops at the first
// match. An id without a row, 0 among them, gets no control from this table.
const Row kRows[] = {
    {{3}, {{"Square Size", S, 0, 2, 200, 0}, {"Curvature", S, 4, -20, 20, 0}, {"Angle", S, 8, -45, 45, 0}}},
    {{4}, {{"CircleSize", S, 0, 1, 20, 0}, {"Cols", S, 4, 2, 20, 0}, {"Rows", S, 8, 2, 20, 0}}},
    {{7}, {{"Max Count", S, 0, 2, 2000, 0}}},
    {{8}, {{"Pen Size", S, 0, 1, 200, 0}, {"Range", S, 4, -100, 100, 0}}},
    {{9}, {{"Soft", S, 0, 1, 200, 0}, {"Brightness", S, 4, -100, 100, 0}, {"Contrast", S, 8, -100, 100, 0}}},
    {{10}, {{"Soft", S, 0, 1, 200, 0}, {"Brightness", S, 4, 0, 100, 0}, {"Contrast", S, 8, 0, 100, 0}}},
    {{11}, {{"Level", S, 0, 1, 100, 0}}},
    {{15},
     {{"Size", S, 0, 1, 20, 0},
      {"Speed", S, 4, -100, 100, 0},
      {"Border", Ctl::YesNo, 12, 0, 0, 0},
      {"Vertical", Ctl::YesNo, 8, 0, 0, 0}}},
    {{17},
     {{"MaxParticles", S, 24, 100, 500, 0},
      {"Particle Width", S, 16, 1, 20, 0},
      {"Particle Height", S, 20, 1, 20, 0},
      {"Particle Image", Ctl::Particle, 0, 0, 0, 0}}},
    {{19}, {{"From", Ctl::Colour, 0, 0, 0, 0}, {"To", Ctl::Colour, 4, 0, 0, 0}}},
    {{46}, {{"Hue", S, 0, 0, 100, 0}}},
    {{51}, {{"Size", S, 0, 1, 32, 0}}},
    {{52, 53}, {{"Level", S, 0, 2, 100, 0}}},
    {{54}, {{"Percent", S, 0, 1, 100, 0}}},
    {{55, 71}, {{"Level", S, 0, -100, 0, 0}}},
    {{56}, {{"Level", S, 0, 0, 100, 0}}},
    {{63, 64}, {{"Level", S, 4, 1, 100, 0}}},
    {{66, 67}, {{"Level", S, 4, 100, 400, 0}}},
    {{69}, {{"Length", S, 0, 1, 100, 0}, {"Offset X", S, 4, -200, 200, 0}, {"Offset Y", S, 8, -200, 200, 0}}},
    {{70}, {{"Frequence", S, 4, 1, 40, 0}, {"Swing", S, 0, 1, 40, 0}}},
    {{80}, {{"Percent", S, 0, 1, 100, 0}, {"Radius", S, 12, 2, 100, 0}}},
    {{82}, {{"Percent", S, 0, 1, 100, 0}}},
    {{83}, {{"Percent", S, 0, 3, 64, 0}}},
    {{84},
     {{"Max Count", S, 20, 10, 500, 0},
      {"Move Speed", S, 8, 1, 20, 0},
      {"Percent", S, 0, 1, 100, 0},
      {"Max Radius", S, 16, 1, 100, 0},
      {"Mix Radius", S, 12, 1, 20, 0}}},
    {{85}, {{"MaxCount", S, 0, 10, 500, 0}}},
    {{87},
     {{"Max Count", S, 0, 2, 500, 0},
      {"Max Circle", S, 8, 1, 100, 0},
      {"Speed", S, 12, 1, 40, 0},
      {"X", S, 4, 1, 40, 0},
      {"XMove", S, 16, 1, 40, 0}}},
    {{88, 102, 103},
     {{"Amplitude", S, 4, 1, 40, 0}, {"Wave Length", S, 0, 1, 40, 0}, {"Phase", Ctl::YesNo, 8, 0, 0, 0}}},
    {{89}, {{"Amplitude", S, 4, 1, 40, 0}, {"Wave Length", S, 0, 1, 40, 0}}},
    {{90}, {{"Pen Size", S, 0, 1, 100, 0}, {"Rough", S, 4, 0, 100, 0}}},
    {{92}, {{"Rough", Ctl::YesNo, 0, 0, 0, 0}}},
    {{94}, {{"Vertical", Ctl::YesNo, 4, 0, 0, 0}, {"Angle", S, 0, 1, 360, 0}}},
    {{95},
     {{"Pivot X", S, 8, 0, 100, 0},
      {"Pivot Y", S, 12, 0, 100, 0},
      {"Slope X", S, 0, 0, 100, 0},
      {"Slope Y", S, 4, 0, 100, 0}}},
    {{96}, {{"X", S, 0, 0, 100, 0}, {"Y", S, 4, 0, 100, 0}}},
    {{97}, {{"Angle", S, 0, 0, 360, 0}}},
    {{98}, {{"Level", S, 0, 2, 100, 0}}},
    {{99}, {{"Zoom", S, 0, 0, 10, 1}, {"Center X", S, 4, 1, 100, 0}, {"Center Y", S, 8, 1, 100, 0}}},
    {{100}, {{"Mirror Type", Ctl::Anchor, 0, 0, 0, 0}, {"Level", S, 4, 1, 100, 0}}},
    {{101, 104}, {{"Koeff", S, 4, 1, 360, 0}, {"Max Radius", S, 0, 1, 40, 0}}},
    {{105}, {{"Angle", S, 8, 1, 90, 0}, {"Curvature", S, 4, 1, 40, 0}, {"SquareSize", S, 0, 1, 40, 0}}},
    {{106, 613, 614, 615, 616, 617, 618, 619, 620, 621, 622, 623},
     {{"Alpha", S, 24, 0, 100, 0},
      {"Line Width", S, 16, 1, 100, 0},
      {"Start X", S, 0, 0, 100, 0},
      {"Start Y", S, 4, 0, 100, 0},
      {"End X", S, 8, 0, 100, 0},
      {"End Y", S, 12, 0, 100, 0}}},
    {{601},
     {{"Font", Ctl::Font, 12, 0, 0, 0},
      {"Font Color", Ctl::Colour, 152, 0, 0, 0},
      {"Alignment", Ctl::Anchor, 320, 0, 0, 0}}},
    {{602}, {{"Level", S, 0, 3, 20, 0}}},
    {{610}, {{"Percent", S, 24, 0, 100, 0}}},
    {{612},
     {{"Alpha", S, 12, 0, 100, 0},
      {"Left", S, 28, 0, 100, 0},
      {"Top", S, 32, 0, 100, 0},
      {"Right", S, 36, 0, 100, 0},
      {"Bottom", S, 40, 0, 100, 0}}},
};

// Number of bytes a control may touch from its offset on. With a 10-byte block, effect 3 shows
// "Square Size" (bytes 0 to 3) and "Curvature" (4 to 7), but not "Angle", which needs 12 bytes.
int Width(Ctl kind) {
  if (kind == Ctl::Font) return static_cast<int>(sizeof(LOGFONT));
  // The particle picker reads the block's picture and name lists and writes +8 and +12.
  if (kind == Ctl::Particle) return 16;
  return 4;
}

// Copies the bytes out because an offset into a byte buffer promises no int32_t alignment. The
// caller must have checked that four bytes from the offset on lie inside the block.
int32_t SlotAt(const uint8_t* block, int offset) {
  int32_t v = 0;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

}  // namespace

int CEffectParameterPage::Build(CImageEffectConfigDlg* column, const EffectEntry* entry, int64_t projectDuration,
                                CSelectParticleDlg* particlePicker, ParticleChosenCallback onParticleChosen) {
  // Reset ahead of the early return: with serial 0 StoreInto refuses every entry, and with a byte
  // count of 0 StoreByteValues never touches the null pointer.
  m_pByteBlock = nullptr;
  m_nByteCount = 0;
  m_block.clear();
  m_nSerial = 0;
  if (!column || !entry || entry->params.empty()) return 0;
  // The copy gets its final size here. Controls and the picker keep raw pointers into it, so it
  // must not be resized while they exist.
  m_block = entry->params;
  m_duration = m_shownDuration = entry->duration;
  m_nSerial = entry->serial;
  int added = 0;
  uint8_t* block = m_block.data();
  const int size = static_cast<int>(m_block.size());
  if (entry->effectId == 0) {
    // Its page always starts with every value at 0.
    std::fill(m_block.begin(), m_block.begin() + std::min(size, 24), 0);
    static const char* const kLabels[5] = {"Level", "Red", "Green", "Blue", "Brightness"};
    m_pByteBlock = block;
    // A shorter block gets fewer sliders: 3 bytes give "Level", "Red" and "Green".
    m_nByteCount = std::min(size, 5);
    for (int i = 0; i < m_nByteCount; ++i) {
      m_byteValues[i] = 0;
      added += column->AddSliderItem({kLabels[i], 0, 100, &m_byteValues[i], 0, nullptr}) != 0;
    }
  }
  for (const Row& row : kRows) {
    if (std::find(row.ids.begin(), row.ids.end(), entry->effectId) == row.ids.end()) continue;
    for (const Param& p : row.params) {
      // A block too small for a parameter leaves that parameter out.
      if (p.offset + Width(p.kind) > size) continue;
      void* at = block + p.offset;
      int id = 0;
      switch (p.kind) {
        case Ctl::Slider: id = column->AddSliderItem({p.label, p.lo, p.hi, at, p.isFloat, nullptr}); break;
        case Ctl::YesNo: id = column->AddButtonItem({p.label, at, kEffectButtonYesNo}); break;
        case Ctl::Colour: id = column->AddButtonItem({p.label, at, kEffectButtonColor}); break;
        case Ctl::Anchor: id = column->AddButtonItem({p.label, at, kEffectButtonAnchor}); break;
        case Ctl::Font: id = column->AddButtonItem({p.label, at, kEffectButtonFont}); break;
        case Ctl::Particle: {
          if (!particlePicker) break;
          // The picker shows the pictures and names the block's first two slots refer to.
          const auto refer = [block](int offset, EffectRefKind kind) {
            return static_cast<CPtrArray*>(
                CEffectReferences::Resolve(static_cast<uint32_t>(SlotAt(block, offset)), kind));
          };
          particlePicker->m_pImages = refer(0, EffectRefKind::FolderImages);
          particlePicker->m_pNameLists = refer(4, EffectRefKind::FolderTable);
          particlePicker->m_nSelected = 0;
          particlePicker->m_pfnChosen = onParticleChosen;
          // The context is the page's copy, so whatever the callback writes through it reaches the
          // entry only with the next StoreInto.
          particlePicker->m_pContext = block;
          id = column->AddButtonItem({p.label, particlePicker, kEffectButtonParticle});
          break;
        }
      }
      added += id != 0;
    }
    break;
  }
  // The duration slider writes the low 32 bits of the entry's duration.
  const int top = static_cast<int>(std::min<int64_t>(projectDuration, INT32_MAX));
  added += column->AddSliderItem({"Duration", 5000, top, &m_duration, 0, nullptr}) != 0;
  return added;
}

void CEffectParameterPage::StoreByteValues() {
  // The clamp keeps the cast from wrapping: 300 is stored as 255, not as 44.
  for (int i = 0; i < m_nByteCount; ++i) m_pByteBlock[i] = static_cast<uint8_t>(std::clamp(m_byteValues[i], 0, 255));
}

void CEffectParameterPage::StoreInto(EffectEntry* entry) {
  if (!entry || m_nSerial == 0 || entry->serial != m_nSerial) return;
  // Copied, not moved or swapped: the controls still point into m_block and need its buffer to
  // stay where it is.
  if (entry->params.size() == m_block.size()) entry->params = m_block;
  // The duration only when its slider moved, so that a length the timeline gave the entry since
  // stays. The slider writes the low 32 bits, as it would into the entry's own duration.
  if (m_duration != m_shownDuration) {
    // Example: built at 8000 and slid to 9000, the entry gets 9000 and both members hold 9000. If
    // the timeline then sets 12000 and another slider moves, the members still agree and 12000
    // survives.
    std::memcpy(&entry->duration, &m_duration, 4);
    m_shownDuration = m_duration;
  }
}
