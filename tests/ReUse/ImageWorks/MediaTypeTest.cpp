/*
 * Checks free functions on C strings: one turns a path's extension into a media type number, one
 * looks an extension up in a semicolon-separated list, one copies the file name out of a path, and
 * one reads an integer. Each is also given a null pointer, for which 0 is expected.
 */
#include "ReUse/ImageWorks/MediaType.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(MediaType, ExtensionTable) {
  struct Case {
    const char* path;
    int type;
  };
  // Letter case is ignored, and only the part after the last dot counts. A dot in a folder name, a
  // leading dot with no name before it, and a trailing dot all give 0.
  const Case cases[] = {
      {"C:\\music\\song.mp3", 1},
      {"song.Mp3", 1},
      {"SONG.MP3", 1},
      {"a.midi", 1},
      {"a.rmi", 2},
      {"photo.jpeg", 3},
      {"photo.JPG", 3},
      {"x.tif", 3},
      {"notes.txt", 4},
      {"letter.rtf", 9},
      {"film.mkv", 5},
      {"film.MPEG", 5},
      {"a.rm", 6},
      {"a.rmvb", 6},
      {"a.dat", 6},
      {"VIDEO_TS/a.vob", 6},
      {"a.flv", 7},
      {"a.swf", 7},
      {"page.mht", 8},
      {"sheet.xls", 8},
      {"deck.pps", 8},
      {"old.rft", 8},
      {"a.xyz", 0},
      {"archive.tar.gz", 0},
      {"/home/user.name/file", 0},
      {".mp3", 0},
      {"song.", 0},
      {"noextension", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMediaTypeByExtension(c.path), c.type) << c.path;
  EXPECT_EQ(GetMediaTypeByExtension(nullptr), 0);
}

TEST(MediaType, MatchExtensionList) {
  EXPECT_EQ(MatchExtensionList("mp3", "*.wav;*.MP3"), 1);
  EXPECT_EQ(MatchExtensionList("mp3", "wav;mp3"), 1);  // bare entries
  EXPECT_EQ(MatchExtensionList("mp", "*.mp3"), 0);
  EXPECT_EQ(MatchExtensionList("mp3", "*.mp3x"), 0);
  // The empty entry after the last semicolon must not match an empty extension.
  EXPECT_EQ(MatchExtensionList("", "*.mp3;"), 0);
  EXPECT_EQ(MatchExtensionList(nullptr, "*.mp3"), 0);
  EXPECT_EQ(MatchExtensionList("mp3", nullptr), 0);
  // An entry is compared in its first 255 characters only.
  const std::string longEntry(300, 'a');
  EXPECT_EQ(MatchExtensionList(std::string(255, 'a').c_str(), ("*." + longEntry).c_str()), 1);
  // Fails although both texts are equal: the entry is cut to 255 characters, the extension is not.
  EXPECT_EQ(MatchExtensionList(longEntry.c_str(), ("*." + longEntry).c_str()), 0);
}

TEST(MediaType, ExtractFileName) {
  struct Case {
    const char* path;
    int result;
    const char* name;
  };
  // A separator at the very start does not count, so "/root" gives 0, while "dir/" succeeds with
  // an empty name.
  const Case cases[] = {{"C:\\dir\\file.txt", 1, "file.txt"},
                        {"/a/b/c.png", 1, "c.png"},
                        {"dir/", 1, ""},
                        {"mixed\\x/y", 1, "y"},
                        {"file.txt", 0, nullptr},
                        {"/root", 0, nullptr},
                        {"", 0, nullptr}};
  for (const Case& c : cases) {
    // A non-null marker, so a null afterwards proves the function wrote it.
    char* name = reinterpret_cast<char*>(1);
    EXPECT_EQ(ExtractFileName(c.path, &name), c.result) << c.path;
    if (c.name) {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.name);
      // The caller owns the returned name and frees it with delete[].
      delete[] name;
    } else {
      EXPECT_EQ(name, nullptr) << c.path;
    }
  }
  char* untouched = reinterpret_cast<char*>(1);
  EXPECT_EQ(ExtractFileName(nullptr, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<char*>(1));
}

TEST(MediaType, ParseIntOrZero) {
  EXPECT_EQ(ParseIntOrZero(nullptr), 0);
  EXPECT_EQ(ParseIntOrZero("  -42abc"), -42);
  EXPECT_EQ(ParseIntOrZero("+17"), 17);
  EXPECT_EQ(ParseIntOrZero("x12"), 0);
  EXPECT_EQ(ParseIntOrZero(""), 0);
  // Out-of-range numbers stop at the limits of int instead of wrapping.
  EXPECT_EQ(ParseIntOrZero("99999999999999999999"), INT_MAX);
  EXPECT_EQ(ParseIntOrZero("-99999999999"), INT_MIN);
}
