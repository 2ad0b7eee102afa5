// Clip compositing: quarter turns and flips, placement, the mask step, the colour key, the tinted
// variant and the outline polygon, on small bitmaps whose pixels are read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Montaro/Compose/ClipCompositing.h"
#include "ReUse/HulTimeline/ByteLayout.h"

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::Graphics;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PixelFormat32bppRGB;
namespace L = ClipCompositingLayout;

namespace {

// These are ARGB values with alpha in the top byte and blue in the lowest. The key colours further
// down are COLORREF values, where red is the lowest byte, so the two cannot be exchanged.
constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000, kGrey = 0xFF808080;

// Clear overwrites pixels instead of blending, so a colour with partial or zero alpha is stored as
// given in an ARGB bitmap.
std::unique_ptr<Bitmap> Solid(INT w, INT h, ARGB colour, Gdiplus::PixelFormat format = PixelFormat32bppARGB) {
  auto b = std::make_unique<Bitmap>(w, h, format);
  Graphics g(b.get());
  g.Clear(Color(colour));
  return b;
}

// A bitmap whose rows are given as colours.
std::unique_ptr<Bitmap> Pixels(const std::vector<std::vector<ARGB>>& rows) {
  // The width comes from the first row, so there must be at least one row and no later row may be
  // shorter.
  const INT h = static_cast<INT>(rows.size()), w = static_cast<INT>(rows[0].size());
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  for (INT y = 0; y < h; ++y)
    for (INT x = 0; x < w; ++x) b->SetPixel(x, y, Color(rows[y][x]));
  return b;
}

// Formats without alpha read back as 255 alpha, which lets results be compared with the opaque
// constants. A coordinate outside the bitmap leaves the default colour, opaque black.
ARGB Px(Bitmap& b, INT x, INT y) {
  Color c;
  b.GetPixel(x, y, &c);
  return c.GetValue();
}

// A 4 x 4 clip of four 2 x 2 quadrants: red top-left, green top-right, blue bottom-left, yellow
// bottom-right.
std::unique_ptr<Bitmap> Quadrants() {
  return Pixels({{kRed, kRed, kGreen, kGreen},
                 {kRed, kRed, kGreen, kGreen},
                 {kBlue, kBlue, kYellow, kYellow},
                 {kBlue, kBlue, kYellow, kYellow}});
}

// Builds settings by writing values at byte offsets into the compositing block, the form the
// compositor reads. Each setter returns the object, so calls can be chained.
struct Overlay {
  ClipOverlaySettings settings;
  Overlay& Set(uint32_t offset, int32_t value) {
    layout::PutI32(settings.compositing, offset, value);
    return *this;
  }
  Overlay& Key(COLORREF colour, int8_t level) {
    layout::PutU32(settings.compositing, L::keyColour, colour);
    layout::PutI8(settings.compositing, L::keyLevel, level);
    return *this;
  }
  // The mask index is kept beside the compositing block, not in it, so functions that take only
  // the block cannot see it.
  Overlay& Mask(int32_t index) {
    settings.maskReference = index;
    return *this;
  }
};

// Holds the target frame and the mask list for one test. CPtrArray does not free what it points
// to, so the destructor deletes the masks, and a null entry is harmless there.
struct Composer {
  std::unique_ptr<Bitmap> frame;
  CPtrArray masks;
  explicit Composer(INT w = 12, INT h = 12, ARGB background = kGrey) : frame(Solid(w, h, background)) {}
  ~Composer() {
    for (INT_PTR i = 0; i < masks.GetSize(); ++i) delete static_cast<Bitmap*>(masks[i]);
  }
  // Passes the frame as both target and background unless told otherwise, so masked parts are
  // filled from what is already drawn. Every call also checks that the world transform used for
  // turning has been reset.
  void Draw(Bitmap* clip, RECT dest, const ClipOverlaySettings* settings, bool withBackground = true) {
    Graphics g(frame.get());
    CompositeClipFrame(&g, &dest, clip, settings, &masks, withBackground ? frame.get() : nullptr);
    Gdiplus::Matrix after;
    g.GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());
  }
};

}  // namespace

