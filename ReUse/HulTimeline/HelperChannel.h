// The channel between the production driver and its outside helper program, which can make the
// output in the driver's place. The driver makes three named objects and removes them when it
// closes the channel:
//   - a lock: a named semaphore of one count that either side takes around each access to the
//     command block;
//   - the command block: kBlockBytes of shared memory (CommandBlock) that holds one command at a
//     time. The driver writes a command into the free slot (kFree) and waits; the helper does what
//     it says and writes kReply over it; the driver frees the slot again;
//   - the data block: shared memory named by a new GUID text, announced by kAnnounce, into which
//     the driver writes what a command carries (the settings, a frame).
// A helper opens the objects once the driver has made them and leaves when they are gone, or after
// it has answered kCancel or kFinish. A helper the driver started that lets a wait run out is
// ended by the driver.
//
// The frames carry the output's sound as the play mixes it: 16-bit samples, channels interleaved,
// at the settings' sample rate and channel count. Each frame's sound follows that of the frame
// before and reaches at most to the end of its frame's time; what the mix had not reached then,
// and any sound after the last picture, follows in frames without a picture (frame flag 0, no
// image) before kFinish. Put one after another, the frames' sound is the project's whole sound.
#pragma once

#include <cstdint>

namespace helperchannel {

enum Command : int32_t {
  kFree = 0,
  kAnnounce = 512,  // the data block: its size and name in the command block
  kSettings = 513,  // the output settings (kSettingsBytes) at the start of the data block
  kFrame = 514,     // a frame: kFrameHeaderInts int32 values, then the image bytes, then the audio bytes
  kReply = 515,     // the helper has done what the command said
  kCancel = 516,    // the output is given up
  kFinish = 517,    // the output is complete
};

constexpr int kBlockBytes = 256;
// The output settings as the helper reads them: the record with pointers of 4 bytes (written as 0).
constexpr int kSettingsBytes = 1988;
// A frame's header: frame flag (1 with a picture, 0 for sound alone), image bytes, 0, stride,
// width, height, -1, audio bytes, 0. The image bytes follow the header, the audio bytes the image.
constexpr int kFrameHeaderInts = 9;
// Room in the data block besides two pictures of 4 bytes a pixel.
constexpr int64_t kDataReserve = 5242880;

struct CommandBlock {
  int32_t command;     // Command
  int32_t dataBytes;   // bytes at the start of the data block that the command carries
  int64_t blockBytes;  // kAnnounce: the size of the data block
  char blockName[50];  // kAnnounce: its name
  char reserved[kBlockBytes - 66];
};
static_assert(sizeof(CommandBlock) == kBlockBytes);

// The size of the data block for frames of width x height pixels.
constexpr int64_t DataBlockBytes(int width, int height) {
  if (width <= 0 || height <= 0) return kDataReserve;
  return int64_t{width} * height * 8 + kDataReserve;
}

}  // namespace helperchannel
