// Writes the binary seeds of the fuzz targets with the tree's own writers and the tests' fixture
// makers: project files and companion lists, recordings, AVI files, pictures in every format the
// image layer reads, palette bitmaps, slide record lists and MP3 files. Usage:
//   fuzz_make_seeds <folder>      (one sub-folder per target is filled)
//   fuzz_make_seeds --damaged-flv <flv> <folder>      (damaged copies of the FLV into the folder)
//   fuzz_make_seeds --blank-pictures <avi> <output>   (a copy of the AVI whose pictures are blank)
// Seeds of targets whose first input byte picks a mode start with that byte.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/AVI/AVIFileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/ImageWorks/DataList.h"
#include "ReUse/ImageWorks/DataListRecords.h"
#include "ReUse/ImageWorks/ImgCenterDib.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorEncoder.h"
#include "platform/gdiplus/MemStream.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/MadPlayer/Mp3Fixtures.h"
#include "tests/ReUse/AVI/AviTestSupport.h"
#include "tests/support/DamagedMedia.h"
#include "tests/support/ExifPhoto.h"

namespace fs = std::filesystem;

namespace {

// The seed folder from the command line; Seed makes one sub-folder per target below it.
fs::path g_root;
// Holds the files of writers that need a path, until SeedFile copies them into a target's folder.
// main removes it at the end.
fs::path g_work;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes a seed of the target; `mode` (0-255) is put in front when given.
void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes, int mode = -1) {
  fs::create_directories(g_root / target);
  std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
  // The default of -1 means no mode byte, which leaves 0 free as a real mode.
  if (mode >= 0) out.put(static_cast<char>(mode));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void SeedFile(const std::string& target, const std::string& name, const fs::path& file, int mode = -1) {
  // A writer that failed may have left no file; its seed is then left out instead of being written
  // empty.
  if (fs::exists(file)) Seed(target, name, ReadFile(file), mode);
}

// An empty name gives the work folder itself with a trailing separator, which MakeLists uses for
// the cursor list.
CString Work(const std::string& name) { return CString((g_work / name).string().c_str()); }

// The pictures written for the image layer, by format ("png", "jpeg", ...).
std::map<std::string, std::vector<uint8_t>> g_pictureSeeds;

// ---- Project files and lists ----

std::vector<uint8_t> StreamBlock(bool video) {
  // The encoders below get a bare pointer without a size, so the block must be large enough
  // beforehand: 100 bytes for video, 68 for audio. Bytes they leave alone stay zero.
  std::vector<uint8_t> b(video ? 100 : 68);
  if (video) {
    VideoStreamInfo v{};
    v.width = 320;
    v.height = 240;
    v.frameRate = 25.0f;
    v.frameCount = 50;
    EncodeVideoStreamInfo(v, b.data());
  } else {
    AudioStreamInfo a{};
    a.sampleRate = 44100;
    a.bitsPerSample = 16;
    a.channels = 2;
    a.durationSeconds = 2.0f;
    EncodeAudioStreamInfo(a, b.data());
  }
  return b;
}

// The source and timeline lengths are the same value, and the in point is 500 whatever the start.
ClipRecord Clip(const char* path, int64_t start, int64_t length) {
  ClipRecord c;
  c.SetSourcePath(path);
  c.SetFormatName("avi");
  c.start = start;
  c.inPoint = 500;
  c.sourceLength = length;
  c.timelineLength = length;
  return c;
}

// Writes two projects: one that fills many of the optional parts of clips and tracks, and the
// default one. Each goes through WriteProjectFile into the work folder and from there into the
// seeds.
void MakeProjects(IModelServices* services) {
  CQorProjManager m;
  m.SetServices(services);
  ProjectRecord& p = m.projectList.projects.emplace_back();
  p.videoInfo.width = 640;
  p.videoInfo.height = 480;
  p.videoInfo.frameRate = 15.0f;
  p.audioInfo.sampleRate = 44100;
  p.audioInfo.bitsPerSample = 16;
  p.audioInfo.channels = 2;
  // Each track is filled before the next one is added, because a growing vector would invalidate
  // the reference to an earlier element.
  TrackRecord& video = p.tracks.emplace_back();
  video.kind = kTrackVideo;
  video.SetTrackName("Track1");
  video.SetEffectListId("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
  ClipRecord a = Clip("/media/a.mp4", 0, 5000);
  // The transition covers the end of the clip: it starts at 4000 and lasts 1000, and the clip runs
  // from 0 to 5000.
  a.transition.emplace();
  a.transition->start = 4000;
  std::strcpy(a.transition->transitionName, "Fade");
  a.transition->duration = 1000;
  a.videoConfig.emplace();
  a.videoConfig->rotation = 90;
  a.videoConfig->placement = StoredRectF{20, 20, 60, 60};
  a.streamInfo = StreamBlock(true);
  video.clips.push_back(a);
  // Starts at 5000, where the first clip ends, so the two join without a gap. It carries an
  // overlay where the first has a transition and a video configuration.
  ClipRecord b = Clip("/media/b.exe", 5000, 3000);
  b.ownFormat = 1;
  b.overlay.emplace();
  std::strcpy(b.overlay->motionName, "Motion0");
  std::strcpy(b.overlay->maskName, "Mask0");
  b.streamInfo = StreamBlock(true);
  video.clips.push_back(b);
  TrackRecord& audio = p.tracks.emplace_back();
  audio.kind = kTrackAudio;
  audio.SetTrackName("Track2");
  ClipRecord s = Clip("/media/a.mp4", 0, 7000);
  s.audioPart = 1;
  s.audioSettings.emplace();
  s.audioSettings->values[0] = 100;
  s.streamInfo = StreamBlock(false);
  audio.clips.push_back(s);
  TrackRecord& markers = p.tracks.emplace_back();
  markers.kind = kTrackMarker;
  // These kinds, like the marker track above, get no clips, so the file also holds empty tracks.
  for (int8_t kind : {kTrackCallout, kTrackText, kTrackCursor, kTrackSurvey}) p.tracks.emplace_back().kind = kind;
  m.WriteProjectFile(Work("full.umproj"));
  SeedFile("fuzz_project", "full.umproj", Work("full.umproj").GetString());

  // A fresh manager, so that nothing of the full project gets into the default one.
  CQorProjManager empty;
  empty.SetServices(services);
  empty.CreateDefaultProject();
  empty.WriteProjectFile(Work("default.umproj"));
  SeedFile("fuzz_project", "default.umproj", Work("default.umproj").GetString());
}

HBITMAP SmallPicture(int seed) { return MakeDib(8, 6, 24, seed); }

void MakeLists(QorModelServices* services) {
  CQorProjManager m;
  m.SetServices(services);
  const std::string target = "fuzz_project_lists";
  // Calls `save` at once with a path in the work folder, then copies the file behind its mode
  // byte. The captures by reference are sound because no call outlives this function. Each list
  // below has its own mode, 0 to 7.
  auto list = [&](const std::string& name, int mode, auto save) {
    const CString path = Work(name);
    save(path);
    SeedFile(target, name, path.GetString(), mode);
  };
  list("callouts.cot", 0, [&](const CString& path) {
    CArray<CalloutRecord> callouts;
    for (int i = 0; i < 2; ++i) {
      CalloutRecord c;
      c.start = 1000 * i;
      c.id = i + 1;
      c.duration = 2000;
      c.name = "Callout";
      c.text = "Some text";
      c.SetShapeId("8E9DD123_5DE4_4116_B854_BF0950FD0101");
      // The first callout has no shape path and the second has one, so a single file holds both
      // cases.
      c.shapePath = i ? "M0 0;L100 0 100 100 0 100" : "";
      c.position = StoredRectF{10, 10, 30, 20};
      callouts.Add(c);
    }
    m.SaveCalloutRecords(path, callouts);
  });
  list("captions.cap", 1, [&](const CString& path) {
    CArray<CaptionRecord> captions;
    for (int i = 0; i < 3; ++i) {
      CaptionRecord c;
      c.start = 1500 * i;
      c.duration = 1000;
      // The middle caption has an empty text between two filled ones.
      c.text = i == 1 ? "" : "A caption";
      c.position = StoredRectF{5, 80, 90, 10};
      captions.Add(c);
    }
    m.SaveCaptionRecords(path, captions);
  });
  list("effects.spe", 2, [&](const CString& path) {
    CArray<EffectList> lists;
    EffectList l;
    l.SetId("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    for (int i = 0; i < 2; ++i) {
      EffectEntry& e = l.entries.emplace_back();
      e.start = 1000 * i;
      e.duration = 500;
      e.effectId = 3 + i;
      std::strcpy(e.name, "Effect");
      // The first effect has no parameters and the second has sixteen, each with the value 7.
      e.params.assign(i ? 16 : 0, 7);
    }
    lists.Add(l);
    m.SaveEffectLists(path, &lists);
  });
  list("cursors.cse", 3, [&](const CString& path) {
    CArray<CursorRecord> cursors;
    for (int i = 0; i < 2; ++i) {
      CursorRecord c;
      c.start = 700 * i;
      c.values16[0] = c.values16[1] = 16;
      // The first cursor has a picture and the second has none. The handle is handed on to the
      // record, so nothing here deletes it.
      if (i == 0) c.cursorImage = AdoptBitmapHandle(SmallPicture(i));
      cursors.Add(c);
    }
    m.SaveCursorRecords(path, Work(""), cursors);
  });
  list("surveys.sqz", 4, [&](const CString& path) {
    CArray<SurveyItem> items;
    SurveyItem item;
    // The content is built from the inside out: push_back stores a copy, so the answer must be
    // complete before it goes into the question, and the question before it goes into the content.
    item.content = std::make_shared<SurveyContent>();
    const std::string name = "Question one?";
    item.content->name.assign(name.begin(), name.end());
    SurveyQuestion question;
    question.text.assign(name.begin(), name.end());
    SurveyAnswer answer;
    answer.text.assign(3, 'a');
    question.answers.push_back(answer);
    item.content->questions.push_back(question);
    items.Add(item);
    SaveSurveyData(path, &items);
  });
  list("markers.mrk", 5, [&](const CString& path) {
    CArray<MarkerRecord> markers;
    for (int i = 0; i < 2; ++i) {
      MarkerRecord mk;
      mk.start = 2500 * i;
      mk.name = "Marker1";
      // The first marker has an empty memo, the second a filled one.
      mk.memo = i ? "memo" : "";
      markers.Add(mk);
    }
    m.SaveMarkerRecords(path, markers);
  });
  list("transitions.tsn", 6, [&](const CString& path) {
    CArray<TransitionRecord> transitions;
    TransitionRecord t{};
    t.start = 3000;
    t.duration = 1000;
    std::strcpy(t.transitionName, "Fade");
    transitions.Add(t);
    m.SaveTransitionList(path, transitions);
  });
  list("times.lst", 7, [&](const CString& path) {
    CArray<int64_t> times;
    for (int64_t t : {0, 1200, 5400}) times.Add(t);
    m.SaveTimeList(path, times);
  });
}

// ---- Recordings ----

QorPicture Frame(int width, int height, int n) {
  // The blue and green ramps stay the same from picture to picture, while the red stripes move one
  // column left with each n: columns 0, 4, 8 and 12 are bright for n = 0, columns 3, 7, 11 and 15
  // for n = 1. Consecutive pictures therefore differ. At 16 x 8 the largest ramp values are 175
  // and 137, so no byte wraps.
  QorPicture p = QorPicture::Make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* px = p.Pixel(x, y);
      px[0] = BYTE(40 + x * 9);
      px[1] = BYTE(60 + y * 11);
      px[2] = BYTE((x + n) % 4 == 0 ? 250 : 90);
    }
  return p;
}

// Makes one recording in a fixed order: settings file, Open, all the sound, the pictures, Close.
// With `seconds` at 0 there is no sound; `settings` adds the settings file and changes the cursor
// option.
void MakeRecording(const std::string& name, int frames, double seconds, bool settings) {
  CQorEncoder encoder;
  RecordSettings s;
  s.outputPath = Work(name);
  s.frameRate = 10;
  s.width = 16;
  s.height = 8;
  s.sampleRate = 22050;
  s.channels = 1;
  s.captureRect = CRect(0, 0, 16, 8);
  s.cursorOption = settings ? 1 : 0;
  if (settings) {
    const CString ini = Work("play.ini");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the encoder is given the path and opened.
    std::ofstream(ini.GetString()) << "[QREPlaySettings]\nputong=1\nchuangkoubiaoti=Title\n"
                                      "[UserInfoEdit]\nxianshiwenzi=1\nxianshineirong=Text\nXzuobiao1=2\n";
    encoder.settingsIniPath = ini;
  }
  // Any result but 0 is a failure, and no seed is written.
  if (encoder.Open(&s) != 0) return;
  if (seconds > 0) {
    encoder.StartAudio(22050, 1, 1, 32);
    // For 0.3 seconds this is 6615 samples, handed on below as 13230 bytes, since the length is
    // counted in bytes and a sample has two.
    std::vector<short> pcm(size_t(22050 * seconds));
    // A sine of about 211 Hz (0.06 radians per sample at 22050 samples a second); its peak of 8000
    // is well inside the range of a short.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = short(8000 * std::sin(i * 0.06));
    encoder.AddAudioSamples(reinterpret_cast<const BYTE*>(pcm.data()), int(pcm.size() * 2));
    encoder.StopAudio();
  }
  for (int i = 0; i < frames; ++i) encoder.EncodePicture(Frame(16, 8, i));
  // The file is read back on the next line, so the encoder has to finish it first.
  encoder.Close();
  SeedFile("fuzz_recording", name, s.outputPath.GetString());
}

// ---- AVI files ----

// Copies of a good AVI with the damaged header values that once reached an allocation or an
// overflow unchecked (the ordinary tests keep them as regression cases too): picture sizes, the
// frame rectangle, the sample size and the scale of the stream header, a header list of 1 GB.
void SeedDamagedAvis(const std::vector<uint8_t>& good) {
  // Returns a copy of the file with four bytes overwritten, `at` bytes into the data of the first
  // chunk with this code; the 8 skipped bytes are the chunk's code and size. For "strf" and 8 that
  // is the height in the bitmap header, 16 bytes after the code begins. The first match belongs to
  // the first stream in the file.
  const auto patched = [&good](const char* chunk, size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    const auto found = std::search(bytes.begin(), bytes.end(), chunk, chunk + 4);
    const size_t where = static_cast<size_t>(found - bytes.begin()) + 8 + at;
    // An absent chunk, or a value that would reach past the end, gives an empty vector, and the
    // loop below leaves that case out.
    if (found == bytes.end() || where + 4 > bytes.size()) return std::vector<uint8_t>();
    std::memcpy(&bytes[where], &value, 4);
    return bytes;
  };
  // Offsets count from the chunk's data. In "strh", 20 is the scale, 44 the sample size, and 52
  // the right and bottom edges of the frame, two 16-bit values set to 32767 each. For "RIFF", 8
  // skips the form type and the next LIST code and lands on that list's size. 0x80000000 is the
  // lowest signed 32-bit height, whose negation does not fit.
  const struct {
    const char* name;
    const char* chunk;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"lowestheight.avi", "strf", 8, 0x80000000u}, {"hugewidth.avi", "strf", 4, 0x7FFFFFFFu},
      {"hugeheight.avi", "strf", 8, 0x7FFFFFFFu},   {"hugeframe.avi", "strh", 52, 0x7FFF7FFFu},
      {"hugesample.avi", "strh", 44, 0xFFFFFFF0u},  {"hugescale.avi", "strh", 20, 0xFFFFFFFFu},
      {"hugelist.avi", "RIFF", 8, 0x40000000u},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = patched(c.chunk, c.at, c.value);
    if (!bytes.empty()) Seed("fuzz_avi", c.name, bytes);
  }
}

