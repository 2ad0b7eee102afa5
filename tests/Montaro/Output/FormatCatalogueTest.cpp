/*
 * Checks how pages of output format profiles are read from XML and turned into the encoder lists a
 * user picks from. A catalogue is given a profile path and an image folder and then loaded; a
 * profile taken from it goes to FillEncoderLists, which splits the list texts into boxes and
 * selects the item matching each default. The first tests take that second half alone, on a
 * profile built in memory, and the later ones write or copy a page into a temporary folder and
 * load it. Both paths have to be set before the load, and the tests also rely on a loaded
 * catalogue keeping its first content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Output/FormatCatalogue.h"
#include "ReUse/GdiplusDrawing.h"
#include "tests/support/TempFolder.h"

namespace {

// Plain strings let a whole list be compared in one expectation.
std::vector<std::string> Items(const EncoderBox& box) {
  std::vector<std::string> out;
  for (const CString& item : box.items) out.push_back(item.str());
  return out;
}

// A box with nothing selected holds a negative index, which must not reach GetAt; the marker also
// tells that state from a selected item whose text is empty.
std::string Selected(const EncoderBox& box) {
  return box.selected < 0 ? std::string("<none>") : box.items.GetAt(box.selected).str();
}

// The lists hold display texts while the defaults are raw numbers: the frame rate in thousandths
// (25000 for 25 fps) and the bit rates in bits a second (1500000 for 1500 kbps). Each default here
// has a matching item, so a test can change one field and see the effect of that field alone.
FormatProfile VideoProfile() {
  FormatProfile p;
  p.videoEncoderList = "MPEG-4, H.264";
  p.frameRateList = "0 fps,15 fps,25 fps (PAL),29.97 fps,30 fps";
  p.resolutionList = "320*240,640*480,1280*720";
  p.videoBitrateList = "0 kbps,800 kbps,1500 kbps";
  p.audioEncoderList = "AAC,MP3";
  p.sampleRateList = "22050,44100,48000";
  p.channelList = "1 (Mono),2 (Stereo)";
  p.audioBitrateList = "64 kbps,128 kbps";
  p.videoEncoder = "H.264";
  p.frameRate = "25000";
  p.width = "640";
  p.height = "480";
  p.videoBitrate = "1500000";
  p.audioEncoder = "MP3";
  p.sampleRate = "44100";
  p.channels = "2";
  p.audioBitrate = "128000";
  return p;
}

TEST(FormatCatalogue, ListTextsSplitIntoTrimmedItems) {
  CStringArray items;
  // Blanks round an item go but empty items stay: the doubled comma gives the third of five items
  // and the trailing comma the last.
  SplitComboItems(" a , b,,c,", &items, ",");
  std::vector<std::string> got;
  for (const CString& s : items) got.push_back(s.str());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c", ""}));
  // The array still holds the five items from before, so this shows that a split replaces the old
  // content, and that an empty text gives no item rather than one empty item.
  SplitComboItems("", &items, ",");
  EXPECT_TRUE(items.IsEmpty());
}

// The item at the start index is looked at last, after the wrap, so -1 is the value that makes the
// search begin with the first item.
TEST(FormatCatalogue, PrefixSearchStartsAfterTheStartItemAndWraps) {
  CStringArray items;
  SplitComboItems("640*480 (4:3),640*480 (VGA),320*240", &items, ",");
  EXPECT_EQ(FindComboPrefix(items, 0, "640*480"), 1);  // the second item is looked at first
  EXPECT_EQ(FindComboPrefix(items, -1, "640*480"), 0);
  EXPECT_EQ(FindComboPrefix(items, 0, "320"), 2);
  // From 1 the search sees item 2, "320*240", which does not match, and then comes round to item
  // 0.
  EXPECT_EQ(FindComboPrefix(items, 1, "640"), 0);  // wraps round
  // The item has to begin with the searched text; an item that is itself the beginning of a longer
  // text does not match.
  EXPECT_EQ(FindComboPrefix(items, 0, "640*480 (VGA) and more"), -1);
  EXPECT_EQ(FindComboPrefix(items, 0, "640*480 (vga)"), 1);  // case is ignored
  EXPECT_EQ(FindComboPrefix(CStringArray(), 0, "x"), -1);
}

TEST(FormatCatalogue, DefaultsSelectTheirItems) {
  // Each row changes the defaults of a fresh profile and names the one box to look at. The numbers
  // are scaled before the prefix search: 29970 becomes "29.97" and finds "29.97 fps", 25000
  // becomes "25" and finds "25 fps (PAL)", and a bit rate of 999 loses its fraction and finds "0
  // kbps".
  struct Case {
    const char* what;
    void (*change)(FormatProfile*);
    // Index into EncoderLists::boxes.
    int box;
    const char* selected;
  } cases[] = {
      {"29970 shows two decimals", [](FormatProfile* p) { p->frameRate = "29970"; }, kBoxFrameRate, "29.97 fps"},
      {"25000 shows the integer", [](FormatProfile* p) { p->frameRate = "25000"; }, kBoxFrameRate, "25 fps (PAL)"},
      {"0 frame rate", [](FormatProfile* p) { p->frameRate = "0"; }, kBoxFrameRate, "0 fps"},
      {"empty frame rate", [](FormatProfile* p) { p->frameRate = ""; }, kBoxFrameRate, "0 fps"},
      {"bit rate in kbps", [](FormatProfile* p) { p->videoBitrate = "1500000"; }, kBoxVideoBitrate, "1500 kbps"},
      {"bit rate below 1000", [](FormatProfile* p) { p->videoBitrate = "999"; }, kBoxVideoBitrate, "0 kbps"},
      {"resolution",
       [](FormatProfile* p) {
         p->width = "1280";
         p->height = "720";
       },
       kBoxResolution, "1280*720"},
      {"channels by prefix", [](FormatProfile* p) { p->channels = "2"; }, kBoxChannels, "2 (Stereo)"},
      {"no matching item", [](FormatProfile* p) { p->sampleRate = "96000"; }, kBoxSampleRate, "<none>"},
      {"empty video encoder: first item", [](FormatProfile* p) { p->videoEncoder = ""; }, kBoxVideoEncoder, "MPEG-4"},
      {"empty audio encoder: first item", [](FormatProfile* p) { p->audioEncoder = ""; }, kBoxAudioEncoder, "AAC"},
      {"encoder by prefix, any case", [](FormatProfile* p) { p->videoEncoder = "h.2"; }, kBoxVideoEncoder, "H.264"},
      {"audio bit rate", [](FormatProfile* p) { p->audioBitrate = "64000"; }, kBoxAudioBitrate, "64 kbps"},
  };
  for (const Case& c : cases) {
    FormatProfile p = VideoProfile();
    c.change(&p);
    EncoderLists lists;
    FillEncoderLists(p, &lists);
    EXPECT_EQ(Selected(lists.boxes[c.box]), c.selected) << c.what;
    // This holds for the row without a matching item too: a default that is not found leaves its
    // box unselected but still filled and enabled.
    for (const EncoderBox& box : lists.boxes) {
      EXPECT_TRUE(box.filled) << c.what;
      EXPECT_TRUE(box.enabled) << c.what;
    }
  }
  EncoderLists lists;
  FillEncoderLists(VideoProfile(), &lists);
  EXPECT_EQ(Items(lists.boxes[kBoxVideoEncoder]), (std::vector<std::string>{"MPEG-4", "H.264"}));
}

TEST(FormatCatalogue, AProfileWithoutVideoDisablesTheVideoListsAndKeepsTheirItems) {
  EncoderLists lists;
  FillEncoderLists(VideoProfile(), &lists);
  FormatProfile audioOnly = VideoProfile();
  // The frame rate, resolution and bit rate texts stay in the profile, so it is the empty encoder
  // list alone that switches off the whole video group.
  audioOnly.videoEncoderList = "";
  // The same lists object is filled a second time, because what is kept from the first fill is the
  // point here.
  FillEncoderLists(audioOnly, &lists);
  EXPECT_TRUE(lists.boxes[kBoxVideoEncoder].items.IsEmpty());
  for (int b : {kBoxVideoEncoder, kBoxFrameRate, kBoxResolution, kBoxVideoBitrate})
    EXPECT_FALSE(lists.boxes[b].enabled) << b;
  EXPECT_EQ(Selected(lists.boxes[kBoxResolution]), "640*480");  // untouched
  EXPECT_TRUE(lists.boxes[kBoxSampleRate].enabled);

  // With fresh lists there is nothing to keep, so the boxes show their initial state: no items, no
  // selection, disabled.
  FormatProfile nothing;
  EncoderLists empty;
  FillEncoderLists(nothing, &empty);
  for (int b = 0; b < kEncoderBoxCount; ++b) {
    EXPECT_FALSE(empty.boxes[b].enabled) << b;
    EXPECT_EQ(empty.boxes[b].selected, -1) << b;
    EXPECT_TRUE(empty.boxes[b].items.IsEmpty()) << b;
  }
}

// A profile page's files in a program folder of its own.
struct ProfileFolder {
  // Members are initialised in the order of their declaration, and the two paths below are built
  // from this one, so it has to stay first.
  TempFolder dir;
  std::string datas = dir / "Datas";
  std::string images = datas + "/formatimage";
  // Creates "Datas" on the way, which the profile page is written into.
  ProfileFolder() { std::filesystem::create_directories(images); }
  // The content is PNG although the name ends in ".dat". A failed ASSERT leaves this helper but
  // not the calling test, which goes on with the failure recorded.
  void WritePicture(const std::string& icon) {
    Gdiplus::Bitmap picture(4, 3, Gdiplus::PixelFormat32bppARGB);
    ASSERT_EQ(CGdiplusDrawing::SaveImageAs(&picture, "image/png", CString((images + "/" + icon + ".dat").c_str())), 1);
  }
  // Writes the page each time, even for a catalogue that is already loaded; the test of repeated
  // loading depends on that.
  void Load(CFormatCatalogue* catalogue, const std::string& profileName, const std::string& text) {
    dir.Write("Datas/" + profileName, text);
    catalogue->m_strProfilePath = (datas + "/" + profileName).c_str();
    catalogue->m_strImageFolder = images.c_str();
    catalogue->LoadProfiles();
  }
};

TEST(FormatCatalogue, LoadsProfilesAndSkipsIncompleteOnes) {
  ProfileFolder folder;
  folder.WritePicture("mp4");
  std::filesystem::create_directories(folder.images + "/dir.dat");  // a folder is no picture
  // Two of these entries count, the first and "Twice". The others lack a format, lack a name, have
  // an empty name or are not a FormatInfo element. Attribute names are written in mixed case on
  // purpose: to XML "Format" and "FORMAT" are two different attributes, so the page stays
  // well-formed, yet both match the format.
  const char* text =
      "<Product>"
      "<FormatInfo ICON=\"mp4\" format=\".mp4\" other=\"1\"><name>MP4</name><description>d</description>"
      "<VideoEnclist>H.264</VideoEnclist><Resolution>640*480</Resolution><FrameRate>25 fps</FrameRate>"
      "<VideoBitrate>800 kbps</VideoBitrate><AudioEnclist>AAC</AudioEnclist><SampleRate>44100</SampleRate>"
      "<Channel>2</Channel><AudioBitrate>128 kbps</AudioBitrate>"
      "<EncParam><SampleRate>44100</SampleRate><Width>640</Width><Height>480</Height><AudioEncoder>AAC</AudioEncoder>"
      "<VideoEncoder>H.264</VideoEncoder><Channels>2</Channels><FrameRate>25000</FrameRate>"
      "<AudioBitrate>128000</AudioBitrate><VideoBitrate>800000</VideoBitrate></EncParam></FormatInfo>"
      "<FormatInfo icon=\"none\"><name>No format</name></FormatInfo>"
      "<FormatInfo icon=\"mp4\" Format=\".x\"><description>no name</description></FormatInfo>"
      "<FormatInfo icon=\"mp4\" Format=\".x\"><name></name></FormatInfo>"
      "<FormatInfo icon=\"dir\" Format=\".avi\" FORMAT=\".last\"><name>Twice</name></FormatInfo>"
      "<Other Format=\".y\"><name>Not a profile</name></Other>"
      "</Product>";
  CFormatCatalogue catalogue;
  folder.Load(&catalogue, "format01.dat", text);
  ASSERT_EQ(catalogue.GetProfileCount(), 2);
  FormatProfile mp4 = catalogue.GetProfile(0);
  EXPECT_EQ(mp4.name, "MP4");
  EXPECT_EQ(mp4.format, ".mp4");
  EXPECT_EQ(mp4.description, "d");
  EXPECT_EQ(mp4.videoEncoderList, "H.264");
  EXPECT_EQ(mp4.resolutionList, "640*480");
  // FrameRate occurs twice in the entry: directly under FormatInfo it is the list text, inside
  // EncParam the default, "25000". The bit rates are told apart the same way.
  EXPECT_EQ(mp4.frameRateList, "25 fps");
  EXPECT_EQ(mp4.videoBitrateList, "800 kbps");
  EXPECT_EQ(mp4.audioEncoderList, "AAC");
  EXPECT_EQ(mp4.sampleRateList, "44100");
  EXPECT_EQ(mp4.channelList, "2");
  EXPECT_EQ(mp4.audioBitrateList, "128 kbps");
  EXPECT_EQ(mp4.sampleRate, "44100");
  EXPECT_EQ(mp4.width, "640");
  EXPECT_EQ(mp4.height, "480");
  EXPECT_EQ(mp4.audioEncoder, "AAC");
  EXPECT_EQ(mp4.videoEncoder, "H.264");
  EXPECT_EQ(mp4.channels, "2");
  EXPECT_EQ(mp4.frameRate, "25000");
  EXPECT_EQ(mp4.audioBitrate, "128000");
  EXPECT_EQ(mp4.videoBitrate, "800000");

  FormatProfile twice = catalogue.GetProfile(1);
  EXPECT_EQ(twice.format, ".last");       // of two matching attributes the last wins
  EXPECT_EQ(twice.videoEncoderList, "");  // missing children give empty texts
  EXPECT_EQ(twice.frameRate, "");

  // A profile without a usable picture still gets an entry, a null one, so the same index fits
  // names, pictures and profiles.
  ASSERT_EQ(catalogue.GetPictures().GetSize(), 2);
  ASSERT_NE(catalogue.GetPictures()[0], nullptr);
  EXPECT_EQ(static_cast<Gdiplus::Image*>(catalogue.GetPictures()[0])->GetWidth(), 4u);
  EXPECT_EQ(catalogue.GetPictures()[1], nullptr);
  EXPECT_EQ(catalogue.GetNames()[1], "Twice");
  EXPECT_EQ(catalogue.GetIconNames()[0], "mp4");
  ASSERT_EQ(catalogue.GetLabelLists()->GetSize(), 1);
  // The label list points at the catalogue's own name array, not at a copy, so the pointer must
  // not outlive the catalogue.
  EXPECT_EQ(catalogue.GetLabelLists()->GetAt(0), &catalogue.GetNames());
  EXPECT_FALSE(std::filesystem::exists(folder.datas + "/format01.dat.tmp"));
  // An index past the end gives an empty profile instead of failing.
  EXPECT_EQ(catalogue.GetProfile(5).name, "");
}

TEST(FormatCatalogue, IsLoadedOncePerPage) {
  ProfileFolder folder;
  CFormatCatalogue catalogue;
  folder.Load(&catalogue, "format02.dat",
              "<Product><FormatInfo Format=\".a\"><name>A</name></FormatInfo>"
              "<FormatInfo Format=\".b\"><name>B</name></FormatInfo></Product>");
  catalogue.SetChosenIndex(1);
  // The page on disk now holds one profile, but the second load must not take it: the chosen index
  // 1 would then point past the end.
  folder.Load(&catalogue, "format02.dat", "<Product><FormatInfo Format=\".c\"><name>C</name></FormatInfo></Product>");
  EXPECT_EQ(catalogue.GetProfileCount(), 2);
  EXPECT_EQ(catalogue.GetChosenProfile().name, "B");
}

TEST(FormatCatalogue, UnreadableFilesLeaveTheCatalogueEmpty) {
  struct Case {
    const char* what;
    // Profiles count when they are direct children of a root named Product, and a page that breaks
    // off badly gives none at all, not even the "A" read before the error.
    const char* text;  // nullptr: no profile file
  } cases[] = {
      {"missing file", nullptr},
      {"empty file", ""},
      {"not well-formed", "<Product><FormatInfo Format=\".a\"><name>A</name></Product>"},
      {"another root", "<Products><FormatInfo Format=\".a\"><name>A</name></FormatInfo></Products>"},
      {"profiles deeper down", "<Root><Product><FormatInfo Format=\".a\"><name>A</name></FormatInfo></Product></Root>"},
  };
  for (const Case& c : cases) {
    ProfileFolder folder;
    CFormatCatalogue catalogue;
    if (c.text) {
      folder.Load(&catalogue, "format01.dat", c.text);
    } else {
      // Load would write the page, so for a missing file the path is set by hand.
      catalogue.m_strProfilePath = (folder.datas + "/format01.dat").c_str();
      catalogue.LoadProfiles();
    }
    EXPECT_EQ(catalogue.GetProfileCount(), 0) << c.what;
    EXPECT_TRUE(catalogue.GetNames().IsEmpty()) << c.what;
    EXPECT_TRUE(catalogue.GetPictures().IsEmpty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder.datas + "/format01.dat.tmp")) << c.what;
    EncoderLists lists;
    // With no profiles the chosen one is empty, which the lists take as everything disabled.
    FillEncoderLists(catalogue.GetChosenProfile(), &lists);
    for (const EncoderBox& box : lists.boxes) EXPECT_FALSE(box.enabled) << c.what;
  }
}

// The shipped catalogues load (through the lower-case folder name the wizard uses), and every
// profile's defaults select an item in each of its lists.
TEST(FormatCatalogue, ShippedProfilesLoadAndTheirDefaultsMatchTheirItems) {
  struct Case {
    const char* file;
    int count;
    const char* first;
  } cases[] = {{"format01.dat", 9, "MP4 Video"}, {"format02.dat", 5, "iPod"}};
  for (const Case& c : cases) {
    ProfileFolder folder;
    std::filesystem::copy_file(std::string(MONTARO_DATA_DIR) + "/Datas/" + c.file, folder.datas + "/" + c.file);
    CFormatCatalogue catalogue;
    // The folder on disk is "Datas", so where file names are case-sensitive this path is found
    // only if the load matches names regardless of case.
    catalogue.m_strProfilePath = (folder.dir / "datas/" + c.file).c_str();
    catalogue.m_strImageFolder = (folder.dir / "datas/formatimage").c_str();
    catalogue.LoadProfiles();
    // Stops the test here on a wrong count, before the first name is read from what may be an
    // empty array.
    ASSERT_EQ(catalogue.GetProfileCount(), c.count) << c.file;
    EXPECT_EQ(catalogue.GetNames()[0], c.first);
    for (INT_PTR i = 0; i < catalogue.GetProfileCount(); ++i) {
      FormatProfile p = catalogue.GetProfile(i);
      EXPECT_EQ(p.format.GetAt(0), '.') << p.name;
      // Fresh for each profile: a disabled video list keeps its former selection, which would
      // otherwise carry over from the profile before.
      EncoderLists lists;
      FillEncoderLists(p, &lists);
      for (int b = 0; b < kEncoderBoxCount; ++b)
        if (lists.boxes[b].enabled) {
          EXPECT_GE(lists.boxes[b].selected, 0) << p.name << " list " << b;
        }
      // The loop above skips disabled lists and would pass if none were enabled; this makes sure
      // that at least the audio encoder was checked.
      EXPECT_TRUE(lists.boxes[kBoxAudioEncoder].enabled) << p.name;
    }
  }
}

}  // namespace
