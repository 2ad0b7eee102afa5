// The AVI writer: frames and sound written, then reopened with libavformat and decoded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "AviTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// The subtraction is done in int, so the result is the true distance in either direction: 3
// against 5 gives 2.
int Diff(uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); }

// True when the RGB24 picture shows the test pattern of the seed within the tolerance.
bool ShowsPattern(const std::vector<uint8_t>& rgb, int width, int height, int seed, int tolerance) {
  // The size check comes first because the loop indexes the buffer without further checks. A
  // stream whose first frame was never decoded leaves a buffer of the wrong size and fails here. A
  // 64x48 picture needs 9216 bytes.
  if (rgb.size() != size_t(width) * height * 3) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t b, g, r;
      PatternColour(x, y, seed, &b, &g, &r);
      // Rows are tightly packed and run from the top, three bytes a pixel with red first, while
      // PatternColour hands out blue first. That is why p[0] is compared with r and p[2] with b.
      const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      if (Diff(p[0], r) > tolerance || Diff(p[1], g) > tolerance || Diff(p[2], b) > tolerance) return false;
    }
  return true;
}

TEST(AviWriterTest, FramesWithoutCompressionAreStoredUncompressed) {
  TempFolder dir;
  std::string path = dir / "plain.avi";
  // The second argument is the time of one frame in milliseconds: 40 gives the 25 frames per
  // second checked below, and the 100 of the next test gives 10. No compression is set up here, so
  // the frames go in as they are.
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  ASSERT_NE(writer, nullptr);
  for (int i = 0; i < 5; ++i) {
    HBITMAP dib = MakeDib(64, 48, 24, 1);
    EXPECT_EQ(AddAviWriterFrame(writer, dib), AVIERR_OK);
    // The bitmap is deleted as soon as it has been added, so the picture found in the file later
    // must have been taken during the call, not at the close.
    DeleteObject(dib);
  }
  EXPECT_EQ(writer->frameCount, 5);
  EXPECT_EQ(CloseAviWriter(writer), AVIERR_OK);

  // Probing has to wait for the close, since the finished file is only at the path from then on.
  auto streams = ProbeWithLibav(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].codec, "rawvideo");
  EXPECT_EQ(streams[0].width, 64);
  EXPECT_EQ(streams[0].height, 48);
  EXPECT_EQ(streams[0].packets, 5);
  EXPECT_EQ(streams[0].decodedFrames, 5);
  EXPECT_NEAR(streams[0].frameRate, 25.0, 0.01);
  // Tolerance 0: without a compressor every pixel must come back exactly.
  EXPECT_TRUE(ShowsPattern(streams[0].firstFrameRgb, 64, 48, 1, 0));
}

