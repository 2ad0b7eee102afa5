// The reader of the shipped data files: text lines and whole texts in either encoding, and
// pictures that are read or reported missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "TempFolder.h"

TEST(AppDataReader, LinesAreAppendedInEitherEncoding) {
  TempFolder dir;
  // Split at each "\r\n" this gives five pieces: the comment line, "first\tline", an empty line,
  // "second" and an empty piece at the end. With "kept" in front that makes six. Comment lines and
  // empty lines are not dropped.
  dir.Write("plain.dat", "// comment\r\nfirst\tline\r\n\r\nsecond\r\n");
  // "a\r\nb" in UTF-16 little-endian with its mark.
  dir.Write("wide.dat", std::string("\xFF\xFE"
                                    "a\0\r\0\n\0b\0",
                                    10));
  CStringArray lines;
  lines.Add("kept");
  ASSERT_EQ(CEncryptAppDataManager::ReadLines((dir / "plain.dat").c_str(), "\r\n", &lines), 1);
  ASSERT_EQ(lines.GetSize(), 6);
  EXPECT_EQ(lines[0], CString("kept"));
  EXPECT_EQ(lines[2], CString("first\tline"));
  EXPECT_EQ(lines[3], CString(""));
  EXPECT_EQ(lines[5], CString(""));  // after the last separator
  CStringArray wide;
  ASSERT_EQ(CEncryptAppDataManager::ReadLines((dir / "wide.dat").c_str(), "\r\n", &wide), 1);
  ASSERT_EQ(wide.GetSize(), 2);
  EXPECT_EQ(wide[1], CString("b"));

  CStringArray none;
  // A missing file returns 0 and adds nothing to the array.
  EXPECT_EQ(CEncryptAppDataManager::ReadLines((dir / "absent.dat").c_str(), "\r\n", &none), 0);
  EXPECT_EQ(none.GetSize(), 0);
  EXPECT_EQ(CEncryptAppDataManager::ReadLines((dir / "plain.dat").c_str(), "\r\n", nullptr), 0);
}

TEST(AppDataReader, TheWholeTextComesBackAsStored) {
  TempFolder dir;
  const std::string text = "{ style one }\r\n{ style two }\r\n";
  dir.Write("styles.dat", text);
  // The old value shows that ReadText replaces the string, where ReadLines appends to its array.
  CString read = "old";
  ASSERT_EQ(CEncryptAppDataManager::ReadText((dir / "styles.dat").c_str(), &read), 1);
  EXPECT_EQ(read, CString(text.c_str()));
  // A failed read also clears the string, so no stale text is left in it.
  EXPECT_EQ(CEncryptAppDataManager::ReadText((dir / "absent.dat").c_str(), &read), 0);
  EXPECT_TRUE(read.IsEmpty());
  dir.Write("empty.dat", "");
  read = "old";
  // An empty file is a successful read of an empty text. Only the return value tells it from a
  // missing file.
  EXPECT_EQ(CEncryptAppDataManager::ReadText((dir / "empty.dat").c_str(), &read), 1);
  EXPECT_TRUE(read.IsEmpty());
}

TEST(AppDataReader, LinesEndedByANewlineAloneSplitLikeWindowsLines) {
  TempFolder dir;
  dir.Write("unix.dat", "first\nsecond\r\nthird");
  CStringArray lines;
  // The separator passed is "\r\n", yet the lone "\n" splits too and no "\r" stays in the lines.
  // The text does not end in a separator, so no empty piece follows "third".
  ASSERT_EQ(CEncryptAppDataManager::ReadLines((dir / "unix.dat").c_str(), "\r\n", &lines), 1);
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(lines[0], CString("first"));
  EXPECT_EQ(lines[1], CString("second"));
  EXPECT_EQ(lines[2], CString("third"));
}

TEST(AppDataReader, PicturesAreReadWhateverTheirExtensionOrNullWhenUnreadable) {
  TempFolder dir;
  Gdiplus::Bitmap picture(5, 3, Gdiplus::PixelFormat32bppARGB);
  // A PNG under a .dat name: the kind of picture has to be found from the contents, not from the
  // extension.
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(&picture, "image/png", (dir / "mask.dat").c_str()), 1);
  // The caller owns the returned image, hence the unique_ptr.
  std::unique_ptr<Gdiplus::Image> read(CEncryptAppDataManager::LoadImage((dir / "mask.dat").c_str()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetWidth(), 5u);
  EXPECT_EQ(read->GetHeight(), 3u);

  dir.Write("text.dat", "no picture");
  dir.Write("empty.dat", "");
  std::string png = TempFolder::Read(dir / "mask.dat");
  // Half a PNG still starts with a valid signature, so this case fails only if the reader notices
  // that the picture data is incomplete.
  dir.Write("cut.dat", png.substr(0, png.size() / 2));
  for (const char* name : {"text.dat", "empty.dat", "cut.dat", "absent.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CEncryptAppDataManager::LoadImage((dir / name).c_str()), nullptr);
    EXPECT_EQ(ReadAppDataImage((dir / name).c_str()), nullptr);
  }
  std::unique_ptr<Gdiplus::Bitmap> bitmap(ReadAppDataImage((dir / "mask.dat").c_str()));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 5u);
}
