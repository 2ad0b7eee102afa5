// The clip bin on its own host: importing files on the loader thread (pictures, captions, records
// and the item file), the file dialog's import, adding to the timeline and to the media library,
// removing, reopening an item file, recordings, the selection checks and the program folder's
// shipped samples.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "MediaFixtures.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/PanelSeams.h"
#include "PanelFixture.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/user/CommDlg.h"
#include "tests/support/ExifPhoto.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/Quarters.h"

using usertest::ModalDriver;

std::string PanelFixture::WritePicture(const std::string& name, int w, int h, Gdiplus::Color colour) {
  Gdiplus::Bitmap bmp(w, h, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&bmp);
    Gdiplus::SolidBrush brush(colour);
    g.FillRectangle(&brush, 0, 0, w, h);
  }
  const std::string path = folder / name;
  CGdiplusDrawing::SaveImageAs(&bmp, "image/png", path.c_str());
  return path;
}

namespace {

class ClipBinTest : public PanelFixture {
 protected:
  // The generated clips, made once for the suite and copied into each test's folder.
  static TempFolder* made;
  static void SetUpTestSuite() {
    LoadMediaLibraries(ToolFolder());
    made = new TempFolder;
    MakeVideoWithSound(made->path(), *made / "clip.avi", 1);
    MakeTone(made->path(), *made / "tone.wav", 1);
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }

  CClipBinDlg bin;
  std::string video, tone, picture;

  void SetUp() override {
    PanelFixture::SetUp();
    std::filesystem::create_directories(folder / "media");
    video = folder / "media/clip.avi";
    tone = folder / "media/tone.wav";
    ASSERT_TRUE(std::filesystem::copy_file(*made / "clip.avi", video));
    ASSERT_TRUE(std::filesystem::copy_file(*made / "tone.wav", tone));
    picture = WritePicture("media/still.png", 80, 60, Gdiplus::Color(255, 0, 0, 255));
    bin.m_hTimelineWnd = timeline;
    bin.m_pTransfer = &transfer;
    bin.m_pProjManager = &manager;
    bin.m_strItemFile = (folder / "project.clx").c_str();
    bin.m_strAppFolder = folder.path().c_str();
    bin.m_strTempFolder = (folder / "Temp").c_str();
    ASSERT_TRUE(bin.Create(IDD_CLIPBIN, &host));
    bin.MoveWindow(0, 0, 560, 400);
    bin.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    GetPanelSeams() = PanelSeams();
    bin.DestroyWindow();
    PanelFixture::TearDown();
  }
  void Load(const std::vector<std::string>& paths) {
    bin.m_arrQueue.RemoveAll();
    for (const std::string& p : paths) bin.m_arrQueue.Add(p.c_str());
    bin.StartLoader();
    bin.WaitForLoader();
    driver.PumpUntilIdle();
  }
  void Select(int index) { bin.m_grid.m_nSelected = index; }
  std::vector<std::string> ItemFilePaths() { return ItemFile(folder / "project.clx"); }
  // An item file of the paths, every record with the same stored id.
  static std::string ItemFileBytes(const std::vector<std::string>& paths) {
    std::string bytes;
    for (const std::string& p : paths) {
      ClipBinItem item;
      std::memcpy(item.id, "0123456789ABCDEF0123456789ABCDEF", 32);
      std::memcpy(item.path, p.c_str(), p.size());
      uint8_t b[ClipBinItem::kSize];
      EncodeClipBinItem(item, b);
      bytes.append(reinterpret_cast<char*>(b), sizeof b);
    }
    return bytes;
  }
  std::vector<std::string> ItemFile(const std::string& path) {
    const std::string bytes = TempFolder::Read(path);
    std::vector<std::string> paths;
    for (size_t off = 0; off + ClipBinItem::kSize <= bytes.size(); off += ClipBinItem::kSize)
      paths.emplace_back(bytes.c_str() + off + 32);
    EXPECT_EQ(bytes.size() % ClipBinItem::kSize, 0u);
    return paths;
  }
};

TempFolder* ClipBinTest::made = nullptr;

TEST_F(ClipBinTest, TheLoaderAddsPicturesCaptionsRecordsAndTheItemFile) {
  const std::string tiny = WriteFile("media/tiny.avi", "ab");
  Load({video, tone, tiny, picture, (folder / "media/missing.mp4"), video});
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 3);
  EXPECT_EQ(std::string(bin.m_arrPaths[0]), video);
  EXPECT_EQ(std::string(bin.m_arrNames[0]), "clip.avi");
  EXPECT_EQ(std::string(bin.m_arrNames[1]), "tone.wav");
  EXPECT_EQ(std::string(bin.m_arrNames[2]), "still.png");
  EXPECT_EQ(g_progressPercent.load(), 100);
  // A video's picture is its first frame at most 60 pixels on a side in its own proportions (64 x 48
  // here), an image its whole picture, audio the shared one.
  auto* thumb = static_cast<Gdiplus::Image*>(bin.m_arrThumbs[0]);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 60u);
  EXPECT_EQ(thumb->GetHeight(), 45u);
  EXPECT_EQ(bin.m_arrThumbs[1], bin.m_pAudioIcon);
  ASSERT_NE(bin.m_pAudioIcon, nullptr);
  ASSERT_NE(bin.m_arrThumbs[2], nullptr);
  EXPECT_EQ(static_cast<Gdiplus::Image*>(bin.m_arrThumbs[2])->GetWidth(), 80u);
  EXPECT_EQ(bin.m_grid.m_nItemCount, 3);
  EXPECT_EQ(bin.m_listItems.GetItemCount(), 3);
  EXPECT_EQ(std::string(bin.m_listItems.GetItemText(1, 1)), "Audio");
  // One record per item: a 32-digit id and the path; the item file holds them in bin order.
  ASSERT_EQ(manager.clipBinItems.size(), 3u);
  const CString id = PanelText(manager.clipBinItems[0]->id, 32);
  EXPECT_EQ(id.GetLength(), 32);
  EXPECT_EQ(id.SpanIncluding("0123456789ABCDEF").GetLength(), 32);
  EXPECT_NE(id, PanelText(manager.clipBinItems[1]->id, 32));
  EXPECT_EQ(ItemFilePaths(), (std::vector<std::string>{video, tone, picture}));
  // The same path again adds nothing; the same file under another spelling is another item.
  Load({video, folder / "media/../media/clip.avi"});
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 4);
  EXPECT_TRUE(user::TestDriver::SavePng(bin.m_hWnd, false, PanelPngPath("clip_bin.png")));
}

