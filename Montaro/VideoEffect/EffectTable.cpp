/*
 * Gathers the effect descriptions that each family supplies into one array of pointers indexed by
 * id, and answers lookups from it. The array is built on the first lookup and only read
 * afterwards. Overlay kinds live in a separate static object, since their ids lie far outside the
 * array and they carry no routine. A parameter lookup tries the effect array first and falls back
 * to the overlay kinds.
 */
#include "Montaro/VideoEffect/EffectTable.h"

#include <array>
#include <cstdio>

#include "Montaro/VideoEffect/EffectRoutines.h"

namespace {

// Size 0 marks an effect without a parameter block: FindEffect(2) returns this entry, but
// FindParamsDesc(2) returns null.
const EffectDesc kNone = {2, "EffectNone", EffectNone, 0, {}};

// ---- Overlay kinds ----
const EffectParam kCaptionKind[] = {
    {"Font", 12, ParamType::DeviceFont},
    {"Font Color", 152, ParamType::Int32, 0},
    {"Alignment", 320, ParamType::Int32, 0},
};
const EffectParam kLevelKind[] = {{"Level", 0, ParamType::Int32, 14}};
const EffectParam kPercentKind[] = {{"Percent", 24, ParamType::Int32, 0}};
const EffectParam kPictureKind[] = {
    {"defaultImage", 0, ParamType::DefaultImageRef},
    {"defaultImagePath", 4, ParamType::DefaultPathRef},
    {"Alpha", 12, ParamType::Int32, 100},
    {"Left", 28, ParamType::Int32, 10},
    {"Top", 32, ParamType::Int32, 10},
    {"Right", 36, ParamType::Int32, 30},
    {"Bottom", 40, ParamType::Int32, 30},
};
const EffectParam kLineKind[] = {
    {"Start X", 0, ParamType::Float, 10.0},  {"Start Y", 4, ParamType::Float, 10.0},
    {"End X", 8, ParamType::Float, 70.0},    {"End Y", 12, ParamType::Float, 15.0},
    {"Line Width", 16, ParamType::Int32, 6}, {"Color", 20, ParamType::Int32, 0xFF00FF},
    {"Alpha", 24, ParamType::Int32, 100},
};
const EffectParam kShapeKind[] = {
    {"Start X", 0, ParamType::Float, 10.0},  {"Start Y", 4, ParamType::Float, 10.0},
    {"End X", 8, ParamType::Float, 20.0},    {"End Y", 12, ParamType::Float, 20.0},
    {"Line Width", 16, ParamType::Int32, 6}, {"Color", 20, ParamType::Int32, 0xFF00FF},
    {"Alpha", 24, ParamType::Int32, 100},    {"Fill Color", 80, ParamType::Int32, 0xFF00FF},
};

struct Kinds {
  EffectDesc caption{601, "Caption", nullptr, 428, kCaptionKind};
  EffectDesc level{602, "Level", nullptr, 4, kLevelKind};
  EffectDesc percent{610, "Percent", nullptr, 28, kPercentKind};
  EffectDesc picture{612, "Picture", nullptr, 44, kPictureKind};
  EffectDesc line{613, "Line", nullptr, 32, kLineKind};
  std::array<EffectDesc, 10> shapes;
  Kinds() {
    // Ten consecutive ids share one block layout: k = 0 gives 614 and k = 9 gives 623, the same
    // range FindParamsDesc tests.
    for (int k = 0; k < 10; ++k)
      shapes[static_cast<size_t>(k)] = EffectDesc{614 + k, "Shape", nullptr, 100, kShapeKind};
  }
};

const Kinds& OverlayKinds() {
  static const Kinds kinds;
  return kinds;
}

// The routine table, index = id, gathered once from the families.
const std::array<const EffectDesc*, kEffectCount>& Table() {
  // The array holds addresses of the families' own entries, not copies, so those entries must
  // outlive it.
  static const std::array<const EffectDesc*, kEffectCount> table = [] {
    std::array<const EffectDesc*, kEffectCount> t{};
    auto add = [&t](std::span<const EffectDesc> family) {
      for (const EffectDesc& d : family) {
        // The first description of an id wins; a later duplicate is reported and skipped. An id
        // that no family describes stays null without a message.
        if (d.id >= 0 && d.id < kEffectCount && !t[static_cast<size_t>(d.id)])
          t[static_cast<size_t>(d.id)] = &d;
        else
          std::fprintf(stderr, "video effect table: id %d described twice or out of range\n", d.id);
      }
    };
    add(std::span<const EffectDesc>(&kNone, 1));
    add(PixelEffectDescs());
    add(DrawnEffectDescs());
    add(CompositionEffectDescs());
    add(PartOverlayEffectDescs());
    add(MirrorEffectDescs());
    add(PlacementEffectDescs());
    add(TintEffectDescs());
    add(BubbleEffectDescs());
    add(FilterEffectDescs());
    add(ImageKitEffectDescs());
    add(DistortionEffectDescs());
    add(FilterDistortionEffectDescs());
    return t;
  }();
  return table;
}

}  // namespace

void EffectNone(CDC*, RECT*, Gdiplus::Bitmap**, void*) {}

const EffectDesc* FindEffect(int id) {
  // The range test must come before the cast, which would turn a negative id into a huge index.
  if (id < 0 || id >= kEffectCount) return nullptr;
  return Table()[static_cast<size_t>(id)];
}

const EffectDesc* FindParamsDesc(int id) {
  // An effect with an empty block ends here with null; only ids without a table entry go on to the
  // overlay kinds.
  if (const EffectDesc* d = FindEffect(id)) return d->size > 0 ? d : nullptr;
  const Kinds& k = OverlayKinds();
  switch (id) {
    case 601: return &k.caption;
    case 602: return &k.level;
    case 610: return &k.percent;
    case 612: return &k.picture;
    case 613: return &k.line;
    default:
      // The id's distance from 614 is the index, so 617 gives shapes[3].
      if (id >= 614 && id <= 623) return &k.shapes[static_cast<size_t>(id - 614)];
      return nullptr;
  }
}
