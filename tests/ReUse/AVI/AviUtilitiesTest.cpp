// The AVI utilities: .bmp folders to AVI and back, appending, merging, durations, half-size
// copies, compressor look-up, the frame reader class, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "AviTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// An uncompressed AVI of `frames` 16 x 16 frames at 1000 / period fps, with `soundFrames` of
// mono 8 kHz sound when above 0.
std::string WriteAvi(const TempFolder& dir, const std::string& name, int frames, int period, int soundFrames) {
  // Each frame is drawn with its own index as the seed, so a test can rebuild frame i with
  // MakeDib(16, 16, 24, i) and compare the pixels.
  std::string path = dir / name;
  AviWriter* writer = OpenAviWriter(path.c_str(), period, nullptr);
  for (int i = 0; i < frames; ++i) {
    HBITMAP dib = MakeDib(16, 16, 24, i);
    AddAviWriterFrame(writer, dib);
    DeleteObject(dib);
  }
  if (soundFrames > 0) {
    std::string wav = MakeWav(8000, 1, soundFrames);
    AddAviWriterAudio(writer, wav.data(), kAviAudioInMemory);
  }
  CloseAviWriter(writer);
  return path;
}

// A 4 x 4 24-bit .bmp file whose pixels all hold `value`.
std::string BmpBytes(uint8_t value) {
  // Four pixels of 3 bytes make rows of 12 bytes, which need no padding, hence 48 bytes of
  // picture. The two headers then overwrite the first 54 bytes of the filled string.
  std::string bytes(54 + 48, char(value));
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = DWORD(bytes.size());
  fh.bfOffBits = 54;
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 4;
  h.biHeight = 4;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biSizeImage = 48;
  std::memcpy(&bytes[0], &fh, 14);
  std::memcpy(&bytes[14], &h, 40);
  return bytes;
}

TEST(AviUtilitiesTest, BmpFolderToAviTakesAtMost157NumberedFilesFromOne) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "many");
  for (int i = 1; i <= 200; ++i) dir.Write("many/" + std::to_string(i) + ".bmp", BmpBytes(uint8_t(i)));
  std::string avi = dir / "many.avi";
  EXPECT_EQ(BmpFolderToAvi(avi.c_str(), (dir / "many/").c_str(), 10), 1);
  auto streams = ProbeWithLibav(avi);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].packets, 157);
  EXPECT_EQ(streams[0].width, 4);
  EXPECT_NEAR(streams[0].frameRate, 10.0, 0.01);

  std::filesystem::create_directory(dir / "late");
  for (int i = 2; i <= 5; ++i) dir.Write("late/" + std::to_string(i) + ".bmp", BmpBytes(7));
  std::string none = dir / "late.avi";
  // Counting starts at 1.bmp, so a folder that begins with 2.bmp yields no AVI. The result is 1
  // all the same, and only the existence of the file tells the two outcomes apart.
  EXPECT_EQ(BmpFolderToAvi(none.c_str(), (dir / "late/").c_str(), 10), 1);
  EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(AviUtilitiesTest, FramesExportAsBmpFilesOfTheirFormatAndBytes) {
  TempFolder dir;
  std::string avi = WriteAvi(dir, "three.avi", 3, 40, 0);
  std::filesystem::create_directory(dir / "out");
  // The result here is -1 although the three files are written, so callers cannot take it for a
  // failure.
  EXPECT_EQ(ExportAviFramesToBmp(avi.c_str(), (dir / "out").c_str()), -1);
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "out/Frame-%05d.bmp", i);
    std::string bmp = TempFolder::Read(dir / name);
    ASSERT_EQ(bmp.size(), 54u + 16 * 16 * 3) << name;
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    void* pixels = nullptr;
    HBITMAP dib = MakeDib(16, 16, 24, i, &pixels);
    // Both sides hold the rows bottom-up, and rows of 48 bytes have no padding, so the pixels
    // behind the 54 header bytes compare as one block.
    EXPECT_EQ(std::memcmp(bmp.data() + 54, pixels, 16 * 16 * 3), 0) << name;
    DeleteObject(dib);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out/Frame-00003.bmp"));

  AviFrameReader reader{};
  ASSERT_EQ(OpenAviFrameReader(avi.c_str(), &reader), 1);
  EXPECT_EQ(reader.frameCount, 3);
  EXPECT_EQ(reader.currentFrame, 0);
  EXPECT_EQ(SaveAviFrameAsBmp(&reader, (dir / "one.bmp").c_str()), 1);
  EXPECT_EQ(TempFolder::Read(dir / "one.bmp"), TempFolder::Read(dir / "out/Frame-00000.bmp"));
  // The call takes the frame index from currentFrame, which the caller sets. Frames count from 0,
  // so with a frameCount of 3 the index 3 is the first one past the end.
  reader.currentFrame = 3;
  EXPECT_EQ(SaveAviFrameAsBmp(&reader, (dir / "past.bmp").c_str()), 0);
  EXPECT_EQ(CloseAviFrameReader(&reader), 1);
}