// Videos keep their proportions in the grid: a wide clip's picture is wide and sits between bands of
// the cell's colour, a 4:3 clip fills its 4:3 picture area, and a wide still does the same as a wide
// video.
TEST_F(ClipBinTest, PicturesKeepTheirProportionsInTheirCells) {
  const std::string wide = folder / "media/wide.avi", fourThree = folder / "media/square.avi";
  for (const auto& [path, size] : {std::pair{wide, "128x72"}, std::pair{fourThree, "96x72"}})
    ASSERT_TRUE(MakeMedia(folder.path(),
                          {"-f", "lavfi", "-i", std::string("color=c=red:rate=10:duration=1:size=") + size, "-vcodec",
                           "mpeg4", "-q:v", "2"},
                          path));
  const std::string still = WritePicture("media/wide.png", 160, 90, Gdiplus::Color(255, 255, 0, 0));
  Load({wide, fourThree, still});
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 3);
  auto* widePicture = static_cast<Gdiplus::Image*>(bin.m_arrThumbs[0]);
  auto* squarePicture = static_cast<Gdiplus::Image*>(bin.m_arrThumbs[1]);
  ASSERT_TRUE(widePicture && squarePicture);
  EXPECT_EQ(widePicture->GetWidth(), 60u);
  EXPECT_EQ(widePicture->GetHeight(), 34u);
  EXPECT_EQ(squarePicture->GetWidth(), 60u);
  EXPECT_EQ(squarePicture->GetHeight(), 45u);

  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = user::TestDriver::ReadPixels(bin.m_grid.m_hWnd, true, &width, &height);
  ASSERT_FALSE(pixels.empty());
  auto red = [&](int x, int y) {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
  };
  ASSERT_GE(bin.m_grid.m_arrCells.GetSize(), 3);
  for (int i = 0; i < 3; ++i) {
    const Gdiplus::RectF cell = bin.m_grid.m_arrCells[i];
    ASSERT_GT(cell.Width, cell.Height) << i;  // the 4:3 picture area with the caption band below
    const float areaHeight = cell.Height - 15, areaWidth = areaHeight * 4 / 3;
    // The red rows down the cell's middle column, and the red columns across its middle row.
    const int cx = static_cast<int>(cell.X + cell.Width / 2), cy = static_cast<int>(cell.Y + 2 + areaHeight / 2);
    int rows = 0, columns = 0;
    for (int y = static_cast<int>(cell.Y); y < static_cast<int>(cell.Y + cell.Height) && y < height; ++y)
      rows += red(cx, y);
    for (int x = static_cast<int>(cell.X); x < static_cast<int>(cell.X + cell.Width) && x < width; ++x)
      columns += red(x, cy);
    const bool fourThreeClip = i == 1;
    EXPECT_NEAR(columns, areaWidth, 3) << i;
    EXPECT_NEAR(rows, fourThreeClip ? areaHeight : areaWidth * 9 / 16, 3) << i;
  }
  EXPECT_TRUE(user::TestDriver::SavePng(bin.m_hWnd, false, PanelPngPath("clip_bin_proportions.png")));
}