TEST(AviWriterTest, MsvcCompressionFromTheDefaultsKeysEveryFifteenFrames) {
  TempFolder dir;
  std::string path = dir / "msvc.avi";
  AviWriter* writer = OpenAviWriter(path.c_str(), 100, nullptr);
  ASSERT_NE(writer, nullptr);
  AVICOMPRESSOPTIONS options{};
  GetDefaultAviCompressOptions("msvc", &options);
  EXPECT_EQ(options.fccHandler, mmioFOURCC('m', 's', 'v', 'c'));
  EXPECT_EQ(options.dwKeyFrameEvery, 15u);
  EXPECT_EQ(options.dwQuality, 5000u);
  EXPECT_EQ(options.dwFlags, DWORD(AVICOMPRESSF_KEYFRAMES));
  HBITMAP sample = MakeDib(32, 24, 32, 2);
  // The compression is set up before the first frame, with a bitmap of the same size and depth as
  // the frames. Here one bitmap serves for both.
  EXPECT_EQ(SetAviWriterCompression(writer, sample, &options, false, nullptr), AVIERR_OK);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(AddAviWriterFrame(writer, sample), AVIERR_OK);
  DeleteObject(sample);
  EXPECT_EQ(CloseAviWriter(writer), AVIERR_OK);

  auto streams = ProbeWithLibav(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].codec, "msvideo1");
  EXPECT_EQ(streams[0].width, 32);
  EXPECT_EQ(streams[0].height, 24);
  EXPECT_EQ(streams[0].decodedFrames, 20);
  EXPECT_EQ(streams[0].keyPackets, 2);  // frames 0 and 15
  EXPECT_NEAR(streams[0].frameRate, 10.0, 0.01);
  // Five bits give 32 levels a colour, 8 apart, which is where the tolerance of 8 comes from.
  EXPECT_TRUE(ShowsPattern(streams[0].firstFrameRgb, 32, 24, 2, 8));  // 5 bits a colour

  // Our own frame decoder reads the same pictures back.
  AviFrameReader reader{};
  ASSERT_EQ(OpenAviFrameReader(path.c_str(), &reader), 1);
  EXPECT_EQ(reader.frameCount, 20);
  ASSERT_NE(reader.frameDecoder, nullptr);
  // Frame 17 is not a key frame, so the decoder has to build it on the key frame at 15. The result
  // is a packed DIB: a BITMAPINFOHEADER with the pixels right behind it.
  auto* packed = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(reader.frameDecoder, 17));
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->biBitCount, 24);
  // A 24-bit DIB has no colour table, so the pixels start directly after the header. The memory
  // belongs to the decoder, so it is read before the reader is closed.
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(packed + 1);
  uint8_t b, g, r;
  PatternColour(5, 0, 2, &b, &g, &r);
  // A row is 32 * 3 = 96 bytes, already a multiple of 4, so there is no padding. Pixel (5, 0) of
  // the pattern is therefore at byte 23 * 96 + 15 = 2223.
  const uint8_t* top = bits + size_t(23) * 96 + 5 * 3;  // bottom-up rows: row 23 is the top
  // DIB pixels are stored blue first, unlike the RGB24 pictures that ShowsPattern compares.
  EXPECT_LE(Diff(top[0], b), 8);
  EXPECT_LE(Diff(top[1], g), 8);
  EXPECT_LE(Diff(top[2], r), 8);
  CloseAviFrameReader(&reader);
}

TEST(AviWriterTest, SecondCompressionSetUpIsRefusedAndTheWriterGoesOn) {
  TempFolder dir;
  std::string path = dir / "twice.avi";
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  HBITMAP dib = MakeDib(16, 16, 24, 3);
  AVICOMPRESSOPTIONS options{};
  GetDefaultAviCompressOptions("", &options);
  EXPECT_EQ(SetAviWriterCompression(writer, dib, &options, false, nullptr), AVIERR_OK);
  // The refusal only reports an error. It does not set the failed flag, so the compression from
  // the first call stays in force and the next frame is accepted.
  EXPECT_EQ(SetAviWriterCompression(writer, dib, &options, false, nullptr), AVIERR_COMPRESSOR);
  EXPECT_FALSE(writer->failed);
  EXPECT_EQ(AddAviWriterFrame(writer, dib), AVIERR_OK);
  DeleteObject(dib);
  CloseAviWriter(writer);
  auto streams = ProbeWithLibav(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].decodedFrames, 1);
}