// Makes two files: uncompressed pictures with sound, which is also the base of the damaged copies,
// and pictures through the "msvc" compressor without sound. A writer that does not open skips its
// file.
void MakeAvis() {
  {
    const CString path = Work("plain.avi");
    AviWriter* writer = OpenAviWriter(path, 100, nullptr);
    if (writer) {
      for (int i = 0; i < 3; ++i) {
        HBITMAP dib = MakeDib(8, 6, 24, i);
        AddAviWriterFrame(writer, dib);
        // The bitmap stays the caller's, so each one is deleted once it has been added.
        DeleteObject(dib);
      }
      const std::string wav = MakeWav(8000, 1, 400);
      AddAviWriterAudio(writer, wav.data(), kAviAudioInMemory);
      // Closing comes before both reads of the file below, which need it complete.
      CloseAviWriter(writer);
      SeedFile("fuzz_avi", "plain.avi", path.GetString());
      SeedDamagedAvis(ReadFile(path.GetString()));
    }
  }
  {
    const CString path = Work("msvc.avi");
    AviWriter* writer = OpenAviWriter(path, 100, nullptr);
    if (writer) {
      AVICOMPRESSOPTIONS options{};
      GetDefaultAviCompressOptions("msvc", &options);
      HBITMAP sample = MakeDib(16, 12, 32, 2);
      // The compression is set before the first frame, with a picture of the same size and depth
      // as the frames to come. The same bitmap then serves as all three frames, so it is deleted
      // after the loop.
      SetAviWriterCompression(writer, sample, &options, false, nullptr);
      for (int i = 0; i < 3; ++i) AddAviWriterFrame(writer, sample);
      DeleteObject(sample);
      CloseAviWriter(writer);
      SeedFile("fuzz_avi", "msvc.avi", path.GetString());
    }
  }
}