// A phone's photo (stored 2400 x 1800 lying down, its orientation entry showing it standing) is
// kept no larger than a cell can draw it: fitted, upright, within a third of the 1920 x 1080
// screen each way (the grid's three columns and rows), never the whole photo; yet no smaller than
// the cells draw it now, so that they never enlarge it.
TEST_F(ClipBinTest, APhotoIsKeptNoLargerThanACellDrawsIt) {
  const std::string stored = folder / "stored.jpg";
  ASSERT_TRUE(MakeMedia(folder.path(),
                        {"-f", "lavfi", "-i",
                         "color=c=red:s=2400x1800,drawbox=x=1200:y=0:w=1200:h=900:color=lime:t=fill,drawbox=x=0:y=900:"
                         "w=1200:h=900:color=blue:t=fill,drawbox=x=1200:y=900:w=1200:h=900:color=white:t=fill",
                         "-frames:v", "1", "-pix_fmt", "yuvj420p"},
                        stored));
  const std::string photo = folder / "media/IMG_0001.JPG";
  {
    std::ofstream out(photo, std::ios::binary);
    out << exifphoto::JpegWithOrientation(TempFolder::Read(stored), 6);
  }
  Load({photo});
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
  auto* kept = dynamic_cast<Gdiplus::Bitmap*>(static_cast<Gdiplus::Image*>(bin.m_arrThumbs[0]));
  ASSERT_NE(kept, nullptr);
  // 1800 x 2400 fitted within 640 x 360.
  EXPECT_EQ(kept->GetWidth(), 270u);
  EXPECT_EQ(kept->GetHeight(), 360u);
  EXPECT_EQ(quarters::Quarters(kept),
            (std::vector<uint32_t>{quarters::kBlue, quarters::kRed, quarters::kWhite, quarters::kGreen}));
  ASSERT_GE(bin.m_grid.m_arrCells.GetSize(), 1);
  EXPECT_GE(static_cast<float>(kept->GetHeight()), bin.m_grid.m_arrCells[0].Height);
}