TEST(AviUtilitiesTest, AppendingJoinsVideoAndSoundOfEverySource) {
  TempFolder dir;
  std::string a = WriteAvi(dir, "a.avi", 3, 40, 1000);
  std::string b = WriteAvi(dir, "b.avi", 4, 40, 500);
  std::string joined = dir / "joined.avi";
  CStringArray sources;
  sources.Add(a.c_str());
  sources.Add(b.c_str());
  EXPECT_EQ(AppendAviFiles(joined.c_str(), &sources), 1);
  auto streams = ProbeWithLibav(joined);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].decodedFrames, 7);
  EXPECT_EQ(streams[1].decodedFrames, 1500);

  // A source without sound: its video is copied and the result is 0.
  std::string silent = WriteAvi(dir, "silent.avi", 2, 40, 0);
  // A result of 0 does not mean that nothing happened: the two silent frames raise the count from
  // 7 to 9. The frame of another size below also gives 0 but leaves the count at 9, so only the
  // count separates the two.
  EXPECT_EQ(AppendAviFile(joined.c_str(), silent.c_str()), 0);
  EXPECT_EQ(ProbeWithLibav(joined)[0].decodedFrames, 9);

  // Frames of another size are not mixed into the stream.
  std::string big = dir / "big.avi";
  AviWriter* writer = OpenAviWriter(big.c_str(), 40, nullptr);
  HBITMAP dib = MakeDib(32, 32, 24, 0);
  AddAviWriterFrame(writer, dib);
  DeleteObject(dib);
  CloseAviWriter(writer);
  EXPECT_EQ(AppendAviFile(joined.c_str(), big.c_str()), 0);
  EXPECT_EQ(ProbeWithLibav(joined)[0].decodedFrames, 9);
}

TEST(AviUtilitiesTest, MergeTakesTheVideoOfOneFileAndTheSoundOfAnother) {
  TempFolder dir;
  std::string video = WriteAvi(dir, "video.avi", 50, 40, 0);
  std::string sound = dir / "sound.avi";
  AviWriter* writer = OpenAviWriter(sound.c_str(), 40, nullptr);
  std::string wav = MakeWav(8000, 1, 16000);
  EXPECT_EQ(AddAviWriterAudio(writer, wav.data(), kAviAudioInMemory), AVIERR_OK);
  CloseAviWriter(writer);
  std::string merged = dir / "merged.avi";
  EXPECT_TRUE(MergeVideoAndAudio(video.c_str(), sound.c_str(), merged.c_str()));
  auto streams = ProbeWithLibav(merged);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].decodedFrames, 50);
  EXPECT_EQ(streams[1].decodedFrames, 16000);
  EXPECT_FALSE(MergeVideoAndAudio(video.c_str(), video.c_str(), (dir / "no.avi").c_str()));
}