// ---- Pictures ----

void MakePictures() {
  // The alpha falls from 200 in the first column to 80 in the last, so the formats are given a
  // partly transparent picture. None of the channel values overflows a byte.
  Gdiplus::Bitmap picture(7, 5, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      picture.SetPixel(x, y, Gdiplus::Color(BYTE(200 - x * 20), BYTE(x * 30), BYTE(y * 50), 90));
  for (const char* mime : {"image/png", "image/jpeg", "image/gif", "image/tiff", "image/bmp"}) {
    const CLSID encoder = CGdiplusDrawing::GetEncoderClsidForMime(mime);
    IStream* stream = SHCreateMemStream(nullptr, 0);
    if (picture.Save(stream, &encoder) == Gdiplus::Ok) {
      ULONGLONG size = 0;
      stream->GetSize(&size);
      std::vector<uint8_t> bytes(size_t(size), 0);
      LARGE_INTEGER zero{};
      // Saving has moved the stream's position, so it goes back to the start before the bytes are
      // read.
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      ULONG read = 0;
      stream->Read(bytes.data(), ULONG(bytes.size()), &read);
      // Adding 6 skips "image/", which turns "image/png" into "png.dat" here and into the key
      // "png" below.
      Seed("fuzz_image", std::string(mime + 6) + ".dat", bytes);
      g_pictureSeeds[mime + 6] = bytes;
      if (std::strcmp(mime, "image/bmp") == 0 || std::strcmp(mime, "image/png") == 0)
        Seed("fuzz_dib", std::string(mime + 6) + ".dat", bytes);
    }
    // Released whether or not the picture could be saved.
    stream->Release();
  }
  // Photos with an orientation entry, as phones write them (both byte orders), and the entry's
  // block alone behind each reader's mode byte.
  auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  auto bytesOf = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // A format that was not saved above comes out as an empty string, because operator[] adds an
  // empty entry for a missing key.
  const std::string jpeg = text(g_pictureSeeds["jpeg"]), png = text(g_pictureSeeds["png"]);
  const std::string tiff = text(g_pictureSeeds["tiff"]);
  // In EXIF, 3 stands for a half turn and 6 for a quarter turn, which swaps width and height.
  for (int o : {3, 6}) {
    const std::string n = std::to_string(o);
    for (bool big : {false, true}) {
      // "mm" and "ii" are the marks TIFF uses for big-endian and little-endian data.
      const std::string block = exifphoto::OrientationBlock(o, big), order = big ? "-mm" : "-ii";
      Seed("fuzz_photo_orientation", "block" + n + order, bytesOf(block), 0);
      // The length of 6 is needed because the prefix ends in two zero bytes; without it the string
      // would stop after "Exif".
      Seed("fuzz_photo_orientation", "segment" + n + order, bytesOf(std::string("Exif\0\0", 6) + block), 1);
      const std::string photo = exifphoto::JpegWithOrientation(jpeg, o, big);
      if (!photo.empty()) {
        Seed("fuzz_photo_orientation", "photo" + n + order + ".jpg", bytesOf(photo), 3);
        Seed("fuzz_image", "photo" + n + order + ".jpg", bytesOf(photo));
      }
    }
    const std::string pngPhoto = exifphoto::PngWithOrientation(png, o);
    if (!pngPhoto.empty()) {
      // The same PNG is seeded under modes 2 and 3; the JPEG and TIFF photos go under mode 3.
      Seed("fuzz_photo_orientation", "photo" + n + ".png", bytesOf(pngPhoto), 2);
      Seed("fuzz_photo_orientation", "file" + n + ".png", bytesOf(pngPhoto), 3);
    }
    const std::string tiffPhoto = exifphoto::TiffWithOrientation(tiff, o);
    if (!tiffPhoto.empty()) Seed("fuzz_photo_orientation", "photo" + n + ".tif", bytesOf(tiffPhoto), 3);
  }
  // Palette bitmaps of 1, 4 and 8 bits, and true-colour ones.
  for (int bits : {1, 4, 8, 24, 32}) {
    // 1, 4 and 8 bits give 2, 16 and 256 colours. Deeper bitmaps have no table, and the
    // constructor below then gets null.
    const int entries = bits <= 8 ? 1 << bits : 0;
    std::vector<RGBQUAD> table(static_cast<size_t>(entries));
    // The casts wrap: from entry 86 on, i * 3 exceeds 255, so that entry gets 2.
    for (int i = 0; i < entries; ++i) table[size_t(i)] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 7), 0};
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and
    // take 16.
    const int stride = CImgCenterDib::Stride(5, bits);
    std::vector<BYTE> pixels(size_t(stride) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i * 37);
    CImgCenterDib dib(5, 4, bits, entries ? table.data() : nullptr, pixels.data());
    const CString path = Work("dib" + std::to_string(bits) + ".bmp");
    if (dib.Write(path)) {
      SeedFile("fuzz_dib", "dib" + std::to_string(bits) + ".bmp", path.GetString());
      SeedFile("fuzz_image", "dib" + std::to_string(bits) + ".bmp", path.GetString());
    }
  }
}

