// The start-up loading of the effect lists and pictures: from the data the program folder ships,
// and from missing, empty and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Montaro/VideoEffect/EffectReferences.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/StringManager.h"
#include "TempFolder.h"
#include "VideoEffectTestSupport.h"

namespace fxtest {

// The manager is built and loaded on the first call, and that same object is returned on each
// later one, so the tests that use it share a single load of the shipped data. A change one test
// makes to it is seen by the next, so callers should treat it as read-only. It lives on the heap
// and is not deleted, so its destructor does not run while the program exits.
CVideoEffectManager& ShippedManager() {
  static CVideoEffectManager* manager = [] {
    auto* m = new CVideoEffectManager;
    m->LoadShippedData(MONTARO_PROGRAM_DIR);
    return m;
  }();
  return *manager;
}

}  // namespace fxtest

namespace {

using fxtest::ShippedManager;

// Writes a small PNG picture of one colour.
void WritePicture(const std::string& path, int w, int h, uint32_t argb) {
  auto picture = fxtest::MakeFlatFrame(w, h, argb);
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(picture.get(), "image/png", CString(path.c_str())), 1) << path;
}

TEST(ShippedEffectData, ListsNameEveryEffectAndPartPicture) {
  CVideoEffectManager& m = ShippedManager();
  // The sizes are asserted rather than expected because the loop below indexes up to 106 and a
  // shorter list would be read past its end.
  ASSERT_EQ(m.effectCaptions.GetSize(), 107);
  ASSERT_EQ(m.effectNames.GetSize(), 107);
  EXPECT_EQ(m.effectNames[2], CString("None"));
  for (INT_PTR i = 0; i < 107; ++i) {
    EXPECT_FALSE(m.effectNames[i].IsEmpty()) << i;
    EXPECT_LT(m.effectNames[i].GetLength(), 40) << i;  // fits an entry's name field
  }
  // Part pictures 0 to 34 are used by the overlays, the texture relief and the floor reflection.
  ASSERT_EQ(m.partImageNames.GetSize(), 35);
  ASSERT_EQ(m.partImages.GetSize(), 35);
  // An unreadable picture still takes a slot, holding null, so the size check alone would not
  // notice a failed load.
  for (INT_PTR i = 0; i < 35; ++i) EXPECT_NE(m.partImages[i], nullptr) << "part picture " << i;
  // One gallery picture per effect id.
  ASSERT_EQ(m.frameStyleImages.GetSize(), 107);
  for (INT_PTR i = 0; i < 107; ++i) EXPECT_NE(m.frameStyleImages[i], nullptr) << "gallery picture " << i;
  // The particle pictures, among them the "16" that a new particle effect shows.
  EXPECT_EQ(m.folderImages.GetSize(), m.folderImageTitles.GetSize());
  EXPECT_GE(CStringManager::FindInStringArray(&m.folderImageTitles, "16", TRUE), 0);
  ASSERT_NE(m.defaultImage, nullptr);
  EXPECT_GT(m.defaultImage->GetWidth(), 0u);
}

TEST(ShippedEffectData, NewParticleAndPictureBlocksReferToTheLoadedPictures) {
  CVideoEffectManager& m = ShippedManager();
  // A block stores no pointers but 32-bit reference numbers. Resolve turns a number and its
  // expected kind back into the object. A particle block holds the picture list at offset 0, the
  // folder table at 4, the chosen picture at 8 and its title at 12.
  std::vector<uint8_t> particles = m.CreateDefaultParams(17);
  // Titles and pictures run in parallel, so the index found among the titles also selects the
  // picture.
  int index = CStringManager::FindInStringArray(&m.folderImageTitles, "16", TRUE);
  ASSERT_GE(index, 0);
  EXPECT_EQ(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(particles.data(), 0)), EffectRefKind::FolderImages),
      &m.folderImages);
  EXPECT_EQ(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(particles.data(), 4)), EffectRefKind::FolderTable),
      &m.folderTable);
  EXPECT_EQ(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(particles.data(), 8)), EffectRefKind::Picture),
      m.folderImages[index]);
  // The result is cast by hand, so the type named here must match the kind asked for.
  auto* title = static_cast<CString*>(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(particles.data(), 12)), EffectRefKind::Text));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, CString("16"));

  // A picture block has a shorter head: the picture at offset 0 and the text of its path at 4.
  std::vector<uint8_t> picture = m.CreateDefaultParams(612);
  EXPECT_EQ(CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(picture.data(), 0)), EffectRefKind::Picture),
            m.defaultImage);
  auto* path = static_cast<CString*>(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(picture.data(), 4)), EffectRefKind::Text));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(*path, m.defaultImagePath);
}