TEST(AviWriterTest, CommonChecksComeInOrder) {
  TempFolder dir;
  std::string path = dir / "checks.avi";
  HBITMAP dib = MakeDib(16, 16, 24, 0);
  // CreateBitmap makes a device-dependent bitmap without DIB bits. The writer refuses such a
  // bitmap as a bad parameter, just as it refuses a null one.
  HBITMAP ddb = CreateBitmap(16, 16, 1, 32, nullptr);
  EXPECT_EQ(AddAviWriterFrame(nullptr, dib), AVIERR_BADHANDLE);
  EXPECT_EQ(CloseAviWriter(nullptr), AVIERR_BADHANDLE);
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(AddAviWriterFrame(writer, ddb), AVIERR_BADPARAM);
  EXPECT_EQ(AddAviWriterFrame(writer, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(SetAviWriterCompression(writer, ddb, nullptr, false, nullptr), AVIERR_BADPARAM);
  // Bad parameters leave the writer usable. The frame added next proves it.
  EXPECT_FALSE(writer->failed);
  EXPECT_EQ(AddAviWriterFrame(writer, dib), AVIERR_OK);

  // Microsoft Video 1 needs sizes in multiples of 4: the set-up fails and so does every later call.
  AviWriter* odd = OpenAviWriter((dir / "odd.avi").c_str(), 40, nullptr);
  HBITMAP oddDib = MakeDib(18, 16, 24, 0);
  AVICOMPRESSOPTIONS options{};
  GetDefaultAviCompressOptions("msvc", &options);
  EXPECT_EQ(SetAviWriterCompression(odd, oddDib, &options, false, nullptr), AVIERR_BADFORMAT);
  // Unlike a bad parameter, a failed set-up sticks: from here on, calls with valid arguments
  // return AVIERR_ERROR, for frames, compression and sound alike.
  EXPECT_TRUE(odd->failed);
  EXPECT_EQ(AddAviWriterFrame(odd, oddDib), AVIERR_ERROR);
  EXPECT_EQ(SetAviWriterCompression(odd, oddDib, &options, false, nullptr), AVIERR_ERROR);
  std::string wav = MakeWav(8000, 1, 10);
  EXPECT_EQ(AddAviWriterAudio(odd, wav.data(), kAviAudioInMemory), AVIERR_ERROR);
  EXPECT_EQ(AddAviWriterFrame(odd, ddb), AVIERR_BADPARAM);  // the parameter check comes first
  // A failed writer must still be closed, and the close itself reports success.
  EXPECT_EQ(CloseAviWriter(odd), AVIERR_OK);
  EXPECT_EQ(CloseAviWriter(writer), AVIERR_OK);
  for (HBITMAP b : {dib, ddb, oddDib}) DeleteObject(b);
}

TEST(AviWriterTest, SoundBlocksMakeOneAudioStreamBesideTheVideo) {
  TempFolder dir;
  std::string path = dir / "sound.avi";
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  // 4000 frames at 8000 Hz last half a second. The same sound is added once from memory and once
  // from a file, which makes one second, as long as the 25 video frames of 40 ms.
  std::string wav = MakeWav(8000, 2, 4000);
  std::string wavFile = dir.Write("half.wav", wav);
  HBITMAP dib = MakeDib(16, 16, 24, 0);
  for (int i = 0; i < 25; ++i) AddAviWriterFrame(writer, dib);
  EXPECT_EQ(AddAviWriterAudio(writer, wav.data(), kAviAudioInMemory), AVIERR_OK);
  EXPECT_EQ(AddAviWriterAudio(writer, wavFile.c_str(), kAviAudioFromFile), AVIERR_OK);
  // The position counts sample frames, not bytes or single samples: 4000 + 4000 = 8000 for stereo.
  EXPECT_EQ(writer->audioPosition, 8000);
  EXPECT_EQ(writer->audioFormat.nChannels, 2);
  std::string mono = MakeWav(8000, 1, 100);
  // The first block fixes the format of the audio stream, so a mono block can't follow stereo
  // ones. The block is refused without failing the writer.
  EXPECT_EQ(AddAviWriterAudio(writer, mono.data(), kAviAudioInMemory), AVIERR_BADFORMAT);
  EXPECT_EQ(AddAviWriterAudio(writer, wav.data(), 1), AVIERR_BADFLAGS);
  EXPECT_EQ(AddAviWriterAudio(writer, nullptr, kAviAudioInMemory), AVIERR_BADPARAM);
  EXPECT_FALSE(writer->failed);
  // A sound file that can't be opened does fail the writer, unlike the three refusals above.
  EXPECT_EQ(AddAviWriterAudio(writer, (dir / "missing.wav").c_str(), kAviAudioFromFile), AVIERR_FILEOPEN);
  EXPECT_TRUE(writer->failed);
  DeleteObject(dib);
  CloseAviWriter(writer);

  // The close still writes what was accepted before the failure: all 25 pictures and both sound
  // blocks.
  auto streams = ProbeWithLibav(path);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].decodedFrames, 25);
  EXPECT_EQ(streams[1].codec, "pcm_s16le");
  EXPECT_EQ(streams[1].sampleRate, 8000);
  EXPECT_EQ(streams[1].channels, 2);
  // For sound, decodedFrames counts sample frames, so it equals the audioPosition seen above.
  EXPECT_EQ(streams[1].decodedFrames, 8000);
}