// ---- Slide record lists ----

void MakeSlides() {
  // The node types are registered before the first node is created.
  RegisterDataListNodeTypes();
  SlideRecord slide;
  InitSlideRecord(&slide, "/pictures/one.jpg");
  // Remembers the last node, so that each new one is put after it and the items keep their order.
  // The first node becomes the head of the list, and a node that could not be made is passed over.
  DataListNode* tail = nullptr;
  for (const char* name : {"first item", "second item"}) {
    DataListNode* node = CreateDefaultDataListNode(name, 9);
    if (!node) continue;
    if (tail) {
      InsertDataListNode(&slide.items, tail, node);
    } else {
      slide.items = node;
    }
    tail = node;
  }
  char* flat = nullptr;
  int length = 0;
  // The whole record goes under mode 1, the bare chain of nodes below under mode 0.
  if (SerializeSlideRecord(&slide, &flat, &length) && flat)
    Seed("fuzz_slide_list", "slide", std::vector<uint8_t>(flat, flat + length), 1);
  std::free(flat);
  FreeSlideRecord(&slide);
  // A chain of one node of every type code.
  DataListNode* head = nullptr;
  tail = nullptr;
  // Type codes are taken from 1 up to kDataListTypeCount - 1.
  for (unsigned code = 1; code < kDataListTypeCount; ++code) {
    DataListNode* node = CreateDefaultDataListNode("node", code);
    if (!node) continue;
    if (tail) {
      InsertDataListNode(&head, tail, node);
    } else {
      head = node;
    }
    tail = node;
  }
  // The old buffer has been freed. Without this reset, a serialization that fails without setting
  // the pointer would make the free below release it a second time.
  flat = nullptr;
  if (SerializeDataListNodes(head, &flat, &length) && flat)
    Seed("fuzz_slide_list", "chain", std::vector<uint8_t>(flat, flat + length), 0);
  std::free(flat);
  FreeDataListNodes(head);
}

