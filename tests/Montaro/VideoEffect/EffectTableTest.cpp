// The table of the 107 effects, their parameter blocks and defaults, the overlay kinds, the
// reference slots and how a stored block is bound to the running manager.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectTable.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "VideoEffectTestSupport.h"
#include "platform/gdi/gdi.h"

namespace {

// A size of 0 stands for an effect that takes no parameter block; any other size is the exact byte
// count of its block.
struct Expected {
  const char* routine;
  int size;
};

// Routine name and block size of every id.
const std::map<int, Expected>& ExpectedTable() {
  // The lambda fills the map once, on the first call, and later calls return the same object, so
  // the reference stays good for the whole run. The literal holds the 86 ids written out one by
  // one; the two loops below it add 6 and 15 more, which makes 107.
  static const std::map<int, Expected> table = [] {
    std::map<int, Expected> t = {
        {0, {"EffectTintAndBrighten", 24}},
        {1, {"EffectGreyNoise", 0}},
        {2, {"EffectNone", 0}},
        {3, {"EffectCheckerOverlay", 16}},
        {4, {"EffectOctagonTiles", 12}},
        {5, {"EffectZoomToRect", 16}},
        {6, {"EffectFogWash", 0}},
        {7, {"EffectSnowfall", 4}},
        {8, {"EffectPencilSketch", 8}},
        {9, {"EffectSoftGlow", 12}},
        {10, {"EffectSoftGlow", 12}},
        {11, {"EffectRowJitter", 4}},
        {12, {"EffectGreyscale", 0}},
        {13, {"EffectPartOverlay13", 20}},
        {14, {"EffectThreshold", 0}},
        {15, {"EffectFilmStrip", 16}},
        {16, {"EffectFloorReflection", 20}},
        {17, {"EffectParticleImages", 28}},
        {18, {"EffectTextureRelief", 20}},
        {19, {"EffectReplaceColour", 8}},
        {26, {"EffectPartOverlay14", 20}},
        {27, {"EffectGreyPartOverlay", 20}},
        {28, {"EffectPartOverlay16", 20}},
        {44, {"EffectInvert", 0}},
        {45, {"EffectEqualize", 0}},
        {46, {"EffectColorize", 4}},
        {47, {"EffectHalfShade", 0}},
        {48, {"EffectMinChannelGrey", 0}},
        {49, {"EffectEdgeSketch", 0}},
        {50, {"EffectPartOverlay6", 20}},
        {51, {"EffectGaussianBlur", 4}},
        {52, {"EffectVideoWall", 4}},
        {53, {"EffectTileGrid", 4}},
        {54, {"EffectEmbossFloor", 4}},
        {55, {"EffectHighlightsToCyan", 4}},
        {56, {"EffectHighlightsToRed", 4}},
        {57, {"EffectHighlightsFullRed", 0}},
        {58, {"EffectMidtonesWarm", 0}},
        {59, {"EffectHighlightsToMagenta", 0}},
        {60, {"EffectFlipHorizontal", 0}},
        {61, {"EffectFlipVertical", 0}},
        {62, {"EffectTurnHalf", 0}},
        {63, {"EffectMirrorStripHorizontal", 8}},
        {64, {"EffectMirrorStripVertical", 8}},
        {65, {"EffectCylinderMirror", 0}},
        {66, {"EffectFishEye", 8}},
        {67, {"EffectFishEyeTwin", 8}},
        {68, {"EffectSwirlFrame", 0}},
        {69, {"EffectZoomBlur", 12}},
        {70, {"EffectCurtainWave", 8}},
        {71, {"EffectDarken", 8}},
        {72, {"EffectRoseWash", 0}},
        {73, {"EffectOldFilm", 0}},
        {74, {"EffectLiftGreenBlue50", 0}},
        {75, {"EffectLiftGreenBlue100", 0}},
        {76, {"EffectPartOverlay1", 20}},
        {77, {"EffectPartOverlay2", 20}},
        {78, {"EffectPartOverlay3", 20}},
        {79, {"EffectPartOverlay4", 20}},
        {80, {"EffectPartOverlay33", 20}},
        {81, {"EffectWhiteOut", 8}},
        {82, {"EffectFrameJitter", 4}},
        {83, {"EffectScatter", 4}},
        {84, {"EffectBubbles", 24}},
        {85, {"EffectPartOverlay31Twin", 20}},
        {86, {"EffectPartOverlay5", 20}},
        {87, {"EffectRings", 20}},
        {88, {"EffectRowWave", 12}},
        {89, {"EffectRipple", 12}},
        {90, {"EffectSketch", 8}},
        {91, {"EffectEdgeSketchTwin", 0}},
        {92, {"EffectFlipChoice", 4}},
        {93, {"EffectTurnChoice", 1}},
        {94, {"EffectTilt", 8}},
        {95, {"EffectSkew", 20}},
        {96, {"EffectShiftToCorner", 8}},
        {97, {"EffectTurnAboutCentre", 4}},
        {98, {"EffectTileGridTwin", 4}},
        {99, {"EffectZoomCentre", 12}},
        {100, {"EffectMirrorStrip", 8}},
        {101, {"EffectSwirl", 8}},
        {102, {"EffectRowWaveTwin", 12}},
        {103, {"EffectRippleWithPhase", 12}},
        {104, {"EffectCylinderMirrorRadius", 8}},
        {105, {"EffectTileReflection", 12}},
        {106, {"EffectFramedInset", 32}},
    };
    static const char* const kOverlayNames[] = {"EffectPartOverlay7",  "EffectPartOverlay8",  "EffectPartOverlay9",
                                                "EffectPartOverlay10", "EffectPartOverlay11", "EffectPartOverlay12"};
    // The array index is the id less 20, so id 22 gets EffectPartOverlay9. The bounds must match
    // the array's six names, and an id that also stood in the literal would be overwritten here
    // without notice.
    for (int id = 20; id <= 25; ++id) t[id] = {kOverlayNames[id - 20], 20};
    static const char* const kLaterNames[] = {"EffectPartOverlay18", "EffectPartOverlay19", "EffectPartOverlay20",
                                              "EffectPartOverlay21", "EffectPartOverlay22", "EffectPartOverlay23",
                                              "EffectPartOverlay24", "EffectPartOverlay25", "EffectPartOverlay26",
                                              "EffectPartOverlay27", "EffectPartOverlay28", "EffectPartOverlay29",
                                              "EffectPartOverlay30", "EffectPartOverlay31", "EffectPartOverlay32"};
    // Ids 29 to 43 take the 15 names in order: 29 gets EffectPartOverlay18 and 43 gets
    // EffectPartOverlay32. The number in a name does not follow from the id elsewhere: ids 13, 26
    // and 28 carry 13, 14 and 16.
    for (int id = 29; id <= 43; ++id) t[id] = {kLaterNames[id - 29], 20};
    return t;
  }();
  return table;
}

// Holds three things against each other for each id: the expected row, the descriptor FindEffect
// returns and the manager's own routine array.
TEST(EffectTable, EveryIdHasItsRoutineAndBlockSize) {
  // Checks the expected table itself first. Its keys are unique and run from 0 to 106, so 107
  // entries mean that no id was left out.
  ASSERT_EQ(ExpectedTable().size(), 107u);
  CVideoEffectManager manager;
  // Must hold before the loop, which indexes the array by id.
  ASSERT_EQ(manager.routines.GetSize(), kEffectCount);
  for (const auto& [id, expected] : ExpectedTable()) {
    const EffectDesc* d = FindEffect(id);
    // An assertion rather than an expectation, because the lines after it read through the
    // pointer.
    ASSERT_NE(d, nullptr) << "id " << id;
    EXPECT_EQ(d->id, id);
    EXPECT_STREQ(d->routineName, expected.routine) << "id " << id;
    EXPECT_EQ(d->size, expected.size) << "id " << id;
    EXPECT_NE(d->routine, nullptr) << "id " << id;
    EXPECT_EQ(manager.routines[id], d->routine) << "id " << id;
    // A field has to end inside its block: a 4-byte field at offset 8 needs a block of at least 12
    // bytes. A field that reached further would make readers and writers of the block run past its
    // end.
    for (const EffectParam& p : d->params) {
      EXPECT_LE(p.offset + ParamTypeSize(p.type), d->size) << "id " << id << " field " << p.label;
    }
  }
  // The ids just below and just above the table give null, not a neighbouring entry.
  EXPECT_EQ(FindEffect(-1), nullptr);
  EXPECT_EQ(FindEffect(107), nullptr);
  // The twins run their originals' routines.
  EXPECT_EQ(FindEffect(9)->routine, FindEffect(10)->routine);
}

// How the bytes at an offset are to be read. The two one-byte kinds differ from 128 up: the byte
// 0xFF is -1 as I8 and 255 as U8, which is why the 255 of effect 0 at offset 5 is listed as U8.
enum class Kind { I32, F32, I8, U8 };
// One field of a default block, found by its byte offset. A double holds each 32-bit integer
// exactly, and the float defaults listed are small whole numbers, so one type serves all kinds and
// the comparison needs no tolerance.
struct DefaultCase {
  int id;
  int offset;
  Kind kind;
  double value;
};

// Rows may name effects and overlay kinds alike, and bytes without a row are not checked. The
// value 0xFF000000 goes through int32_t because the block is read as signed: it must be listed as
// -16777216, where the unsigned constant would become 4278190080 and never match.
const DefaultCase kDefaults[] = {
    {0, 0, Kind::I8, 100},
    {0, 1, Kind::I8, 100},
    {0, 2, Kind::I8, 90},
    {0, 3, Kind::I8, 85},
    {0, 4, Kind::I8, 80},
    {0, 5, Kind::U8, 255},
    {0, 8, Kind::I32, 0},
    {3, 0, Kind::I32, 0x7C8976},
    {3, 4, Kind::I32, 0xFFFFFF},
    {3, 8, Kind::I32, 16},
    {3, 12, Kind::U8, 40},
    {4, 0, Kind::I32, 10},
    {4, 4, Kind::I32, 8},
    {4, 8, Kind::I32, 8},
    {5, 0, Kind::I32, 5},
    {5, 4, Kind::I32, 5},
    {5, 8, Kind::I32, 20},
    {5, 12, Kind::I32, 15},
    {7, 0, Kind::I32, 250},
    {8, 0, Kind::I32, 3},
    {8, 4, Kind::I32, 3},
    {9, 0, Kind::I32, 40},
    {9, 4, Kind::I32, 50},
    {9, 8, Kind::I32, 50},
    {10, 0, Kind::I32, 40},
    {10, 4, Kind::I32, 20},
    {10, 8, Kind::I32, 10},
    {11, 0, Kind::I32, 10},
    {15, 0, Kind::I32, 11},
    {15, 4, Kind::I32, 0},
    {15, 12, Kind::I32, 0},
    {17, 16, Kind::I32, 30},
    {17, 20, Kind::I32, 30},
    {17, 24, Kind::I32, 200},
    {19, 0, Kind::I32, static_cast<int32_t>(0xFF000000u)},
    {19, 4, Kind::I32, -1},
    {46, 0, Kind::I32, 100},
    {51, 0, Kind::I32, 32},
    {52, 0, Kind::I32, 6},
    {53, 0, Kind::I32, 4},
    {54, 0, Kind::I32, 50},
    {55, 0, Kind::I32, 60},
    {56, 0, Kind::I32, 60},
    {63, 0, Kind::I8, 63},
    {63, 4, Kind::I32, 30},
    {64, 0, Kind::I8, 64},
    {64, 4, Kind::I32, 30},
    {66, 0, Kind::I32, 0},
    {66, 4, Kind::I32, 200},
    {67, 4, Kind::I32, 200},
    {69, 0, Kind::I32, 10},
    {69, 4, Kind::I32, 0},
    {69, 8, Kind::I32, 0},
    {70, 0, Kind::I32, 20},
    {70, 4, Kind::I32, 20},
    {71, 0, Kind::I32, -50},
    {71, 4, Kind::I32, 0},
    {81, 0, Kind::I32, 200},
    {81, 4, Kind::I32, 0},
    {82, 0, Kind::I32, 80},
    {83, 0, Kind::I32, 10},
    {84, 0, Kind::I32, 10},
    {84, 4, Kind::I32, 0},
    {84, 8, Kind::I32, 5},
    {84, 12, Kind::I32, 2},
    {84, 16, Kind::I32, 20},
    {84, 20, Kind::I32, 500},
    {87, 0, Kind::I32, 500},
    {87, 4, Kind::I32, 10},
    {87, 8, Kind::I32, 20},
    {87, 12, Kind::I32, 20},
    {87, 16, Kind::I32, 10},
    {88, 0, Kind::I32, 30},
    {88, 4, Kind::I32, 10},
    {88, 8, Kind::I32, 1},
    {89, 0, Kind::I32, 10},
    {89, 4, Kind::I32, 20},
    {89, 8, Kind::I32, 1},
    {90, 0, Kind::I32, 2},
    {90, 4, Kind::I32, 5},
    {92, 0, Kind::I32, 0},
    {93, 0, Kind::I8, 1},
    {94, 0, Kind::I32, 30},
    {94, 4, Kind::I32, 0},
    {95, 0, Kind::I32, 10},
    {95, 4, Kind::I32, -10},
    {95, 8, Kind::I32, 0},
    {95, 12, Kind::I32, 0},
    {95, 16, Kind::I32, 1},
    {96, 0, Kind::I32, 30},
    {96, 4, Kind::I32, 30},
    {97, 0, Kind::I32, 30},
    {98, 0, Kind::I32, 3},
    {99, 0, Kind::F32, 2.0},
    {99, 4, Kind::I32, 50},
    {99, 8, Kind::I32, 50},
    {100, 0, Kind::U8, 0},
    {100, 4, Kind::I32, 30},
    {101, 0, Kind::I32, 0},
    {101, 4, Kind::I32, 200},
    {102, 0, Kind::I32, 20},
    {102, 4, Kind::I32, 20},
    {102, 8, Kind::I32, 1},
    {103, 0, Kind::I32, 20},
    {103, 4, Kind::I32, 20},
    {103, 8, Kind::I32, 1},
    {104, 0, Kind::I32, 0},
    {104, 4, Kind::I32, 100},
    {105, 0, Kind::I32, 20},
    {105, 4, Kind::I32, 20},
    {105, 8, Kind::I32, 45},
    {106, 0, Kind::F32, 10},
    {106, 4, Kind::F32, 10},
    {106, 8, Kind::F32, 80},
    {106, 12, Kind::F32, 80},
    {106, 16, Kind::I32, 20},
    {106, 20, Kind::I32, 0xFF00FF},
    {106, 24, Kind::I32, 100},
    {106, 28, Kind::I32, 0},
    // Overlay kinds.
    {602, 0, Kind::I32, 14},
    {610, 24, Kind::I32, 0},
    {612, 8, Kind::I32, 0},
    {612, 12, Kind::I32, 100},
    {612, 16, Kind::I32, 0},
    {612, 28, Kind::I32, 10},
    {612, 32, Kind::I32, 10},
    {612, 36, Kind::I32, 30},
    {612, 40, Kind::I32, 30},
    {613, 0, Kind::F32, 10},
    {613, 4, Kind::F32, 10},
    {613, 8, Kind::F32, 70},
    {613, 12, Kind::F32, 15},
    {613, 16, Kind::I32, 6},
    {613, 20, Kind::I32, 0xFF00FF},
    {613, 24, Kind::I32, 100},
    {613, 28, Kind::I32, 0},
    {614, 0, Kind::F32, 10},
    {614, 8, Kind::F32, 20},
    {614, 12, Kind::F32, 20},
    {614, 16, Kind::I32, 6},
    {614, 20, Kind::I32, 0xFF00FF},
    {614, 24, Kind::I32, 100},
    {614, 80, Kind::I32, 0xFF00FF},
    {614, 84, Kind::I32, 0},
    {623, 80, Kind::I32, 0xFF00FF},
};

// Does no range check of its own: the caller must know that the field lies inside the block. U8 is
// handled by the default branch, which also gives the switch a result on each path.
double Read(const std::vector<uint8_t>& b, int offset, Kind kind) {
  switch (kind) {
    case Kind::I32: return ReadBlockInt(b.data(), offset);
    case Kind::F32: return ReadBlockFloat(b.data(), offset);
    case Kind::I8: return static_cast<int8_t>(b[static_cast<size_t>(offset)]);
    default: return b[static_cast<size_t>(offset)];
  }
}

// Each row gets a freshly made block, so no row depends on what an earlier one did.
TEST(EffectTable, DefaultBlocksHoldTheDefaults) {
  CVideoEffectManager manager;
  for (const DefaultCase& c : kDefaults) {
    std::vector<uint8_t> block = manager.CreateDefaultParams(c.id);
    // FindParamsDesc and not FindEffect, since the rows from 602 on are overlay kinds, which lie
    // outside the effect table.
    const EffectDesc* d = FindParamsDesc(c.id);
    ASSERT_NE(d, nullptr) << "id " << c.id;
    // Stops the test before Read could go past the end of a block that is empty or too short.
    ASSERT_EQ(static_cast<int>(block.size()), d->size) << "id " << c.id;
    EXPECT_EQ(Read(block, c.offset, c.kind), c.value) << "id " << c.id << " offset " << c.offset;
  }
}

// The overlay kinds share the block functions with the effects but cannot be run: their descriptor
// has a size and a null routine. Code that takes a descriptor from FindParamsDesc must therefore
// check the routine before calling it.
TEST(EffectTable, OverlayKindsHaveBlocksButNoRoutine) {
  const std::map<int, int> sizes = {{601, 428}, {602, 4},   {610, 28},  {612, 44},
                                    {613, 32},  {614, 100}, {618, 100}, {623, 100}};
  for (const auto& [kind, size] : sizes) {
    const EffectDesc* d = FindParamsDesc(kind);
    ASSERT_NE(d, nullptr) << kind;
    EXPECT_EQ(d->size, size);
    EXPECT_EQ(d->routine, nullptr);
  }
  // Numbers in the gaps between the kinds (603, 604, 609, 611), on both sides of their range (600,
  // 624) and far from it have no descriptor, so a number within the range is not enough to make a
  // kind.
  for (int kind : {603, 604, 609, 611, 600, 624, 1000}) EXPECT_EQ(FindParamsDesc(kind), nullptr) << kind;
}

// The block of kind 601 holds a LOGFONT from byte 12 on. Its height comes first, at 12; the weight
// lies 16 bytes in, at 28; the face name lies 28 bytes in, at 40, and takes 32 bytes, so the font
// ends before byte 72.
TEST(EffectTable, CaptionKindHoldsTheDeviceDefaultFont) {
  CVideoEffectManager manager;
  std::vector<uint8_t> block = manager.CreateDefaultParams(601);
  ASSERT_EQ(block.size(), 428u);
  LOGFONT font{};
  // GetObject returns 0 when it fails. The expected values are read from the stock font at run
  // time, so the test does not depend on which font the system supplies.
  ASSERT_NE(GetObject(GetStockObject(DEVICE_DEFAULT_FONT), sizeof font, &font), 0);
  EXPECT_EQ(ReadBlockInt(block.data(), 12), font.lfHeight);
  EXPECT_EQ(ReadBlockInt(block.data(), 28), font.lfWeight);
  // Reads up to the terminating zero, so the name must be stored with it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 40)), std::string(font.lfFaceName));
  // Everything else is zero.
  for (size_t i = 0; i < block.size(); ++i) {
    // Leaves out bytes 12 to 71, the font, and checks 0 to 11 and 72 to 427.
    if (i < 12 || i >= 72) {
      EXPECT_EQ(block[i], 0) << i;
    }
  }
}

// The pointer goes in and out: the call releases the block it holds, then stores the new one or
// null. It must therefore start as null or hold a block from an earlier call.
TEST(EffectTable, CreatingABlockReleasesTheOldOne) {
  CVideoEffectManager manager;
  void* params = nullptr;
  int size = 0;
  manager.CreateDefaultParams(&params, &size, 4, 0);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(size, 12);
  // Overwrites the first field, whose default is 10, so that reading 10 after the next call shows
  // the defaults were written anew.
  static_cast<int32_t*>(params)[0] = -5;
  // The same pointer again: the first block is released (ASan reports a leak otherwise) and a
  // fresh block with the defaults comes back.
  manager.CreateDefaultParams(&params, &size, 4, 0);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(ReadBlockInt(params, 0), 10);
  // An id without a block: the block is released, the pointer becomes null, the size stays.
  size = 77;
  // Effect 1 has a block size of 0. The size was set to 77 beforehand to show that it is not
  // written.
  manager.CreateDefaultParams(&params, &size, 1, 0);
  EXPECT_EQ(params, nullptr);
  // After such a call the size tells nothing about the block; a caller has to look at the pointer.
  EXPECT_EQ(size, 77);
  // Ids that name nothing behave the same.
  manager.CreateDefaultParams(&params, &size, 5000, 0);
  EXPECT_EQ(params, nullptr);
  manager.CreateDefaultParams(&params, &size, -3, 0);
  EXPECT_EQ(params, nullptr);
  EXPECT_EQ(size, 77);
  // A null pointer left by an id without a block can be used again for one that has a block.
  manager.CreateDefaultParams(&params, &size, 613, 0);
  EXPECT_EQ(size, 32);
  // The last block belongs to the caller, as no further call is there to release it.
  CVideoEffectManager::ReleaseParams(params);
}

// A token is a number that stands for an object's address and kind, so a block can name an object
// without holding a pointer. Resolve gives the address back only while the object is registered
// and only for the same kind.
TEST(EffectReferences, TokensResolveOnlyToLiveObjectsOfTheirKind) {
  // Only the addresses of these two matter; their values are not used.
  int a = 0, b = 0;
  uint32_t ta = CEffectReferences::Register(&a, EffectRefKind::PartImages);
  uint32_t tb = CEffectReferences::Register(&b, EffectRefKind::Picture);
  EXPECT_NE(ta, 0u);
  EXPECT_NE(ta, tb);
  // Registering an object again gives the token it already has, so blocks filled at different
  // times name it alike.
  EXPECT_EQ(CEffectReferences::Register(&a, EffectRefKind::PartImages), ta);
  EXPECT_EQ(CEffectReferences::Resolve(ta, EffectRefKind::PartImages), &a);
  // The kind must match as well. Without this a block slot could yield an object of another type
  // than its reader casts to.
  EXPECT_EQ(CEffectReferences::Resolve(ta, EffectRefKind::Picture), nullptr);
  // 0 is what Register returns for a null object, so it serves as the token for nothing.
  EXPECT_EQ(CEffectReferences::Resolve(0, EffectRefKind::PartImages), nullptr);
  EXPECT_EQ(CEffectReferences::Resolve(0xDEADBEEF, EffectRefKind::PartImages), nullptr);
  // Registrations are not counted: the object was registered twice, and this one call ends its
  // token.
  CEffectReferences::Unregister(&a);
  EXPECT_EQ(CEffectReferences::Resolve(ta, EffectRefKind::PartImages), nullptr);
  // The registry outlives the test and holds the address of a local, so it has to be taken out
  // before the function returns.
  CEffectReferences::Unregister(&b);
  EXPECT_EQ(CEffectReferences::Register(nullptr, EffectRefKind::Text), 0u);
}

// BindParams repairs only slots whose token resolves to nothing. It gives them the token of the
// manager's own list and leaves tokens of live objects alone.
TEST(EffectReferences, BlocksNameTheManagersListsAndStaleSlotsAreBound) {
  CVideoEffectManager manager;
  std::vector<uint8_t> block = manager.CreateDefaultParams(20);
  // The reference slot of effect 20 is the first four bytes of its 20-byte block; the rest starts
  // as zero.
  uint32_t token = static_cast<uint32_t>(ReadBlockInt(block.data(), 0));
  EXPECT_EQ(CEffectReferences::Resolve(token, EffectRefKind::PartImages), &manager.partImages);
  for (int i = 4; i < 20; ++i) EXPECT_EQ(block[static_cast<size_t>(i)], 0);

  // A block as a file from another run holds it: the slot names nothing until it is bound.
  WriteBlockInt(block.data(), 0, 0x12345678);
  // The number written above was never handed out as far as this test goes, so the slot counts as
  // stale and gets the same token as the fresh block had.
  manager.BindParams(20, block.data(), static_cast<int>(block.size()));
  EXPECT_EQ(static_cast<uint32_t>(ReadBlockInt(block.data(), 0)), token);

  // A slot that names another manager's live list stays as it is.
  CVideoEffectManager other;
  // The other manager is still alive here, so its token resolves and binding must not redirect the
  // slot to this manager.
  std::vector<uint8_t> foreign = other.CreateDefaultParams(20);
  std::vector<uint8_t> copy = foreign;
  manager.BindParams(20, foreign.data(), static_cast<int>(foreign.size()));
  EXPECT_EQ(foreign, copy);

  // A slot beyond the block's stored size is left alone.
  std::vector<uint8_t> shortBlock(2, 0xAB);
  // The slot needs four bytes and the block has two. Writing the token would overrun the vector,
  // so the size passed in decides, not the size the layout calls for.
  manager.BindParams(20, shortBlock.data(), 2);
  EXPECT_EQ(shortBlock, std::vector<uint8_t>(2, 0xAB));
}

TEST(EffectReferences, TokensDieWithTheirManager) {
  // The token and the block are declared outside the inner scope so that they outlive the manager
  // that made them.
  uint32_t token;
  std::vector<uint8_t> block;
  {
    CVideoEffectManager manager;
    block = manager.CreateDefaultParams(13);
    token = static_cast<uint32_t>(ReadBlockInt(block.data(), 0));
    // Shows that the token was good while the manager lived, so the null after the scope comes
    // from its destruction.
    ASSERT_NE(CEffectReferences::Resolve(token, EffectRefKind::PartImages), nullptr);
  }
  EXPECT_EQ(CEffectReferences::Resolve(token, EffectRefKind::PartImages), nullptr);
  // An overlay run with that block draws no picture: the frame shows at 35 % over black.
  CVideoEffectManager manager;
  auto frame = fxtest::MakeFlatFrame(8, 8, 0xFFFFFFFF);
  fxtest::Apply(manager, 13, frame.get(), RECT{0, 0, 8, 8}, block.data());
  uint32_t p = fxtest::PixelAt(frame.get(), 3, 3);
  // 35 % of 255 is 89.25; the tolerance of 1 allows for rounding. The shift of 16 picks the red
  // channel and 24 the alpha, which stays opaque.
  EXPECT_NEAR(fxtest::Channel(p, 16), 89, 1);
  EXPECT_EQ(fxtest::Channel(p, 24), 255);
}

// Effect 54 needs 4 bytes. The overload with a size runs the routine only if there is a block and
// it is large enough.
TEST(EffectManager, ApplyWithASizeSkipsBlocksTooSmallForTheirLayout) {
  CVideoEffectManager manager;
  auto frame = fxtest::MakeFrame(16, 16);
  const std::vector<uint32_t> before = fxtest::Pixels(frame.get());
  std::vector<uint8_t> block = manager.CreateDefaultParams(54);
  Gdiplus::Bitmap* local = frame.get();
  RECT area = {0, 0, 16, 16};
  // One byte short of the layout, then the right size with no block: both must leave the frame
  // alone.
  manager.ApplyEffect(54, nullptr, &area, &local, block.data(), 3);
  manager.ApplyEffect(54, nullptr, &area, &local, nullptr, 4);
  EXPECT_EQ(fxtest::Pixels(frame.get()), before);
  // The same call with the full size does change the frame, so it was the size and the null that
  // stopped the two calls before.
  manager.ApplyEffect(54, nullptr, &area, &local, block.data(), 4);
  EXPECT_NE(fxtest::Pixels(frame.get()), before);
}

TEST(EffectManager, IdsWithoutARoutineChangeNothing) {
  CVideoEffectManager manager;
  auto frame = fxtest::MakeFrame(16, 16);
  const std::vector<uint32_t> before = fxtest::Pixels(frame.get());
  // The ids just outside the table, three overlay kinds that have a block but no routine, and one
  // far beyond both.
  for (int id : {-1, 107, 601, 612, 623, 1 << 30}) {
    // 512 bytes are more than the largest block, the 428 of kind 601, so it is not a short block
    // that keeps these ids from running.
    std::vector<uint8_t> block(512, 0x7F);
    fxtest::Apply(manager, id, frame.get(), RECT{0, 0, 16, 16}, block.data());
  }
  // Effect 2 does have a routine, but one that leaves the pixels as they are, so the same
  // comparison covers it.
  fxtest::Apply(manager, 2, frame.get(), RECT{0, 0, 16, 16}, nullptr);
  EXPECT_EQ(fxtest::Pixels(frame.get()), before);
}

struct AreaCase {
  int32_t percent[4];
  int w, h;
  RECT pixels;
};

TEST(EffectManager, PercentAreasBecomePixelRectangles) {
  // Each edge is the percentage of the frame's width or height, cut to a whole pixel: 33 % of 101
  // is 33.33 and gives 33, 67 % of 7 is 4.69 and gives 4. In the last case the result does not fit
  // an int, and the edge stops at the end of the int range instead of wrapping round.
  const AreaCase cases[] = {
      {{0, 0, 0, 0}, 640, 360, {0, 0, 640, 360}},      // empty: the whole frame
      {{50, 50, 50, 80}, 640, 360, {0, 0, 640, 360}},  // no width: the whole frame
      {{10, 20, 5, 90}, 640, 360, {0, 0, 640, 360}},   // reversed: the whole frame
      {{10, 25, 60, 75}, 640, 360, {64, 90, 384, 270}},
      {{33, 33, 67, 67}, 101, 7, {33, 2, 67, 4}},          // each edge truncated
      {{-10, 0, 110, 100}, 200, 100, {-20, 0, 220, 100}},  // beyond the frame: the routines hold it
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1920, 1080, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
  };
  for (const AreaCase& c : cases) {
    RECT r = CVideoEffectManager::PixelArea(c.percent, c.w, c.h);
    EXPECT_EQ(r.left, c.pixels.left) << c.percent[0];
    EXPECT_EQ(r.top, c.pixels.top) << c.percent[1];
    EXPECT_EQ(r.right, c.pixels.right) << c.percent[2];
    EXPECT_EQ(r.bottom, c.pixels.bottom) << c.percent[3];
  }
  // No percentages at all mean the whole frame, as an empty area does.
  RECT whole = CVideoEffectManager::PixelArea(nullptr, 30, 20);
  EXPECT_EQ(whole.right, 30);
  EXPECT_EQ(whole.bottom, 20);
}

TEST(EffectManager, AnEntryChangesItsPercentAreaOfTheFrameOnly) {
  CVideoEffectManager manager;
  auto frame = fxtest::MakeFrame(40, 20);
  const std::vector<uint32_t> before = fxtest::Pixels(frame.get());
  const int32_t percent[4] = {25, 50, 75, 100};  // pixels (10, 10) to (30, 20)
  // Effect 44 takes no block, so null with a size of 0 is valid here and does not stop the run.
  manager.ApplyEffectToFrame(44, nullptr, percent, frame.get(), nullptr, 0);
  const std::vector<uint32_t> after = fxtest::Pixels(frame.get());
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      const size_t i = static_cast<size_t>(y) * 40 + x;
      const bool inside = x >= 10 && x < 30 && y >= 10;
      // Inverting flips the 24 colour bits and keeps the alpha: 0xFF102030 becomes 0xFFEFDFCF. The
      // assertion stops at the first wrong pixel, which saves up to 800 messages.
      ASSERT_EQ(after[i], inside ? before[i] ^ 0x00FFFFFFu : before[i]) << x << "," << y;
    }
  }
  // A block too small for its layout, or no frame, changes nothing.
  std::vector<uint8_t> block = manager.CreateDefaultParams(54);
  // Two bytes where effect 54 needs four; the next call has the right size but no frame.
  manager.ApplyEffectToFrame(54, nullptr, percent, frame.get(), block.data(), 2);
  manager.ApplyEffectToFrame(54, nullptr, percent, nullptr, block.data(), 4);
  // Compared with the pixels after the inversion, not with the first ones, since the frame has
  // been changed by then.
  EXPECT_EQ(fxtest::Pixels(frame.get()), after);
}

}  // namespace