TEST(AviUtilitiesTest, CompressOptionsForSavingStreamsUnchanged) {
  TempFolder dir;
  std::string avi = WriteAvi(dir, "av.avi", 2, 40, 100);
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, avi.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM video = nullptr, audio = nullptr;
  AVIFileGetStream(file, &video, streamtypeVIDEO, 0);
  AVIFileGetStream(file, &audio, streamtypeAUDIO, 0);
  AVICOMPRESSOPTIONS o{};
  AviInterleaveSettings bySeconds{TRUE, 100, FALSE, 200};
  EXPECT_EQ(FillCompressOptions(&o, video, &bySeconds), 1);
  EXPECT_EQ(o.fccType, streamtypeVIDEO);
  EXPECT_EQ(o.dwFlags, 15u);  // 14 and interleave
  EXPECT_EQ(o.dwKeyFrameEvery, DWORD(-1));
  EXPECT_EQ(o.dwInterleaveEvery, 20u);
  AviInterleaveSettings inFrames{FALSE, 7, TRUE, 0};
  // Fills the same structure again, now for sound: the interleave flag is absent, the setting 7
  // comes through unchanged, and cbFormat 18 is the size of a WAVEFORMATEX.
  EXPECT_EQ(FillCompressOptions(&o, audio, &inFrames), 1);
  EXPECT_EQ(o.dwFlags, DWORD(AVICOMPRESSF_VALID));
  EXPECT_EQ(o.dwInterleaveEvery, 7u);
  ASSERT_EQ(o.cbFormat, 18u);
  EXPECT_EQ(static_cast<WAVEFORMATEX*>(o.lpFormat)->nSamplesPerSec, 8000u);
  // Releases the format block behind lpFormat before o is filled again for video, which could
  // otherwise lose the pointer to it.
  LPAVICOMPRESSOPTIONS list[1] = {&o};
  AVISaveOptionsFree(1, list);
  AviInterleaveSettings negative{TRUE, -5, FALSE, 200};
  FillCompressOptions(&o, video, &negative);
  // A negative setting becomes 1 instead of turning into a huge DWORD.
  EXPECT_EQ(o.dwInterleaveEvery, 1u);
  AVIStreamRelease(video);
  AVIStreamRelease(audio);
  AVIFileRelease(file);
}

TEST(AviUtilitiesTest, DurationHalfSizeCodecAndFrameClass) {
  TempFolder dir;
  std::string avi = WriteAvi(dir, "sixty.avi", 60, 100, 0);
  EXPECT_EQ(GetAviDurationSeconds(avi.c_str()), 5);  // the last frame starts at 5.9 s
  // A missing file gives 0, the same as a file shorter than a second, so 0 alone is no proof of an
  // error.
  EXPECT_EQ(GetAviDurationSeconds((dir / "missing.avi").c_str()), 0);

  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, avi.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM video = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
  std::string half = dir / "half.avi";
  EXPECT_EQ(WriteHalfSizeAvi(video, half.c_str()), AVIERR_OK);
  AVIStreamRelease(video);
  AVIFileRelease(file);
  auto streams = ProbeWithLibav(half);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].width, 8);
  EXPECT_EQ(streams[0].height, 8);
  EXPECT_EQ(streams[0].decodedFrames, 60);
  // Each 2 x 2 square of the flat 4 x 4 blocks keeps its colour.
  uint8_t b, g, r;
  // Source pixel (4, 8) lies in block (1, 2), so with seed 0 its colour is blue 40, green 112, red
  // 136. Halved, it lands at (2, 4), which in rows of 8 RGB pixels starts at byte (4 * 8 + 2) * 3
  // = 102. PatternColour gives blue first but the probe stores red first, hence the order of the
  // checks.
  PatternColour(4, 8, 0, &b, &g, &r);
  const uint8_t* p = &streams[0].firstFrameRgb[(4 * 8 + 2) * 3];
  EXPECT_EQ(p[0], r);
  EXPECT_EQ(p[1], g);
  EXPECT_EQ(p[2], b);

  EXPECT_EQ(FindVideoCodecHandler("MSVC"), DWORD(mmioFOURCC('m', 's', 'v', 'c')));
  EXPECT_EQ(FindVideoCodecHandler("msvc"), 0u);
  EXPECT_EQ(FindVideoCodecHandler("XVID"), 0u);

  CAVI reader;
  // The returned buffer is the one that ReadFrame fills: the pointer stays the same while the
  // picture in it changes with each frame read.
  BYTE* buffer = reader.Open(avi.c_str());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(reader.m_width, 16);
  EXPECT_EQ(reader.m_height, 16);
  EXPECT_EQ(reader.m_header->biSizeImage, 16u * 48);
  EXPECT_TRUE(reader.ReadFrame(59));
  void* pixels = nullptr;
  HBITMAP dib = MakeDib(16, 16, 24, 59, &pixels);
  EXPECT_EQ(std::memcmp(buffer, pixels, 16 * 48), 0);
  DeleteObject(dib);
  EXPECT_FALSE(reader.ReadFrame(60));

  int counter = 0;
  CountAviFrame(&counter);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(AviNoOpFirst() + AviNoOpSecond() + AviNoOpThird(), 0);
}