// ---- MP3 ----

void MakeMp3s() {
  using namespace mp3fixture;
  // The base of the three tones: the two others are copies of it, so they keep its length and
  // sample rate and differ in the fields set after the copy.
  ToneOptions cbr;
  cbr.seconds = 0.3;
  cbr.bitrate = 32;
  cbr.sampleRate = 22050;
  Seed("fuzz_mp3", "cbr-info.mp3", EncodeTone(cbr), 0);
  ToneOptions vbr = cbr;
  vbr.vbr = true;
  vbr.channels = 1;
  Seed("fuzz_mp3", "vbr-mono.mp3", EncodeTone(vbr), 0x25);
  ToneOptions bare = cbr;
  bare.infoTag = false;
  bare.errorProtection = true;
  // The tags stand where ID3 puts them: version 2 in front of the sound, version 1 at the very
  // end.
  Seed("fuzz_mp3", "tagged.mp3",
       Concat({MakeId3v2({{"TIT2", "Title"}, {"TPE1", "Artist"}}, 64), EncodeTone(bare), MakeId3v1("Title")}), 0x5a);
}

// The damaged copies of an FLV (FLV1 pictures, MP3 sound) that broke the player library: its sound
// changing format on the way, and copies with bits flipped (the seeds of the regression test).
int WriteDamagedFlvs(const std::string& flv, const fs::path& folder) {
  // Stops at the first copy that fails and returns 1; main passes the result on as the exit
  // status. Copies already written stay in the folder.
  fs::create_directories(folder);
  if (!damaged::WriteFlvWithSoundFormatChanges(flv, (folder / "sound-format-changes.flv").string())) return 1;
  // The seed is also part of the name: flipped1.flv to flipped4.flv.
  for (uint32_t seed : {1u, 2u, 3u, 4u})
    if (!damaged::WriteBitFlippedCopy(flv, (folder / ("flipped" + std::to_string(seed) + ".flv")).string(), seed, 400,
                                      13))
      return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The two option forms are handled first and return from here, so they need neither the
  // environment settings nor the work folder.
  if (argc == 4 && std::string(argv[1]) == "--damaged-flv") return WriteDamagedFlvs(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--blank-pictures")
    return damaged::WriteAviWithBlankPictures(argv[2], argv[3]) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: %s <seed folder>\n       %s --damaged-flv <flv> <folder>\n       %s --blank-pictures <avi> "
                 "<output>\n",
                 argv[0], argv[0], argv[0]);
    // A wrong call ends with 2, which tells it apart from the 1 of a failed damaged copy.
    return 2;
  }
  // Set before any of the makers run, and replacing values already in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("MONTARO_HEADLESS", "1", 1);
  g_root = argv[1];
  g_work = g_root / ".work";
  fs::create_directories(g_work);
  SetGdiplusModelDeleters();
  // The project managers in the makers are given a pointer to this object, so it is declared here,
  // where it outlives them.
  QorModelServices services;
  MakeProjects(&services);
  MakeLists(&services);
  // One recording without sound or settings, and one with both.
  MakeRecording("plain.dqz", 3, 0, false);
  MakeRecording("sound.dqz", 4, 0.3, true);
  MakeAvis();
  MakePictures();
  MakeSlides();
  MakeMp3s();
  // Each seed has been copied out by now, so the intermediate files can go.
  fs::remove_all(g_work);
  return 0;
}