// Any nonzero flip value counts, as the 7 shows. The last case fixes the order: mirroring first
// gives green, red over yellow, blue, and the clockwise turn then puts yellow top-left and green
// top-right. Turning first would put red top-left.
TEST(ClipCompositing, QuarterTurnsAndFlipsFollowTheRotateFlipNumbering) {
  struct Case {
    const char* name;
    int32_t turns, flipH, flipV;
    ARGB topLeft, topRight, bottomLeft, bottomRight;
  } cases[] = {
      {"none", 0, 0, 0, kRed, kGreen, kBlue, kYellow},
      {"a quarter turn clockwise", 1, 0, 0, kBlue, kRed, kYellow, kGreen},
      {"a half turn", 2, 0, 0, kYellow, kBlue, kGreen, kRed},
      {"three quarter turns", 3, 0, 0, kGreen, kYellow, kRed, kBlue},
      {"code 4 draws unturned", 4, 0, 0, kRed, kGreen, kBlue, kYellow},
      {"code -1 draws unturned", -1, 0, 0, kRed, kGreen, kBlue, kYellow},
      {"mirror left-right", 0, 1, 0, kGreen, kRed, kYellow, kBlue},
      {"mirror top-bottom", 0, 0, 7, kBlue, kYellow, kRed, kGreen},
      {"both flips are a half turn", 0, 1, 1, kYellow, kBlue, kGreen, kRed},
      {"a flip then a quarter turn", 1, 1, 0, kYellow, kGreen, kBlue, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composer composer;
    auto clip = Quadrants();
    Overlay o;
    o.Set(L::quarterTurns, c.turns).Set(L::flipHorizontal, c.flipH).Set(L::flipVertical, c.flipV);
    // Each quadrant becomes 4 x 4 pixels with the seams at 6, so samples at 3 and 8 stay clear of
    // colours mixed by scaling. Pixels 1 and 10 lie just outside, since the right and bottom edges
    // are exclusive.
    composer.Draw(clip.get(), RECT{2, 2, 10, 10}, &o.settings);  // twice the clip's size
    EXPECT_EQ(Px(*composer.frame, 3, 3), c.topLeft);
    EXPECT_EQ(Px(*composer.frame, 8, 3), c.topRight);
    EXPECT_EQ(Px(*composer.frame, 3, 8), c.bottomLeft);
    EXPECT_EQ(Px(*composer.frame, 8, 8), c.bottomRight);
    EXPECT_EQ(Px(*composer.frame, 1, 1), kGrey);
    EXPECT_EQ(Px(*composer.frame, 10, 10), kGrey);
  }
}

// The mirroring is done in the bitmap passed in, not in a copy. A caller that draws the same
// bitmap again starts from the mirrored pixels.
TEST(ClipCompositing, FlipsChangeTheCallersClipInPlace) {
  Composer composer;
  auto clip = Quadrants();
  Overlay o;
  o.Set(L::flipHorizontal, 1);
  composer.Draw(clip.get(), RECT{0, 0, 4, 4}, &o.settings);
  EXPECT_EQ(Px(*clip, 0, 0), kGreen);
}

TEST(ClipCompositing, ATurnedNonSquareClipCoversTheSwappedRectangleAboutTheSameCentre) {
  Composer composer(16, 16);
  auto clip = Solid(4, 2, kRed);
  Overlay o;
  o.Set(L::quarterTurns, 1);
  composer.Draw(clip.get(), RECT{2, 6, 14, 10}, &o.settings);  // 12 x 4 about (8, 8): turned, 4 x 12
  // The turned clip spans x 6 to 10 and y 2 to 14. The samples at y 3 and 12 are covered only
  // after the swap, while x 4 and 12 would be covered only without it.
  EXPECT_EQ(Px(*composer.frame, 8, 3), kRed);
  EXPECT_EQ(Px(*composer.frame, 8, 12), kRed);
  EXPECT_EQ(Px(*composer.frame, 6, 8), kRed);
  EXPECT_EQ(Px(*composer.frame, 4, 8), kGrey);
  EXPECT_EQ(Px(*composer.frame, 12, 8), kGrey);
  EXPECT_EQ(Px(*composer.frame, 8, 1), kGrey);
}

// The right and bottom edges are exclusive: with right = 7, column 6 is red and column 7 stays
// grey. An inside point of -1 means that the case has no pixel to find, as for the empty
// rectangle.
TEST(ClipCompositing, TheClipIsStretchedOverThePlacementRectangle) {
  struct Case {
    const char* name;
    RECT dest;
    POINT inside, outside;
  } cases[] = {
      {"inside the frame", {3, 2, 7, 5}, {6, 4}, {7, 4}},
      {"partly outside the frame", {-2, -2, 3, 3}, {2, 2}, {3, 3}},
      {"empty", {5, 5, 5, 5}, {-1, -1}, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composer composer;
    auto clip = Solid(2, 2, kRed);
    composer.Draw(clip.get(), c.dest, nullptr);  // no settings: drawn plainly
    if (c.inside.x >= 0) {
      EXPECT_EQ(Px(*composer.frame, c.inside.x, c.inside.y), kRed);
    }
    EXPECT_EQ(Px(*composer.frame, c.outside.x, c.outside.y), kGrey);
  }
}

// Each call lacks one required argument and must return without drawing. The destination covers
// the whole frame, so a single pixel is enough to show that nothing was painted.
TEST(ClipCompositing, NothingHappensWithoutAClipOrATarget) {
  Composer composer;
  RECT dest{0, 0, 12, 12};
  Graphics g(composer.frame.get());
  CompositeClipFrame(&g, &dest, nullptr, nullptr, nullptr, nullptr);
  auto clip = Solid(2, 2, kRed);
  CompositeClipFrame(nullptr, &dest, clip.get(), nullptr, nullptr, nullptr);
  CompositeClipFrame(&g, nullptr, clip.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(Px(*composer.frame, 5, 5), kGrey);
}

namespace {

// An 8 x 8 mask: black left half, white right half.
Bitmap* HalfMask() {
  // The bitmap is released to the caller, who must delete it. The tests do so by adding it to the
  // composer's mask list.
  auto mask = Solid(8, 8, kWhite);
  Graphics g(mask.get());
  Gdiplus::SolidBrush black{Color(kBlack)};
  g.FillRectangle(&black, 0, 0, 4, 8);
  return mask.release();
}

}  // namespace

TEST(ClipMask, DarkMaskPixelsShowTheFrameComposedSoFarAndLightOnesTheClip) {
  Composer composer(8, 8, kBlue);
  composer.masks.Add(nullptr);     // index 0: no mask
  composer.masks.Add(HalfMask());  // stretched over the destination
  auto clip = Solid(4, 4, kRed);
  Overlay o;
  o.Mask(1);
  composer.Draw(clip.get(), RECT{0, 0, 8, 8}, &o.settings);
  EXPECT_EQ(Px(*composer.frame, 1, 4), kBlue);
  EXPECT_EQ(Px(*composer.frame, 6, 4), kRed);
}

// Slots 0 and 1 hold real masks, so index 0 is refused for its number and not for lack of a
// picture. The sampled pixel lies under the dark half, where an applied mask would leave blue.
TEST(ClipMask, NoMaskWithoutAValidIndexOrPicture) {
  struct Case {
    const char* name;
    int32_t index;
    bool list;
  } cases[] = {{"index 0", 0, true},
               {"negative index", -3, true},
               {"index past the list", 3, true},
               {"no picture at the index", 2, true},
               {"no mask list", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composer composer(8, 8, kBlue);
    composer.masks.Add(HalfMask());
    composer.masks.Add(HalfMask());
    composer.masks.Add(nullptr);
    auto clip = Solid(4, 4, kRed);
    Overlay o;
    o.Mask(c.index);
    // The compositor is called directly because Composer::Draw has no way to leave out the mask
    // list.
    Graphics g(composer.frame.get());
    RECT dest{0, 0, 8, 8};
    CompositeClipFrame(&g, &dest, clip.get(), &o.settings, c.list ? &composer.masks : nullptr, composer.frame.get());
    EXPECT_EQ(Px(*composer.frame, 1, 4), kRed);
  }
}

// Mask, clip and frame are all 4 x 1, so each mask column decides exactly one frame pixel with no
// scaling between them. 199 is the highest channel value that still counts as dark.
TEST(ClipMask, TheGreyKeyNeedsAllThreeChannelsBelow200) {
  // Mask columns: black, (200, 10, 10), (199, 199, 199), transparent.
  Composer composer(4, 1, kBlue);
  composer.masks.Add(nullptr);
  composer.masks.Add(Pixels({{kBlack, 0xFFC80A0A, 0xFFC7C7C7, 0x00000000}}).release());
  auto clip = Solid(4, 1, kRed);
  Overlay o;
  o.Mask(1);
  composer.Draw(clip.get(), RECT{0, 0, 4, 1}, &o.settings);
  EXPECT_EQ(Px(*composer.frame, 0, 0), kBlue);
  EXPECT_EQ(Px(*composer.frame, 1, 0), kRed);  // one channel is not below 200
  EXPECT_EQ(Px(*composer.frame, 2, 0), kBlue);
  EXPECT_EQ(Px(*composer.frame, 3, 0), kRed);  // transparent mask parts read as white
}

TEST(ClipMask, ATurnedMaskedClipLeavesTheRealFrameUnderItsCutAwayPart) {
  // The frame: green left half, blue right half. Turned half way, the mask's dark left half lies
  // on the right, where the frame's own blue must stay.
  Composer composer(8, 8, kGreen);
  {
    Graphics g(composer.frame.get());
    Gdiplus::SolidBrush blue{Color(kBlue)};
    g.FillRectangle(&blue, 4, 0, 4, 8);
  }
  composer.masks.Add(nullptr);
  composer.masks.Add(HalfMask());
  auto clip = Solid(4, 4, kRed);
  Overlay o;
  // The half turn applies to clip and mask together, but the backdrop must not turn with them.
  // Were it turned too, green from the left would appear at (6, 4) instead of blue.
  o.Mask(1).Set(L::quarterTurns, 2);
  composer.Draw(clip.get(), RECT{0, 0, 8, 8}, &o.settings);
  EXPECT_EQ(Px(*composer.frame, 1, 4), kRed);
  EXPECT_EQ(Px(*composer.frame, 6, 4), kBlue);
}

// The pixels expected are the same as with a background, but here the cut part has to come out
// transparent, so the blue already in the target shows through.
TEST(ClipMask, WithoutABackgroundTheCutAwayPartLeavesTheTargetAsItWas) {
  Composer composer(8, 8, kBlue);
  composer.masks.Add(nullptr);
  composer.masks.Add(HalfMask());
  auto clip = Solid(4, 4, kRed);
  Overlay o;
  o.Mask(1);
  composer.Draw(clip.get(), RECT{0, 0, 8, 8}, &o.settings, false);
  EXPECT_EQ(Px(*composer.frame, 1, 4), kBlue);
  EXPECT_EQ(Px(*composer.frame, 6, 4), kRed);
}

// Three different colours show where each pixel came from. The dark half first takes red from the
// backdrop, the key then removes that red, and the green target remains. Keying the clip before
// the blend would leave red there.
TEST(ClipMask, TheColourKeyAppliesToTheBlendedResultBackdropIncluded) {
  // The backdrop handed in is red while the target is green: keyed out, the target shows.
  Composer composer(8, 8, kGreen);
  composer.masks.Add(nullptr);
  composer.masks.Add(HalfMask());
  auto backdrop = Solid(8, 8, kRed);
  auto clip = Solid(4, 4, kBlue);
  Overlay o;
  o.Mask(1).Key(RGB(255, 0, 0), 5);
  Graphics g(composer.frame.get());
  RECT dest{0, 0, 8, 8};
  CompositeClipFrame(&g, &dest, clip.get(), &o.settings, &composer.masks, backdrop.get());
  EXPECT_EQ(Px(*composer.frame, 1, 4), kGreen);
  EXPECT_EQ(Px(*composer.frame, 6, 4), kBlue);
}

// A pixel is left out only if every channel is in range: red 27 keeps a pixel whose other channels
// equal the key. Level 100 around 128 takes in both 28 and 228, while level 1 on black matches
// black alone and not (1, 1, 1).
TEST(ClipColourKey, TheToleranceSetsTheRangeThatIsLeftOut) {
  struct Case {
    const char* name;
    COLORREF key;
    int8_t level;
    ARGB pixel;
    bool keyed;
  } cases[] = {
      {"tolerance 1 keys pure black", RGB(0, 0, 0), 1, 0xFF000000, true},
      {"but not (1, 1, 1)", RGB(0, 0, 0), 1, 0xFF010101, false},
      {"nor (0, 0, 1)", RGB(0, 0, 0), 1, 0xFF000001, false},
      {"tolerance 100 keeps 28", RGB(128, 128, 128), 100, 0xFF1C1C1C, true},
      {"and 228", RGB(128, 128, 128), 100, 0xFFE4E4E4, true},
      {"but not 27 in one channel", RGB(128, 128, 128), 100, 0xFF1B8080, false},
      {"nor 229 in one channel", RGB(128, 128, 128), 100, 0xFF8080E5, false},
      {"the key's red is its low byte", RGB(200, 0, 0), 1, 0xFFC80000, true},
      {"a tolerance of 0 keys nothing", RGB(0, 0, 0), 0, 0xFF000000, false},
      {"a negative tolerance keys nothing", RGB(0, 0, 0), -20, 0xFF000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composer composer(2, 2, kBlue);
    auto clip = Solid(2, 2, c.pixel);
    Overlay o;
    o.Key(c.key, c.level);
    composer.Draw(clip.get(), RECT{0, 0, 2, 2}, &o.settings);
    // A keyed pixel shows the blue frame behind it, and one that is not keyed must arrive with its
    // exact value.
    EXPECT_EQ(Px(*composer.frame, 1, 1), c.keyed ? kBlue : c.pixel);
  }
}

// The image is 3 x 2 and the mask 2 x 3, so the result is 2 x 2 and the image's third column and
// the mask's third row play no part. The key 0xC8C8C8 is 200 per channel, so mask red 200 selects
// the image and (10, 10, 10) the backdrop.
TEST(ClipBlend, BlendByColorKeyPicksBackdropOrImageByTheMask) {
  auto image = Pixels({{kRed, kRed, kRed}, {kRed, kRed, kRed}});
  auto mask = Pixels({{kBlack, kWhite}, {0xFFC80A0A, 0xFF0A0A0A}, {kBlack, kBlack}});
  auto backdrop = Solid(4, 4, kBlue);
  // The function returns a new bitmap that the caller must delete, hence the smart pointers around
  // each result.
  std::unique_ptr<Bitmap> r(BlendByColorKey(image.get(), mask.get(), backdrop.get(), 0xC8C8C8));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetWidth(), 2u);  // the smaller width and height of image and mask
  EXPECT_EQ(r->GetHeight(), 2u);
  EXPECT_EQ(r->GetPixelFormat(), PixelFormat32bppRGB);
  EXPECT_EQ(Px(*r, 0, 0), kBlue);
  EXPECT_EQ(Px(*r, 1, 0), kRed);
  EXPECT_EQ(Px(*r, 0, 1), kRed);
  EXPECT_EQ(Px(*r, 1, 1), kBlue);

  std::unique_ptr<Bitmap> cut(BlendByColorKey(image.get(), mask.get(), nullptr, 0xC8C8C8));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(Px(*cut, 0, 0) >> 24, 0u);  // without a backdrop the masked pixel is transparent
  EXPECT_EQ(Px(*cut, 1, 0), kRed);

  // The 1 x 1 backdrop does have a pixel (0, 0), yet that pixel comes out transparent: a backdrop
  // that is too small is ignored as a whole, not used where it reaches.
  auto small = Solid(1, 1, kBlue);
  std::unique_ptr<Bitmap> tooSmall(BlendByColorKey(image.get(), mask.get(), small.get(), 0xC8C8C8));
  ASSERT_NE(tooSmall, nullptr);  // a backdrop smaller than the result is not read
  EXPECT_EQ(Px(*tooSmall, 0, 0) >> 24, 0u);
  // Image and mask are both required and a null one yields null, whereas the backdrop is optional.
  EXPECT_EQ(BlendByColorKey(nullptr, mask.get(), backdrop.get(), 0xC8C8C8), nullptr);
  EXPECT_EQ(BlendByColorKey(image.get(), nullptr, backdrop.get(), 0xC8C8C8), nullptr);
}

TEST(ClipBlend, MaskByColorKeyBlackensMaskedPixelsUnlessTheKeyIsZero) {
  auto image = Solid(2, 1, kRed);
  auto mask = Pixels({{kBlack, kWhite}});
  std::unique_ptr<Bitmap> r(MaskByColorKey(image.get(), mask.get(), 0xC8C8C8));
  ASSERT_NE(r, nullptr);
  // The raw bytes are read in blue, green, red, unused order. The fourth byte has no defined
  // meaning in this format, so only the first three are checked, and index 6 is the red of the
  // second pixel.
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, 2, 1);
  ASSERT_EQ(r->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &data), Gdiplus::Ok);
  const BYTE* row = static_cast<const BYTE*>(data.Scan0);
  EXPECT_EQ(row[0] | row[1] | row[2], 0);
  EXPECT_EQ(row[6], 0xFF);  // red of the image
  r->UnlockBits(&data);
  // No channel can be below 0, so with a zero key even the black mask pixel keeps the image's red.
  std::unique_ptr<Bitmap> noKey(MaskByColorKey(image.get(), mask.get(), 0));
  EXPECT_EQ(Px(*noKey, 0, 0), kRed);
}

// Level 50 lets half of the frame through: about 128 of the clip's red and 128 of the frame's
// blue. The margin of 2 allows for rounding in the blend.
TEST(ClipTint, TheTintedVariantLightensTowardsTheKeyAndFadesByTheLevel) {
  Composer composer(4, 4, kBlue);
  auto clip = Solid(4, 4, kRed);
  Overlay o;
  o.Key(RGB(255, 255, 255), 50);
  RECT dest{0, 0, 4, 4};
  Graphics g(composer.frame.get());
  CompositeClipFrameTinted(&g, &dest, clip.get(), o.settings.compositing);
  ARGB p = Px(*composer.frame, 2, 2);  // half red over blue
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);

  // The same graphics object and frame are used again. The opaque quadrants cover all of it, so
  // the earlier result does not show, and the half turn brings yellow to the top-left.
  Overlay plain;
  plain.Set(L::quarterTurns, 2);
  auto quadrants = Quadrants();
  CompositeClipFrameTinted(&g, &dest, quadrants.get(), plain.settings.compositing);  // below level 1: drawn as it is
  EXPECT_EQ(Px(*composer.frame, 0, 0), kYellow);
  Gdiplus::Matrix after;
  g.GetTransform(&after);
  EXPECT_TRUE(after.IsIdentity());
}

// Here the turn comes before the flip, the reverse of CompositeClipFrame. Both rows are equal, so
// flipping first would change nothing and the turn would leave red on top. With the turn first,
// the flip moves yellow to the top.
TEST(ClipTint, StylingInPlaceTurnsAndFlipsTheBitmapItself) {
  auto clip = Pixels({{kRed, kGreen, kBlue, kYellow}, {kRed, kGreen, kBlue, kYellow}});
  Overlay o;
  o.Set(L::quarterTurns, 1).Set(L::flipVertical, 1);
  StyleClipFrameInPlace(clip.get(), o.settings.compositing);
  ASSERT_EQ(clip->GetWidth(), 2u);
  ASSERT_EQ(clip->GetHeight(), 4u);
  EXPECT_EQ(Px(*clip, 0, 0), kYellow);  // turned clockwise (red on top), then mirrored top-bottom
  EXPECT_EQ(Px(*clip, 0, 3), kRed);

  auto tinted = Solid(2, 2, kBlack);
  Overlay tint;
  tint.Key(RGB(255, 255, 255), 100);
  StyleClipFrameInPlace(tinted.get(), tint.settings.compositing);
  EXPECT_EQ(Px(*tinted, 0, 0) >> 24, 0u);  // level 100: fully faded over transparent white
}

TEST(ClipOutline, OutlinePolygonsNeedAWidthAndFollowTheirKind) {
  const POINT square[] = {{2, 2}, {17, 2}, {17, 17}, {2, 17}};
  // Counts whatever differs from white, so softened edge pixels count as well. The loop bounds
  // match the 40 x 40 canvases used below.
  auto CountPainted = [](Bitmap& b) {
    int n = 0;
    for (INT y = 0; y < 40; ++y)
      for (INT x = 0; x < 40; ++x) n += Px(b, x, y) != kWhite;
    return n;
  };
  OutlineStyle style;
  style.transparency = 100;
  style.colour = RGB(255, 0, 0);
  style.colour2 = RGB(0, 0, 255);
  RECT rect{0, 0, 20, 20};
  {
    auto canvas = Solid(40, 40, kWhite);
    Graphics g(canvas.get());
    DrawOutlinePolygon(&g, &rect, 0, 0, square, 4, &style);  // width 0: nothing
    EXPECT_EQ(CountPainted(*canvas), 0);
  }
  style.width = 2;
  {
    auto canvas = Solid(40, 40, kWhite);
    Graphics g(canvas.get());
    DrawOutlinePolygon(&g, &rect, 0, 0, square, 4, &style);
    // The square's outline is 4 x 15 = 60 pixels long, so a count above 40 shows that it was drawn
    // without depending on exact edge smoothing. The white centre shows that it is not filled.
    EXPECT_GT(CountPainted(*canvas), 40);
    EXPECT_EQ(Px(*canvas, 10, 10), kWhite);
  }
  {
    style.direction = 8;  // down-right
    auto canvas = Solid(40, 40, kWhite);
    Graphics g(canvas.get());
    // The square moves by 10 + 3 = 13 in both directions and then spans 15 to 30. Its left edge
    // passes through (15, 25), and the old left edge at (2, 10) must stay unpainted.
    DrawOutlinePolygon(&g, &rect, 1, 3, square, 4, &style);  // moved to the centre (10, 10) and 3 further
    EXPECT_EQ(Px(*canvas, 2, 10), kWhite);
    EXPECT_NE(Px(*canvas, 15, 25), kWhite);  // the left edge at x = 2 + 13
    Gdiplus::Matrix after;
    g.GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());
  }
  const uint8_t stored[16] = {5, 3, 40, 0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 7, 0, 0, 0};
  OutlineStyle read = ReadOutlineStyle(stored);
  EXPECT_EQ(read.width, 5);
  EXPECT_EQ(read.blur, 3);
  EXPECT_EQ(read.transparency, 40);
  EXPECT_EQ(read.colour, 0x332211u);
  // Stored colours are read low byte first, which is COLORREF order, so the first stored byte is
  // the red one.
  EXPECT_EQ(read.colour2, 0x665544u);
  EXPECT_EQ(read.direction, 7);
}