TEST(EffectDataReader, ReadsLinesWrittenWithEitherLineEnd) {
  TempFolder dir;
  // Both files hold the same four lines. The note and the blank line are dropped, which leaves two
  // rows. The separator passed below is the two-character one in both cases, so the file with bare
  // line feeds shows that these split as well.
  std::string unix = dir.Write("unix.dat", "a\tb\n// note\n\nc\td\n");
  std::string dos = dir.Write("dos.dat", "a\tb\r\n// note\r\n\r\nc\td\r\n");
  for (const std::string& path : {unix, dos}) {
    CStringArray lines;
    ASSERT_EQ(CEncryptAppDataManager::ReadLines(CString(path.c_str()), "\r\n", &lines), 1);
    CVideoEffectManager m;
    // Filling effectTable fills the two arrays checked next: the first column goes to
    // effectCaptions and the second to effectNames, so the row "c", tab, "d" lands at index 1 of
    // each.
    CFileDataManager::ParseTabTable(&lines, &m.effectTable);
    ASSERT_EQ(m.effectCaptions.GetSize(), 2) << path;
    EXPECT_EQ(m.effectCaptions[1], CString("c"));
    EXPECT_EQ(m.effectNames[1], CString("d"));
  }
  // A missing file is reported by the return value 0, and the list stays empty.
  CStringArray none;
  EXPECT_EQ(CEncryptAppDataManager::ReadLines(CString((dir / "missing.dat").c_str()), "\r\n", &none), 0);
  EXPECT_EQ(none.GetSize(), 0);
  CString text;
  EXPECT_EQ(CEncryptAppDataManager::ReadText(CString(dos.c_str()), &text), 1);
  // ReadText, unlike ReadLines, keeps the line ends: the first five characters are a, tab, b,
  // carriage return and line feed.
  EXPECT_EQ(text.Left(5), CString("a\tb\r\n"));
}

TEST(EffectDataReader, PicturesThatCannotBeReadAreNull) {
  TempFolder dir;
  WritePicture(dir / "good.dat", 4, 3, 0xFF112233);
  dir.Write("text.dat", "not a picture at all");
  dir.Write("empty.dat", "");
  // A PNG file opens with an 8-byte signature and a 25-byte header chunk, 33 bytes together.
  // Cutting at 30 therefore leaves a file that starts like a picture but ends before any pixel
  // data.
  std::string damaged = TempFolder::Read(dir / "good.dat").substr(0, 30);
  dir.Write("cut.dat", damaged);
  // The caller owns the loaded picture, hence the unique_ptr.
  std::unique_ptr<Gdiplus::Image> good(CEncryptAppDataManager::LoadImage(CString((dir / "good.dat").c_str())));
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->GetWidth(), 4u);
  for (const char* name : {"text.dat", "empty.dat", "cut.dat", "missing.dat"}) {
    EXPECT_EQ(CEncryptAppDataManager::LoadImage(CString((dir / name).c_str())), nullptr) << name;
  }
}

TEST(EffectLoading, MissingOrEmptyGalleryPicturesKeepTheirIndex) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "FS");
  // The two good pictures differ in width, 2 and 3, so that the width read at the end tells which
  // file a slot holds.
  WritePicture(dir / "FS/first.dat", 2, 2, 0xFFFF0000);
  dir.Write("FS/second.dat", "");
  WritePicture(dir / "FS/fourth.dat", 3, 3, 0xFF00FF00);
  CVideoEffectManager m;
  CStringArray names;
  for (const char* n : {"first", "second", "third", "fourth"}) names.Add(n);
  // The file effect.dat is never written here. Its path only tells the loader where to look: the
  // pictures are taken from the FS folder beside it, each as its name plus ".dat".
  m.LoadFrameStyles(CString((dir / "effect.dat").c_str()), &names);
  ASSERT_EQ(m.frameStyleImages.GetSize(), 4);
  EXPECT_NE(m.frameStyleImages[0], nullptr);
  EXPECT_EQ(m.frameStyleImages[1], nullptr);  // empty file
  EXPECT_EQ(m.frameStyleImages[2], nullptr);  // missing file
  ASSERT_NE(m.frameStyleImages[3], nullptr);
  EXPECT_EQ(static_cast<Gdiplus::Image*>(m.frameStyleImages[3])->GetWidth(), 3u);
}

TEST(EffectLoading, UnreadablePartPicturesKeepTheLaterNumbers) {
  TempFolder dir;
  // A part's number is its row among the lines kept. The skipped line takes no number, so Two is 2
  // and Three is 3. Three has no tab, and its picture name must still be added as an empty string,
  // or the two columns would differ in length.
  dir.Write("fpinfo.dat", "Zero\tp0\r\nOne\tp1\r\n// skipped\r\nTwo\tp2\r\nThree\r\n");
  std::filesystem::create_directories(dir / "Fpts");
  WritePicture(dir / "Fpts/p0.dat", 2, 2, 0xFF000000);
  dir.Write("Fpts/p1.dat", "damaged");
  WritePicture(dir / "Fpts/p2.dat", 5, 5, 0xFFFFFFFF);
  CVideoEffectManager m;
  m.LoadPartTable(CString((dir / "fpinfo.dat").c_str()), CString((dir / "Fpts").c_str()));
  ASSERT_EQ(m.partImageNames.GetSize(), 4);
  EXPECT_EQ(m.partTableColumn1[3], CString("Three"));
  EXPECT_EQ(m.partImageNames[3], CString(""));  // a missing column reads empty
  ASSERT_EQ(m.partImages.GetSize(), 4);
  EXPECT_NE(m.partImages[0], nullptr);
  EXPECT_EQ(m.partImages[1], nullptr);
  ASSERT_NE(m.partImages[2], nullptr);
  // Width 5 belongs to p2 alone, so the null at index 1 was kept and p2 did not move down into it.
  EXPECT_EQ(static_cast<Gdiplus::Image*>(m.partImages[2])->GetWidth(), 5u);
  EXPECT_EQ(m.partImages[3], nullptr);
}