// A file that cannot be read (a damaged video, a picture or sound file that holds none, an empty
// or a missing file) is not added as a blank cell: the user is told which files could not be read,
// and the others join.
TEST_F(ClipBinTest, FilesThatCannotBeReadAreNamedAndNotAdded) {
  // An FLV header followed by bytes that hold no tag.
  const std::string badVideo =
      WriteFile("media/damaged.flv", std::string("FLV\x01\x05\0\0\0\x09\0\0\0\0", 13) + std::string(4000, '\x5A'));
  const std::string badPicture = WriteFile("media/broken.png", "\x89PNG but nothing more of a picture");
  const std::string badSound = WriteFile("media/noise.mp3", std::string(3000, '\x01'));
  // An empty file, and one that is gone by the time the loader comes to it, are named too.
  const std::string empty = WriteFile("media/empty.mp4", "");
  const std::string gone = folder / "media/gone.mp4";
  // A video in a codec nothing here decodes is no sound file, and a pipe that nobody writes into
  // is no file to read: the loader never waits on it.
  const std::string unknownCodec = folder / "media/screen recorder.avi";
  ASSERT_TRUE(MakeMedia(
      folder.path(),
      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=1", "-c:v", "mpeg4", "-tag:v", "XXXX", "-strict", "-1", "-c:a", "pcm_s16le"},
      unknownCodec));
  NamedPipe pipe(folder / "media/pipe.mp4", NamedPipe::kNoWriter, std::chrono::seconds(60));
  ASSERT_TRUE(pipe.Made());
  Load({badVideo, empty, video, badPicture, badSound, tone, gone, unknownCodec, pipe.Path()});
  EXPECT_FALSE(pipe.LetGo()) << "the loader waited on the pipe until it was let go";
  std::string added;
  for (INT_PTR i = 0; i < bin.m_arrPaths.GetSize(); ++i) added += std::string(bin.m_arrPaths[i]) + " ";
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 2) << added;
  EXPECT_EQ(std::string(bin.m_arrPaths[0]), video);
  EXPECT_EQ(std::string(bin.m_arrPaths[1]), tone);
  EXPECT_EQ(bin.m_grid.m_nItemCount, 2);
  EXPECT_EQ(manager.clipBinItems.size(), 2u);
  EXPECT_EQ(ItemFilePaths(), (std::vector<std::string>{video, tone}));
  EXPECT_EQ(app.Messages(), (std::vector<std::string>{"The file cannot be read and is not added: " + badVideo + ", " +
                                                      empty + ", " + badPicture + ", " + badSound + ", " + gone + ", " +
                                                      unknownCodec + ", " + pipe.Path()}));
  // A run of readable files says nothing.
  Load({picture});
  EXPECT_EQ(app.Messages().size(), 1u);
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 3);
}

TEST_F(ClipBinTest, ImportingThroughTheFileDialog) {
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::SetDlgItemText(h, IDC_FILE_NAME, "");
    user::TestDriver d;
    d.Type(picture);
    d.Press(VK_RETURN);
  });
  bin.SendMessage(WM_COMMAND, ID_CLIP_IMPORT, 0);
  bin.WaitForLoader();
  driver.PumpUntilIdle();
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
  EXPECT_EQ(std::string(bin.m_arrPaths[0]), picture);
  EXPECT_EQ(std::string(app.m_dlgProgress.m_strStatus), "Loading ...");
  app.m_dlgProgress.DestroyWindow();
}

TEST_F(ClipBinTest, AddingToTheTimelineChoosesTheTrackByExtension) {
  struct Case {
    const char* name;
    WPARAM wParam;
  } cases[] = {{"a.MP3", 3}, {"b.wav", 3}, {"c.Aac", 3}, {"d.wma", 3},
               {"e.mpa", 3}, {"f.mpg", 2}, {"g.png", 2}, {"h.avi", 2}};
  // Real media of each kind under each name: the sound, the picture or the video.
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    const std::string path = folder / ("media/" + std::string(c.name));
    const bool sound = c.wParam == 3;
    const bool png = std::string(c.name) == "g.png";
    std::filesystem::copy_file(sound ? tone : png ? picture : video, path);
    paths.push_back(path);
  }
  Load(paths);
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 8);
  for (int i = 0; i < 8; ++i) {
    Select(i);
    bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_TIMELINE, 0);
  }
  ASSERT_EQ(sent.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(sent[i].message, static_cast<UINT>(UM_ADD_MEDIA_TO_TIMELINE));
    EXPECT_EQ(sent[i].wParam, cases[i].wParam) << cases[i].name;
    EXPECT_EQ(sent[i].kind, 1);
    EXPECT_EQ(sent[i].path, paths[i]);
  }
  // Without a timeline window nothing is sent; without a selection the message box says so.
  bin.m_hTimelineWnd = nullptr;
  bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_TIMELINE, 0);
  EXPECT_EQ(sent.size(), 8u);
  Select(-1);
  bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_TIMELINE, 0);
  Select(20);  // beyond the items: silently nothing
  bin.SendMessage(WM_COMMAND, ID_CLIP_PROPERTIES, 0);
  EXPECT_EQ(app.Messages(), (std::vector<std::string>{"Please select an item."}));
}