TEST(AviWriterTest, AnOldFileStaysWholeUntilTheNewOneIsClosed) {
  TempFolder dir;
  std::string path = dir.Write("old.avi", "previous contents");
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  HBITMAP dib = MakeDib(16, 16, 24, 0);
  AddAviWriterFrame(writer, dib);
  // Until the close, the writer works in a file beside the target, so the old contents can still
  // be read after a frame has been added.
  EXPECT_EQ(TempFolder::Read(path), "previous contents");
  CloseAviWriter(writer);
  DeleteObject(dib);
  EXPECT_EQ(ProbeWithLibav(path).size(), 1u);
}

// The file is assembled when the writer closes; when that fails (here: the disk is full), the
// close says so and no file is left at the path.
TEST(AviWriterTest, AFileThatCannotBeAssembledIsReportedAtClose) {
  TempFolder dir;
  std::string path = dir / "full.avi";
  // The writer builds its file under the path plus ".writing~". A link to /dev/full placed there
  // beforehand makes each write that reaches it fail with "no space left". The test depends on
  // that exact name.
  ASSERT_EQ(symlink("/dev/full", (path + ".writing~").c_str()), 0);
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  ASSERT_NE(writer, nullptr);
  // A 4x4 picture is only 48 bytes, small enough to stay in the write buffer, so the error first
  // shows at the close.
  HBITMAP dib = MakeDib(4, 4, 24, 0);
  EXPECT_EQ(AddAviWriterFrame(writer, dib), AVIERR_OK);  // held in the write buffer so far
  DeleteObject(dib);
  EXPECT_EQ(CloseAviWriter(writer), AVIERR_FILEWRITE);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A result code with the exact text expected for it.
struct TextCase {
  HRESULT code;
  const char* text;
};

TEST(AviWriterTest, ResultTexts) {
  const TextCase cases[] = {
      {AVIERR_OK, "Success"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: file type not recognised"},
      {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED: compression is not supported for this type of data"},
      {AVIERR_MEMORY, "AVIERR_MEMORY: insufficient memory"},
      {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
      {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
      {AVIERR_USERABORT, "AVIERR_USERABORT"},
      {AVIERR_ERROR, "AVIERR_ERROR"},
      {E_FAIL, "unknown avi result code"},
  };
  for (const TextCase& c : cases) {
    char buffer[128];
    // The return value is the length of the text without its terminating null.
    EXPECT_EQ(GetAviErrorText(c.code, buffer, sizeof(buffer)), std::strlen(c.text));
    EXPECT_STREQ(buffer, c.text);
  }
  char small[7];
  // The full length is returned even when the text is cut: 34 characters here, while the 7 bytes
  // hold "AVIERR" and the terminating null. A caller can compare the two to see that the text did
  // not fit.
  EXPECT_EQ(GetAviErrorText(AVIERR_MEMORY, small, sizeof(small)), 34u);
  EXPECT_STREQ(small, "AVIERR");
  // A null buffer of size 0 only asks for the length.
  EXPECT_EQ(GetAviErrorText(AVIERR_MEMORY, nullptr, 0), 34u);

  EXPECT_EQ(CAVI::ErrorLine(AVIERR_OK), "");
  EXPECT_EQ(CAVI::ErrorLine(AVIERR_FILEOPEN), "CAVI::Error: AVIERR_FILEOPEN\n");
  // ErrorLine knows fewer codes than GetAviErrorText: this one has a text of its own above but is
  // "Unknown" here. Success gives an empty line, so nothing is printed for it.
  EXPECT_EQ(CAVI::ErrorLine(REGDB_E_CLASSNOTREG), "CAVI::Error: Unknown\n");
  EXPECT_EQ(CAVI::ErrorLine(E_FAIL), "CAVI::Error: Unknown\n");
}

}  // namespace