TEST(EffectLoading, FolderPicturesComeWithTheirTitles) {
  TempFolder dir;
  WritePicture(dir / "16.dat", 6, 6, 0xFFFFFF00);
  WritePicture(dir / "02.dat", 2, 2, 0xFF0000FF);
  dir.Write("03.dat", "junk");
  dir.Write("notes.txt", "not listed");
  // This is a folder whose name ends like a picture's. Neither it nor notes.txt may be listed,
  // which leaves the titles 16, 02 and 03.
  std::filesystem::create_directories(dir / "sub.dat");
  CVideoEffectManager m;
  m.LoadFolderImages(CString(dir.path().c_str()));
  ASSERT_EQ(m.folderImageTitles.GetSize(), 3);
  ASSERT_EQ(m.folderImages.GetSize(), 3);
  // Entries are looked up by title, so the test does not depend on the order in which the folder
  // is listed.
  int index = CStringManager::FindInStringArray(&m.folderImageTitles, "16", TRUE);
  ASSERT_GE(index, 0);
  EXPECT_EQ(static_cast<Gdiplus::Image*>(m.folderImages[index])->GetWidth(), 6u);
  int junk = CStringManager::FindInStringArray(&m.folderImageTitles, "03", TRUE);
  ASSERT_GE(junk, 0);
  EXPECT_EQ(m.folderImages[junk], nullptr);
}

TEST(EffectLoading, AnEmptyProgramFolderLeavesEmptyListsAndNullBlocksStaySafe) {
  TempFolder dir;
  CVideoEffectManager m;
  m.LoadShippedData(CString(dir.path().c_str()));
  EXPECT_EQ(m.effectCaptions.GetSize(), 0);
  EXPECT_EQ(m.partImages.GetSize(), 0);
  EXPECT_EQ(m.frameStyleImages.GetSize(), 0);
  EXPECT_EQ(m.folderImages.GetSize(), 0);
  EXPECT_EQ(m.defaultImage, nullptr);
  // The path is set even though no file is there.
  EXPECT_EQ(m.defaultImagePath, CString((dir.path() + "/Datas/Effect/DefaultImdr.dat").c_str()));
  // Without a picture titled "16" a particle block names no picture, and the effect draws nothing.
  std::vector<uint8_t> block = m.CreateDefaultParams(17);
  // Reference 0 stands for no picture.
  EXPECT_EQ(ReadBlockInt(block.data(), 8), 0);
  auto frame = fxtest::MakeFrame(20, 20);
  const auto before = fxtest::Pixels(frame.get());
  fxtest::Apply(m, 17, frame.get(), RECT{0, 0, 20, 20}, block.data());
  EXPECT_EQ(fxtest::Pixels(frame.get()), before);
}

TEST(EffectLoading, DamagedListFilesLoadWhatTheyHold) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "Datas/Effect/lang_ef");
  // Binary junk, a line without tabs, overlong fields and a UTF-16 file.
  std::string junk(3000, '\0');
  // The formula gives bytes from 1 to 255 and no zero: 1, 132, 8 and so on. As 131 and 255 share
  // no factor, all 255 values appear before the series repeats, tabs and line ends among them.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) % 255 + 1);
  dir.Write("Datas/Effect/effect.dat", junk + "\r\nplain line\r\n" + std::string(100000, 'x') + "\tname\r\n");
  // The length 12 is given because the text contains zero bytes and would otherwise end at the
  // first. The literal is split after \xFE because the following A would be read as another hex
  // digit.
  dir.Write("Datas/Effect/lang_ef/eng.dat", std::string("\xFF\xFE"
                                                        "A\0\t\0B\0\r\0\n\0",
                                                        12));
  dir.Write("Datas/Effect/fpinfo.dat", "\t\t\t\r\n\r\n");
  // Only the signature of a GIF file, with no picture behind it.
  dir.Write("Datas/Effect/DefaultImdr.dat", "GIF89a");
  CVideoEffectManager m;
  m.LoadShippedData(CString(dir.path().c_str()));
  // How many rows the junk yields is left open. The columns must match in length, and the two
  // lines after the junk account for the minimum of 2.
  EXPECT_EQ(m.effectCaptions.GetSize(), m.effectNames.GetSize());
  EXPECT_GE(m.effectCaptions.GetSize(), 2);
  EXPECT_EQ(m.frameStyleImages.GetSize(), 1);  // one English line: "A"
  EXPECT_EQ(m.frameStyleImages[0], nullptr);
  EXPECT_EQ(m.partImages.GetSize(), m.partImageNames.GetSize());
  EXPECT_EQ(m.defaultImage, nullptr);
}

}  // namespace
