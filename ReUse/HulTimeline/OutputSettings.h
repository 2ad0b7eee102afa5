// The user's output choice, carried from the output wizard to the production run and read by the
// preview player and the production driver: one plain record of fixed-size fields, filled with
// zero bytes by the wizard before first use and written by its Next step. A record made by other
// callers starts with every text empty and the engine's usual defaults (25 fps, 44100 Hz, two
// channels, 128 kbit/s sound). It lives in memory only (it is never stored), so its two heap texts
// and its picture are plain pointers; every other field keeps the offset it has always had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Gdiplus {
class Image;
}

// What the wizard produces; the page used at its first step.
enum OutputKind : int8_t {
  kOutputFile = 0,    // format page
  kOutputDevice = 1,  // device page
  kOutputUpload = 2,  // upload page
  kOutputDisc = 3,    // disc page
};

struct OutputSettings {
  int8_t kind = 0;  // OutputKind
  char reserved1[30] = {};
  char videoEncoder[260] = {};  // text of the chosen video encoder item
  float frameRate = 25.0f;      // frames per second
  int32_t width = 0;            // pixels
  int32_t height = 0;
  int32_t videoBitrate = 0;     // kbit/s
  char audioEncoder[260] = {};  // text of the chosen audio encoder item
  int32_t sampleRate = 44100;   // samples per second
  int8_t channels = 2;
  int32_t audioBitrate = 128;   // kbit/s
  char outputPath[260] = {};    // full path of the file to produce
  char outputFolder[260] = {};  // destination folder
  char account[100] = {};       // upload account, password, category and title
  char password[30] = {};
  char category[50] = {};
  char title[50] = {};
  char* description = nullptr;  // upload description and tags: heap texts owned by the wizard
  char* tags = nullptr;
  int32_t makePersonal = 0;   // 1 = "Make this movie personal"
  int32_t shareTwitter = 0;   // 1 = "Share to Twitter"
  int32_t shareFacebook = 0;  // 1 = "Share to Facebook"
  char discLabel[100] = {};   // disc volume label
  int8_t aspectRatio = 0;     // 0 = "16:9", 1 = "4:3"
  int8_t tvStandard = 0;      // 0 = "NTSC", 1 = "PAL"
  int8_t videoQuality = 0;    // 0 high, 1 medium, 2 low
  int8_t discType = 0;        // 0 = "D5", 1 = "D9"
  char burnDrive[50] = {};    // recorder drive as the drive list shows it
  uint8_t reserved2[208] = {};
  int32_t burnToDisc = 0;                  // 1 = "Burn to DVD"
  int32_t createImage = 0;                 // 1 = "Create image file"
  Gdiplus::Image* profileImage = nullptr;  // stays null
  char profileImagePath[260] = {};         // stays empty
};

namespace output_layout {
constexpr size_t AlignUp(size_t at, size_t to) { return (at + to - 1) / to * to; }
constexpr size_t kPointer = sizeof(void*);
constexpr size_t kDescription = AlignUp(1330, alignof(char*));  // 1332 with 4-byte pointers
constexpr size_t kMakePersonal = kDescription + 2 * kPointer;
// makePersonal to the end of reserved2 is 374 bytes; burnToDisc and createImage follow.
constexpr size_t kProfileImage = AlignUp(AlignUp(kMakePersonal + 374, 4) + 8, alignof(void*));
constexpr size_t kSize = AlignUp(kProfileImage + kPointer + 260, alignof(void*));
}  // namespace output_layout

static_assert(std::is_standard_layout_v<OutputSettings> && std::is_trivially_copyable_v<OutputSettings>);
static_assert(offsetof(OutputSettings, kind) == 0);
static_assert(offsetof(OutputSettings, reserved1) == 1);
static_assert(offsetof(OutputSettings, videoEncoder) == 31);
static_assert(offsetof(OutputSettings, frameRate) == 292);
static_assert(offsetof(OutputSettings, width) == 296);
static_assert(offsetof(OutputSettings, height) == 300);
static_assert(offsetof(OutputSettings, videoBitrate) == 304);
static_assert(offsetof(OutputSettings, audioEncoder) == 308);
static_assert(offsetof(OutputSettings, sampleRate) == 568);
static_assert(offsetof(OutputSettings, channels) == 572);
static_assert(offsetof(OutputSettings, audioBitrate) == 576);
static_assert(offsetof(OutputSettings, outputPath) == 580);
static_assert(offsetof(OutputSettings, outputFolder) == 840);
static_assert(offsetof(OutputSettings, account) == 1100);
static_assert(offsetof(OutputSettings, password) == 1200);
static_assert(offsetof(OutputSettings, category) == 1230);
static_assert(offsetof(OutputSettings, title) == 1280);
static_assert(offsetof(OutputSettings, description) == output_layout::kDescription);
static_assert(offsetof(OutputSettings, tags) == output_layout::kDescription + output_layout::kPointer);
static_assert(offsetof(OutputSettings, makePersonal) == output_layout::kMakePersonal);
static_assert(offsetof(OutputSettings, shareTwitter) == output_layout::kMakePersonal + 4);
static_assert(offsetof(OutputSettings, shareFacebook) == output_layout::kMakePersonal + 8);
static_assert(offsetof(OutputSettings, discLabel) == output_layout::kMakePersonal + 12);
static_assert(offsetof(OutputSettings, aspectRatio) == output_layout::kMakePersonal + 112);
static_assert(offsetof(OutputSettings, tvStandard) == output_layout::kMakePersonal + 113);
static_assert(offsetof(OutputSettings, videoQuality) == output_layout::kMakePersonal + 114);
static_assert(offsetof(OutputSettings, discType) == output_layout::kMakePersonal + 115);
static_assert(offsetof(OutputSettings, burnDrive) == output_layout::kMakePersonal + 116);
static_assert(offsetof(OutputSettings, reserved2) == output_layout::kMakePersonal + 166);
static_assert(offsetof(OutputSettings, burnToDisc) == output_layout::kMakePersonal + 376);
static_assert(offsetof(OutputSettings, createImage) == output_layout::kMakePersonal + 380);
static_assert(offsetof(OutputSettings, profileImage) == output_layout::kProfileImage);
static_assert(offsetof(OutputSettings, profileImagePath) == output_layout::kProfileImage + output_layout::kPointer);
static_assert(sizeof(OutputSettings) == output_layout::kSize);
static_assert(sizeof(void*) != 4 || sizeof(OutputSettings) == 1988, "the record's size with 4-byte pointers");