// "Add to timeline" tells the timeline the kind the item was taken in as: the file is not looked
// into again (here it has become another file since).
TEST_F(ClipBinTest, TheTimelineIsToldTheKindTheItemWasTakenInAs) {
  const std::string song = folder / "media/song.wav";
  ASSERT_TRUE(std::filesystem::copy_file(tone, song));
  Load({song});
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
  std::filesystem::copy_file(video, song, std::filesystem::copy_options::overwrite_existing);
  Select(0);
  bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_TIMELINE, 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(3));
}

// Files are taken as what they hold, whatever their names: sound alone in any container is sound
// (the shared sound picture, the audio track), a photo in any picture format or spelling of its
// name is a picture with its picture, and an MP3's cover picture does not make it a video.
TEST_F(ClipBinTest, FilesAreTakenAsWhatTheyHoldWhateverTheirNames) {
  const std::string tone = "sine=frequency=440:sample_rate=44100:duration=1";
  const std::string colour = "color=c=0x20E020:size=80x60";
  const std::string cover = folder / "media/cover.png";
  ASSERT_TRUE(MakeMedia(folder.path(), {"-f", "lavfi", "-i", colour, "-frames:v", "1"}, cover));
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* kind;  // what the bin's list calls it
    WPARAM track;      // what "add to timeline" asks for
  } cases[] = {
      {"song.m4a", {"-f", "lavfi", "-i", tone, "-c:a", "aac"}, "Audio", 3},
      {"song.flac", {"-f", "lavfi", "-i", tone, "-c:a", "flac"}, "Audio", 3},
      {"sound only.mp4", {"-f", "lavfi", "-i", tone, "-c:a", "aac"}, "Audio", 3},
      {"with cover.mp3",
       {"-f", "lavfi", "-i", tone, "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png"},
       "Audio",
       3},
      {"photo.jpeg", {"-f", "lavfi", "-i", colour, "-frames:v", "1", "-pix_fmt", "yuvj420p"}, "Image", 2},
      {"PHOTO.JPG", {"-f", "lavfi", "-i", colour, "-frames:v", "1", "-pix_fmt", "yuvj420p"}, "Image", 2},
      {"photo.webp", {"-f", "lavfi", "-i", colour, "-frames:v", "1", "-c:v", "libwebp"}, "Image", 2},
      {"scan.tif", {"-f", "lavfi", "-i", colour, "-frames:v", "1"}, "Image", 2},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    paths.push_back(folder / ("media/" + std::string(c.name)));
    ASSERT_TRUE(MakeMedia(folder.path(), c.args, paths.back())) << c.name;
  }
  Load(paths);
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
  ASSERT_EQ(bin.m_arrPaths.GetSize(), static_cast<INT_PTR>(std::size(cases)));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(std::string(bin.m_listItems.GetItemText(i, 1)), cases[i].kind);
    auto* picture = static_cast<Gdiplus::Image*>(bin.m_arrThumbs[i]);
    ASSERT_NE(picture, nullptr);
    if (cases[i].track == 3) {
      EXPECT_EQ(picture, bin.m_pAudioIcon);
    } else {
      // A photo's whole picture, in its colour.
      EXPECT_EQ(picture->GetWidth(), 80u);
      Gdiplus::Color c;
      ASSERT_EQ(static_cast<Gdiplus::Bitmap*>(picture)->GetPixel(40, 30, &c), Gdiplus::Ok);
      EXPECT_NEAR(c.GetG(), 0xE0, 12);
    }
    Select(i);
    bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_TIMELINE, 0);
    ASSERT_EQ(sent.size(), static_cast<size_t>(i) + 1);
    EXPECT_EQ(sent[i].wParam, cases[i].track);
  }
}