TEST(AviUtilitiesTest, DamagedFilesGiveErrorsAndEmptyResults) {
  TempFolder dir;
  std::string good = TempFolder::Read(WriteAvi(dir, "good.avi", 4, 40, 200));
  // Hostile sizes: a header list that claims 1 GB, an index entry far past the end.
  std::string hugeList = good;
  uint32_t huge = 0x40000000;
  // Byte 16 is the size field of the first LIST: 12 bytes of RIFF header come first, then the
  // 4-byte LIST tag.
  std::memcpy(&hugeList[16], &huge, 4);
  std::string farIndex = good;
  size_t idx = farIndex.rfind("idx1");
  uint32_t far = 0x7FFFFFF0;
  // Behind the 8-byte chunk header, an index entry holds its tag and flags in 8 bytes and then the
  // offset of its chunk, so this overwrites the offset of the first entry.
  std::memcpy(&farIndex[idx + 8 + 8], &far, 4);
  // Hostile picture and sample sizes in the stream headers.
  auto patched = [&good](const char* chunk, size_t at, uint32_t value) {
    // Works on a new copy each time, so the damage does not add up between cases. The search stops
    // at the first match, the video stream. In strf, offsets 4 and 8 are width and height; in
    // strh, 44 is the sample size and 52 the right and bottom edges of the frame rectangle.
    std::string bytes = good;
    const size_t where = bytes.find(chunk) + 8 + at;
    std::memcpy(&bytes[where], &value, 4);
    return bytes;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"lowestheight.avi", patched("strf", 8, 0x80000000u)},
      {"hugewidth.avi", patched("strf", 4, 0x7FFFFFFFu)},
      {"hugeheight.avi", patched("strf", 8, 0x7FFFFFFFu)},
      {"hugeframe.avi", patched("strh", 52, 0x7FFF7FFFu)},
      {"hugesample.avi", patched("strh", 44, 0xFFFFFFF0u)},
      {"empty.avi", ""},
      {"text.avi", "just some text, not a RIFF file at all"},
      {"cut.avi", good.substr(0, 200)},
      {"hugelist.avi", hugeList},
      {"farindex.avi", farIndex},
      {"wave.avi", MakeWav(8000, 1, 10)},
  };
  for (auto& [name, bytes] : cases) {
    std::string path = dir.Write(name, bytes);
    AviFrameReader reader{};
    // Whether a damaged file opens is left free. What counts is that an opened one claims no more
    // than the 4 frames written and that decoding each of them returns.
    if (OpenAviFrameReader(path.c_str(), &reader)) {
      // What opens may hold fewer frames, never more than were written.
      EXPECT_LE(reader.frameCount, 4) << name;
      for (int i = 0; i < reader.frameCount; ++i) AVIStreamGetFrame(reader.frameDecoder, i);
      CloseAviFrameReader(&reader);
    }
    // Even the undamaged file lasts only 160 ms, so no whole second may be reported; the check
    // accepts negative results too.
    EXPECT_LE(GetAviDurationSeconds(path.c_str()), 0) << name;
    CAVI frames;
    if (frames.Open(path.c_str())) frames.ReadFrame(0);
    PAVIFILE file = nullptr;
    if (AVIFileOpen(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK) {
      PAVISTREAM stream = nullptr;
      if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
        const std::string half = dir / (std::string("half-") + name);
        // A failed copy must leave no output file behind, whatever made it fail.
        if (WriteHalfSizeAvi(stream, half.c_str()) != AVIERR_OK) {
          EXPECT_FALSE(std::filesystem::exists(half)) << name;
        }
        AVIStreamRelease(stream);
      }
      AVIFileRelease(file);
    }
  }
  PAVIFILE file = nullptr;
  EXPECT_EQ(AVIFileOpen(&file, (dir / "text.avi").c_str(), OF_READ, nullptr), AVIERR_BADFORMAT);
  EXPECT_EQ(AVIFileOpen(&file, (dir / "none.avi").c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
  // The target is the text file, still in the folder from the loop above. Appending must return 0
  // and leave its bytes as they were.
  EXPECT_EQ(AppendAviFile((dir / "text.avi").c_str(), (dir / "good.avi").c_str()), 0);
  EXPECT_EQ(TempFolder::Read(dir / "text.avi"), "just some text, not a RIFF file at all");
}

}  // namespace