// For the half transparent case, alpha 0x80 is 128 of 255: red becomes 128 (0x80) and the blue
// frame keeps 127 (0x7F). The frame itself stays opaque.
TEST(ClipCompositing, APartlyTransparentClipIsBlendedOverTheFrame) {
  struct Case {
    const char* name;
    ARGB clip;
    ARGB expected;  // over blue
  } cases[] = {
      {"opaque", 0xFFFF0000, 0xFFFF0000},
      {"fully transparent", 0x00FF0000, kBlue},
      {"half transparent", 0x80FF0000, 0xFF80007F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composer composer(4, 4, kBlue);
    auto clip = Solid(2, 2, c.clip);
    composer.Draw(clip.get(), RECT{0, 0, 4, 4}, nullptr);
    const ARGB got = Px(*composer.frame, 2, 2);
    // Channels are compared one by one because a rounding difference of 1 is allowed in each,
    // which a comparison of whole ARGB values could not express.
    for (int shift : {0, 8, 16, 24}) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << "shift " << shift;
    }
  }
}

// For {-4, -4, 4, 4} the mask's dark half covers x -4 to 0 and falls outside, so the visible part
// is all clip. For {4, 4, 12, 12} the dark half covers x 4 to 8, so the visible part is all frame.
// The widest case splits at x = 4.
TEST(ClipMask, AMaskedClipPastTheFrameEdgesIsCutWhereItLies) {
  // The destination reaches past every edge of the 8 x 8 frame; the mask's dark left half still
  // lies over the destination's left half, stretched over the whole destination.
  struct Case {
    const char* name;
    RECT dest;
    POINT clipShows, frameShows;
  } cases[] = {
      {"past the left and top edges", {-4, -4, 4, 4}, {2, 2}, {5, 5}},
      {"past the right and bottom edges", {4, 4, 12, 12}, {9, 9}, {5, 5}},
      {"over the whole frame and beyond", {-8, 0, 16, 8}, {6, 4}, {1, 4}},
      {"wholly outside", {20, 20, 28, 28}, {-1, -1}, {3, 3}},
  };
  for (const Case& c : cases) {
    // The background is the frame itself, so filling the cut part from it and leaving it
    // transparent must give the same pixels.
    for (bool withBackground : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withBackground ? ", with background" : ", without background"));
      Composer composer(8, 8, kBlue);
      composer.masks.Add(nullptr);
      composer.masks.Add(HalfMask());
      auto clip = Solid(4, 4, kRed);
      Overlay o;
      o.Mask(1);
      composer.Draw(clip.get(), c.dest, &o.settings, withBackground);
      // Points outside the 8 x 8 frame, such as (9, 9) and (-1, -1), mark cases where no clip
      // pixel can be seen, so they are skipped.
      if (c.clipShows.x >= 0 && c.clipShows.x < 8 && c.clipShows.y < 8) {
        EXPECT_EQ(Px(*composer.frame, c.clipShows.x, c.clipShows.y), kRed);
      }
      if (c.frameShows.x >= 0) {
        EXPECT_EQ(Px(*composer.frame, c.frameShows.x, c.frameShows.y), kBlue);
      }
    }
  }
}