// The item file cannot be written (a read-only project folder, a full disk): the user is told at
// the import and at the removal, and the bin keeps what it holds.
TEST_F(ClipBinTest, AnItemFileThatCannotBeWrittenIsSaidAndTheItemsStay) {
  Load({video});
  const std::string itemFile = folder / "project.clx";
  const std::string kept = TempFolder::Read(itemFile);
  ASSERT_EQ(ItemFilePaths(), std::vector<std::string>{video});
  ASSERT_TRUE(SetFileAttributesA(itemFile.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string notSaved = "The clip bin could not be saved: " + itemFile;
  Load({tone, picture});
  EXPECT_EQ(app.Messages(), std::vector<std::string>{notSaved});
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 3);
  EXPECT_EQ(manager.clipBinItems.size(), 3u);
  EXPECT_EQ(TempFolder::Read(itemFile), kept);
  Select(0);
  bin.DeleteSelectedItem();
  EXPECT_EQ(app.Messages(), (std::vector<std::string>{notSaved, notSaved}));
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 2);
  EXPECT_EQ(std::string(bin.m_arrPaths[0]), tone);
  EXPECT_EQ(TempFolder::Read(itemFile), kept);
  // Once it can be written again, the next change writes every item.
  ASSERT_TRUE(SetFileAttributesA(itemFile.c_str(), FILE_ATTRIBUTE_NORMAL));
  Load({video});
  EXPECT_EQ(ItemFilePaths(), (std::vector<std::string>{tone, picture, video}));
  EXPECT_EQ(app.Messages().size(), 2u);
  // A bin without an item file has nothing to say.
  bin.m_strItemFile = "";
  Select(0);
  bin.DeleteSelectedItem();
  EXPECT_EQ(app.Messages().size(), 2u);
}

TEST_F(ClipBinTest, ADoubleClickOnTheSelectedCellAddsItToTheTimeline) {
  Load({video});
  const Gdiplus::RectF cell = bin.m_grid.m_arrCells[0];
  const CPoint p(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 3));
  driver.DoubleClick(bin.m_grid.m_hWnd, p);
  driver.PumpUntilIdle();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, 2u);
  EXPECT_EQ(sent[0].path, video);
}

TEST_F(ClipBinTest, AddingToTheMediaLibraryTellsTheRegisteredWindows) {
  manager.AddNotifyWindow(timeline);
  Load({tone});
  Select(0);
  bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_LIBRARY, 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(UM_ADD_TO_MEDIA_LIBRARY));
  EXPECT_EQ(sent[0].kind, 0);
  EXPECT_EQ(sent[0].path, tone);
}

TEST_F(ClipBinTest, RemovingKeepsCaptionsPicturesAndTheItemFileTogether) {
  const std::string tone2 = folder / "media/tone2.wav";
  std::filesystem::copy_file(tone, tone2);
  Load({tone, video, tone2, picture});
  void* videoThumb = bin.m_arrThumbs[1];
  Select(0);  // an audio item: the shared picture stays for the other one
  bin.SendMessage(WM_COMMAND, ID_CLIP_REMOVE, 0);
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 3);
  EXPECT_EQ(bin.m_arrThumbs[0], videoThumb);
  EXPECT_EQ(std::string(bin.m_arrNames[0]), "clip.avi");
  EXPECT_EQ(bin.m_arrThumbs[1], bin.m_pAudioIcon);
  EXPECT_EQ(std::string(bin.m_arrNames[2]), "still.png");
  EXPECT_EQ(bin.m_grid.m_nSelected, -1);
  EXPECT_EQ(bin.m_grid.m_nItemCount, 3);
  EXPECT_EQ(ItemFilePaths(), (std::vector<std::string>{video, tone2, picture}));
  EXPECT_TRUE(std::filesystem::exists(tone));  // the file itself stays
  for (int i = 0; i < 3; ++i) {
    Select(0);
    bin.DeleteSelectedItem();
  }
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 0);
  EXPECT_TRUE(manager.clipBinItems.empty());
  EXPECT_TRUE(ItemFilePaths().empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "project.clx"));
}

TEST_F(ClipBinTest, OpeningAProjectShowsExactlyTheFilesOfItsItemFile) {
  Load({video, tone});
  const std::string other = folder / "other.clx";
  std::string bytes = ItemFileBytes({picture, tone});
  bytes += "partial";  // a trailing partial record is ignored
  WriteFile("other.clx", bytes);
  bin.m_strItemFile = other.c_str();
  bin.LoadItemList();
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 2);
  EXPECT_EQ(std::string(bin.m_arrPaths[0]), picture);
  EXPECT_EQ(std::string(bin.m_arrNames[1]), "tone.wav");
  EXPECT_EQ(manager.clipBinItems.size(), 2u);
  EXPECT_NE(PanelText(manager.clipBinItems[0]->id, 32), CString("0123456789ABCDEF0123456789ABCDEF"));  // new ids
  EXPECT_EQ(TempFolder::Read(other), bytes);                                                           // not rewritten
  // A missing item file leaves the bin empty.
  bin.m_strItemFile = (folder / "none.clx").c_str();
  bin.LoadItemList();
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 0);
  EXPECT_EQ(bin.m_grid.m_nItemCount, 0);
}

// Files of an opened project that cannot be read now (a drive not mounted, a folder moved) stay
// in the bin, shown as missing, and in its item file through later imports and removals; the user
// is told which they are.
TEST_F(ClipBinTest, FilesThatCannotBeReadNowStayAsMissingItems) {
  const std::string gone = folder / "unmounted/clip.mp4";
  const std::string broken = WriteFile("media/broken.png", "\x89PNG but nothing more of a picture");
  const std::string itemFile = WriteFile("opened.clx", ItemFileBytes({video, gone, broken, tone}));
  bin.m_strItemFile = itemFile.c_str();
  bin.LoadItemList();
  EXPECT_EQ(app.Messages(),
            (std::vector<std::string>{"These files cannot be read now; they stay in the clip bin, shown as missing: " +
                                      gone + ", " + broken}));
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 4);
  EXPECT_EQ(std::string(bin.m_arrNames[1]), "clip.mp4 (missing)");
  EXPECT_EQ(std::string(bin.m_arrNames[2]), "broken.png (missing)");
  EXPECT_EQ(bin.m_arrThumbs[1], nullptr);
  EXPECT_TRUE(bin.IsMissing(1) && bin.IsMissing(2) && !bin.IsMissing(0) && !bin.IsMissing(3));
  EXPECT_EQ(bin.m_grid.m_nItemCount, 4);
  // A missing item cannot go to the timeline; it says why.
  Select(1);
  bin.SendMessage(WM_COMMAND, ID_CLIP_ADD_TO_TIMELINE, 0);
  EXPECT_EQ(app.Messages().back(), "The file is missing: " + gone);
  EXPECT_TRUE(sent.empty());
  // An import and a removal rewrite the item file with the missing items in it.
  Load({picture});
  EXPECT_EQ(ItemFile(itemFile), (std::vector<std::string>{video, gone, broken, tone, picture}));
  Select(0);
  bin.DeleteSelectedItem();
  EXPECT_EQ(ItemFile(itemFile), (std::vector<std::string>{gone, broken, tone, picture}));
  EXPECT_TRUE(bin.IsMissing(0) && !bin.IsMissing(2));
  // A missing item can be removed like any other.
  Select(0);
  bin.DeleteSelectedItem();
  EXPECT_EQ(ItemFile(itemFile), (std::vector<std::string>{broken, tone, picture}));
}

// An item file far longer than any bin's (damaged) is not read: the user is told, the bin stays
// empty, and the file is not written over by the next import.
TEST_F(ClipBinTest, AnItemFileTooLongForABinIsReportedAndKept) {
  const std::string itemFile = WriteFile("huge.clx", "");
  std::filesystem::resize_file(itemFile, static_cast<uintmax_t>(CClipBinDlg::kMaxItemFileBytes) + ClipBinItem::kSize);
  bin.m_strItemFile = itemFile.c_str();
  bin.LoadItemList();
  EXPECT_EQ(app.Messages(),
            (std::vector<std::string>{"The file is damaged or too large and is not read: " + itemFile}));
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 0);
  Load({tone});
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 1);
  EXPECT_EQ(std::filesystem::file_size(itemFile),
            static_cast<uintmax_t>(CClipBinDlg::kMaxItemFileBytes) + ClipBinItem::kSize);
}

TEST_F(ClipBinTest, VoiceRecordingsAreNamedByTimeAndDeletedWhenCancelled) {
  CString recordedTo;
  int answer = IDCANCEL;
  GetPanelSeams().recordVoice = [&](const CString& file) {
    recordedTo = file;
    std::filesystem::copy_file(tone, std::string(file));
    return answer;
  };
  bin.SendMessage(WM_COMMAND, ID_CLIP_RECORD_AUDIO, 0);
  const std::string name = std::filesystem::path(std::string(recordedTo)).filename().string();
  EXPECT_EQ(std::filesystem::path(std::string(recordedTo)).parent_path(), std::filesystem::path(folder / "Temp"));
  ASSERT_EQ(name.size(), std::string("20240101_120000.mp3").size());
  EXPECT_EQ(name[8], '_');
  EXPECT_FALSE(std::filesystem::exists(std::string(recordedTo)));
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 0);
  answer = IDOK;
  bin.SendMessage(WM_COMMAND, IDC_CLIPBIN_RECORDVOICE, 0);  // the hidden button's command still works
  bin.WaitForLoader();
  driver.PumpUntilIdle();
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
  EXPECT_EQ(bin.m_arrThumbs[0], bin.m_pAudioIcon);
  for (int id : {IDC_CLIPBIN_RECORDVOICE, IDC_CLIPBIN_WEBCAPTURE, IDC_CLIPBIN_RECORDSCREEN})
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(bin.m_hWnd, id)));
  EXPECT_FALSE(bin.m_listItems.IsWindowVisible());
}