namespace {

// Blue, green, red and alpha of a pixel, in memory order.
struct Bgra {
  int b, g, r, a;
};
Bgra Channels(Bitmap& bitmap, INT x, INT y) {
  const ARGB v = Px(bitmap, x, y);
  return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
          static_cast<int>(v >> 24)};
}

// The function receives the address of a local pointer, while the tests keep reading through their
// own. The adjustment therefore has to happen in the same bitmap for them to see it.
void Adjust(Bitmap* frame, ColorAdjustment adjustment) {
  RECT none{};
  AdjustFrameColors(nullptr, &none, &frame, &adjustment);
}

}  // namespace

// Contrast scales the distance from 128 by 1 + contrast / 100, then brightness is added and the
// result clamped. At contrast 50, 155 becomes 128 + 27 x 1.5 = 168.5, rounded to 169, and 200
// becomes 236. Contrast -100 with brightness 50 gives 178, which shows that brightness comes
// second.
TEST(ColourAdjustment, BrightnessAndContrastMapEveryChannelAtTheirExtremes) {
  // One row of greys 0, 100, 128, 155, 200 and 255; each channel is mapped alike.
  const int greys[] = {0, 100, 128, 155, 200, 255};
  struct Case {
    const char* name;
    int brightness, contrast;
    int expected[6];
  } cases[] = {
      {"brightness 100", 100, 0, {100, 200, 228, 255, 255, 255}},
      {"brightness -100", -100, 0, {0, 0, 28, 55, 100, 155}},
      {"brightness beyond 100 counts as 100", 400, 0, {100, 200, 228, 255, 255, 255}},
      {"contrast -100 flattens to 128", 0, -100, {128, 128, 128, 128, 128, 128}},
      {"contrast -100 with brightness 50", 50, -100, {178, 178, 178, 178, 178, 178}},
      {"contrast -100 with brightness -100", -100, -100, {28, 28, 28, 28, 28, 28}},
      {"contrast 100 doubles the distance from 128", 0, 100, {0, 72, 128, 182, 255, 255}},
      {"contrast 50", 0, 50, {0, 86, 128, 169, 236, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = std::make_unique<Bitmap>(6, 1, PixelFormat32bppARGB);
    for (INT x = 0; x < 6; ++x) frame->SetPixel(x, 0, Color(255, greys[x], greys[x], greys[x]));
    Adjust(frame.get(), {c.brightness, c.contrast, 0, 0});
    for (INT x = 0; x < 6; ++x) {
      const Bgra p = Channels(*frame, x, 0);
      EXPECT_EQ(p.r, c.expected[x]) << "grey " << greys[x];
      EXPECT_EQ(p.g, c.expected[x]) << "grey " << greys[x];
      EXPECT_EQ(p.b, c.expected[x]) << "grey " << greys[x];
      EXPECT_EQ(p.a, 255);
    }
  }
}

// The dull red (160, 80, 80) has lightness 120 and saturation 1/3. Doubled to 2/3, the channels
// lie 80 either side of 120, giving 200 and 40. Hue 100 and -100 both mean half a turn, so red
// becomes cyan either way. Greys have no saturation to change, so their values are exact.
TEST(ColourAdjustment, HueAndSaturationKeepLightness) {
  struct Case {
    const char* name;
    int hue, saturation;
    ARGB in;
    int minR, maxR, minG, maxG, minB, maxB;
  } cases[] = {
      {"saturation -100 turns red grey", 0, -100, 0xFFFF0000, 126, 129, 126, 129, 126, 129},
      {"saturation -100 turns blue grey", 0, -100, 0xFF0000FF, 126, 129, 126, 129, 126, 129},
      {"saturation 100 leaves grey grey", 0, 100, 0xFF808080, 128, 128, 128, 128, 128, 128},
      {"saturation 100 doubles the saturation of a dull red", 0, 100, 0xFFA05050, 198, 202, 38, 42, 38, 42},
      {"hue 100 turns red half way round", 100, 0, 0xFFFF0000, 0, 6, 245, 255, 245, 255},
      {"hue -100 turns red half way round too", -100, 0, 0xFFFF0000, 0, 6, 245, 255, 245, 255},
      {"hue 100 leaves grey grey", 100, 0, 0xFF404040, 64, 64, 64, 64, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = Solid(2, 2, c.in);
    Adjust(frame.get(), {0, 0, c.hue, c.saturation});
    const Bgra p = Channels(*frame, 1, 1);
    EXPECT_GE(p.r, c.minR);
    EXPECT_LE(p.r, c.maxR);
    EXPECT_GE(p.g, c.minG);
    EXPECT_LE(p.g, c.maxG);
    EXPECT_GE(p.b, c.minB);
    EXPECT_LE(p.b, c.maxB);
    EXPECT_EQ(p.a, 255);
  }
}

// With all settings at zero even the white hidden under zero alpha survives. Otherwise the colours
// are adjusted first and then blended over black: the transparent white ends as pure black, not
// (1, 1, 1), while opaque red gains 1 in green and blue.
TEST(ColourAdjustment, NoChangeLeavesTheFrameBitForBitAndAnyChangeMakesItOpaqueOverBlack) {
  // Pixels: opaque red, half transparent green, fully transparent white.
  auto make = [] { return Pixels({{0xFFFF0000, 0x8000FF00, 0x00FFFFFF}}); };
  auto frame = make();
  Adjust(frame.get(), {0, 0, 0, 0});
  auto original = make();
  for (INT x = 0; x < 3; ++x) EXPECT_EQ(Px(*frame, x, 0), Px(*original, x, 0)) << x;

  Adjust(frame.get(), {1, 0, 0, 0});
  EXPECT_EQ(Px(*frame, 0, 0), 0xFFFF0101u);
  const Bgra half = Channels(*frame, 1, 0);
  EXPECT_EQ(half.a, 255);
  EXPECT_NEAR(half.g, 128, 2);  // 255 blended half over black
  EXPECT_EQ(Px(*frame, 2, 0), kBlack);
}

// A row of three 24-bit pixels is 9 bytes padded to 12, so the sample in the second row also
// checks that the row stride is respected. 100 plus brightness 100 gives 200, or 0xC8.
TEST(ColourAdjustment, FramesWithoutAlphaAndMissingArgumentsAreHandled) {
  auto frame = Solid(3, 2, 0xFF646464, Gdiplus::PixelFormat24bppRGB);
  Adjust(frame.get(), {100, 0, 0, 0});
  EXPECT_EQ(Px(*frame, 2, 1), 0xFFC8C8C8u);

  ColorAdjustment brighter{10, 0, 0, 0};
  Bitmap* none = nullptr;
  // The missing pieces are, in turn, the bitmap behind the pointer, the pointer itself and the
  // adjustment. The frame must keep the 200 it had from the first adjustment.
  AdjustFrameColors(nullptr, nullptr, &none, &brighter);
  AdjustFrameColors(nullptr, nullptr, nullptr, &brighter);
  Bitmap* some = frame.get();
  AdjustFrameColors(nullptr, nullptr, &some, nullptr);
  EXPECT_EQ(Px(*frame, 2, 1), 0xFFC8C8C8u);
}