TEST_F(ClipBinTest, SamplesOfTheProgramFolderAreLoadedAtStartUp) {
  std::filesystem::create_directories(folder / "datas/samples");
  std::filesystem::copy_file(picture, folder / "datas/samples/sample.png");
  bin.LoadSamples();
  bin.WaitForLoader();
  driver.PumpUntilIdle();
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
  EXPECT_EQ(std::string(bin.m_arrPaths[0]), folder / "datas/samples/sample.png");
}

TEST_F(ClipBinTest, TheProgramFolderShipsAVideoAPictureAndATuneAsSamples) {
  bin.m_strAppFolder = MONTARO_PROGRAM_DIR;
  bin.LoadSamples();
  bin.WaitForLoader();
  driver.PumpUntilIdle();
  ASSERT_EQ(bin.m_arrPaths.GetSize(), 3);
  std::map<std::string, Gdiplus::Image*> pictures;
  for (INT_PTR i = 0; i < bin.m_arrNames.GetSize(); ++i)
    pictures[std::string(bin.m_arrNames[i])] = static_cast<Gdiplus::Image*>(bin.m_arrThumbs[i]);
  ASSERT_EQ(pictures.size(), 3u);
  // The video gets its first picture, the picture itself (its 640 x 480 kept within a third of the
  // 1920 x 1080 screen, the most a cell draws), the tune the audio picture.
  ASSERT_TRUE(pictures.count("Fractal.mp4"));
  ASSERT_NE(pictures["Fractal.mp4"], nullptr);
  EXPECT_NE(pictures["Fractal.mp4"], static_cast<Gdiplus::Image*>(bin.m_pAudioIcon));
  ASSERT_TRUE(pictures.count("Garden.jpg"));
  ASSERT_NE(pictures["Garden.jpg"], nullptr);
  EXPECT_EQ(pictures["Garden.jpg"]->GetWidth(), 480u);
  EXPECT_EQ(pictures["Garden.jpg"]->GetHeight(), 360u);
  ASSERT_TRUE(pictures.count("Tune.mp3"));
  EXPECT_EQ(pictures["Tune.mp3"], static_cast<Gdiplus::Image*>(bin.m_pAudioIcon));
  EXPECT_NE(bin.m_pAudioIcon, nullptr);
  EXPECT_TRUE(user::TestDriver::SavePng(bin.m_hWnd, false, PanelPngPath("clipbin_samples.png")));
}

TEST_F(ClipBinTest, LayoutOfTheMenuButtonHeaderButtonsAndGrid) {
  EXPECT_EQ(bin.m_rcMenuButton, CRect(2, 0, 26, 24));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bin.m_rcHeaderButtons[k], CRect(56 + 52 * k, 2, 88 + 52 * k, 34));
  CRect client;
  bin.GetClientRect(&client);
  EXPECT_EQ(bin.m_rcContent, CRect(20, 34, client.right - 20, client.bottom - 20));
  CRect grid;
  bin.m_grid.GetWindowRect(&grid);
  bin.ScreenToClient(&grid);
  EXPECT_EQ(grid, bin.m_rcContent);
  // A header button under the pointer is filled with the grey gradient.
  driver.MouseMove(bin.m_hWnd, CPoint(58, 30));
  driver.PumpUntilIdle();
  const COLORREF hot = ClientPixel(bin.m_hWnd, 58, 30);
  EXPECT_NE(hot, RGB(162, 162, 162));
  EXPECT_EQ(GetRValue(hot), GetGValue(hot));
}

}  // namespace
