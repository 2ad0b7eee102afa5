// The media library on its own host: folders and files with their records and tree items, files
// from the file dialog and from the clip bin, adding to the timeline, preview and properties, the
// library file written, exported and imported (also damaged, partial and missing ones), rename,
// removal, the entry export, the two popup menus and the menu buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "MediaFixtures.h"
#include "Montaro/Panels/MediaLib.h"
#include "Montaro/Panels/PanelSeams.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Skin/RenameDlg.h"
#include "PanelFixture.h"
#include "platform/user/CommDlg.h"
#include "tests/support/ModalDriver.h"

using usertest::ModalDriver;

namespace {

std::string Field(const char* field, size_t size) { return std::string(PanelText(field, size)); }

class MediaLibTest : public PanelFixture {
 protected:
  static TempFolder* made;
  static void SetUpTestSuite() {
    LoadMediaLibraries(ToolFolder());
    made = new TempFolder;
    MakeTone(made->path(), *made / "tone.wav", 1);
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }

  CMediaLib lib;
  std::string tone, picture, library;

  void SetUp() override {
    PanelFixture::SetUp();
    app.LoadSkinImages();
    std::filesystem::create_directories(folder / "media");
    tone = folder / "media/tone.wav";
    ASSERT_TRUE(std::filesystem::copy_file(*made / "tone.wav", tone));
    picture = WritePicture("media/still.png", 40, 30, Gdiplus::Color(255, 0, 128, 255));
    library = folder / "Medias.mlb";
    lib.m_hTimelineWnd = timeline;
    lib.m_pTransfer = &transfer;
    lib.m_pProjManager = &manager;
    lib.m_strLibraryFile = library.c_str();
    lib.m_strAppFolder = folder.path().c_str();
    lib.m_strTempFolder = (folder / "Temp").c_str();
    ASSERT_TRUE(lib.Create(IDD_MEDIALIB, &host));
    lib.MoveWindow(0, 0, 480, 360);
    lib.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    GetPanelSeams() = PanelSeams();
    lib.DestroyWindow();
    PanelFixture::TearDown();
  }

  CNewTreeListCtrl& tree() { return lib.Tree(); }
  void Select(HTREEITEM item) { tree().SelectItem(item); }
  // A file of ten bytes in the media folder.
  std::string Media(const std::string& name) { return WriteFile("media/" + name, "0123456789"); }
  // A top-level folder (nothing selected while it is made).
  HTREEITEM TopFolder(const char* name) {
    Select(nullptr);
    HTREEITEM item = lib.AddFolder(name);
    EXPECT_NE(item, nullptr);
    return item;
  }
  // Adds the file into the folder as the panel's commands do.
  HTREEITEM AddFile(HTREEITEM folderItem, const std::string& path) {
    const int index = lib.FindTreeItemIndex(folderItem);
    EXPECT_GE(index, 0);
    return lib.AddMediaItem(path.c_str(), folderItem, lib.Item(index).id, index + 1);
  }
  // The tree as text: "name[children]" joined by commas.
  std::string Shape(HTREEITEM parent = TVI_ROOT) {
    std::string out;
    HTREEITEM first = parent == TVI_ROOT ? tree().GetRootItem() : tree().GetChildItem(parent);
    for (HTREEITEM h = first; h; h = tree().GetNextSiblingItem(h)) {
      if (!out.empty()) out += ",";
      out += std::string(tree().GetItemText(h, 0));
      if (tree().GetChildItem(h)) out += "[" + Shape(h) + "]";
    }
    return out;
  }
  // Records and tree items go together: record i is shown by tree item i with its name, a file
  // record's parent id is its folder's id, a top-level entry's parent id is empty, and ids are
  // 32 hexadecimal digits.
  void ExpectConsistent() {
    ASSERT_EQ(lib.m_arrTreeItems.GetSize(), lib.ItemCount());
    for (int i = 0; i < lib.ItemCount(); ++i) {
      const MediaLibItem& item = lib.Item(i);
      const HTREEITEM h = lib.m_arrTreeItems[i];
      EXPECT_EQ(std::string(tree().GetItemText(h, 0)), Field(item.name, 260)) << i;
      const std::string id = Field(item.id, 32);
      EXPECT_EQ(id.size(), 32u);
      EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
      const int parent = lib.FindTreeItemIndex(tree().GetParentItem(h));
      if (parent < 0) {
        EXPECT_EQ(Field(item.parentId, 32), "") << i;
      } else {
        EXPECT_EQ(Field(item.parentId, 32), Field(lib.Item(parent).id, 32)) << i;
        EXPECT_EQ(lib.Item(parent).isFolder, 1) << "entry " << i << " hangs under a file";
        EXPECT_LT(parent, i);  // a folder comes before its entries
      }
    }
  }
  std::vector<MediaLibItem> FileRecords(const std::string& path) {
    const std::string bytes = TempFolder::Read(path);
    std::vector<MediaLibItem> records;
    for (size_t off = 0; off + MediaLibItem::kSize <= bytes.size(); off += MediaLibItem::kSize)
      records.push_back(DecodeMediaLibItem(reinterpret_cast<const uint8_t*>(bytes.data()) + off));
    return records;
  }
  std::string Record(const MediaLibItem& item, bool folder) { return Field(item.name, 260) + (folder ? "/" : ""); }
  std::string FileNames(const std::string& path) {
    std::string out;
    for (const MediaLibItem& item : FileRecords(path)) out += Record(item, item.isFolder == 1) + " ";
    return out;
  }
  // The panel's records in the same form: what the library file holds once the panel has saved.
  std::string ShownNames() {
    std::string out;
    for (int i = 0; i < lib.ItemCount(); ++i) out += Record(lib.Item(i), lib.Item(i).isFolder == 1) + " ";
    return out;
  }
  // Runs a command while a file dialog is answered with the typed name (Enter), or cancelled.
  // Several quoted names are taken from the dialog's folder, which `enterFolder` sets first.
  void WithFileDialog(const std::string& typed, const std::function<void()>& command,
                      const std::string& enterFolder = "") {
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver d;
      if (typed.empty()) {
        d.Press(VK_ESCAPE);
        return;
      }
      if (!enterFolder.empty()) {
        ::SetDlgItemText(h, IDC_FILE_NAME, "");
        d.Type(enterFolder);
        d.Press(VK_RETURN);
        // The names are typed once the dialog shows the folder.
        char shown[MAX_PATH] = {};
        usertest::WaitUntil([&] {
          ::GetDlgItemText(h, IDC_FILE_FOLDER, shown, sizeof shown);
          return enterFolder == shown;
        });
        EXPECT_EQ(std::string(shown), enterFolder);
      }
      ::SetDlgItemText(h, IDC_FILE_NAME, "");
      d.Type(typed);
      d.Press(VK_RETURN);
    });
    command();
    driver.PumpUntilIdle();
  }
  void Command(UINT id) {
    lib.SendMessage(WM_COMMAND, id, 0);
    driver.PumpUntilIdle();
  }
  // A library record as the file holds it.
  static std::string RecordBytes(const char* id, const char* parentId, const std::string& name, const std::string& path,
                                 int32_t isFolder) {
    MediaLibItem item;
    std::memcpy(item.id, id, std::min<size_t>(32, std::strlen(id)));
    std::memcpy(item.parentId, parentId, std::min<size_t>(32, std::strlen(parentId)));
    std::memcpy(item.name, name.data(), name.size());
    std::memcpy(item.path, path.data(), path.size());
    item.isFolder = isFolder;
    uint8_t b[MediaLibItem::kSize];
    EncodeMediaLibItem(item, b);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
  }
};

TempFolder* MediaLibTest::made = nullptr;

const char kIdA[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
const char kIdB[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";

TEST_F(MediaLibTest, StartsEmptyAndImportingMediaNeedsASelectedFolder) {
  EXPECT_EQ(tree().GetRootItem(), nullptr);
  EXPECT_EQ(lib.ItemCount(), 0);
  Command(ID_LIB_IMPORT_MEDIAS);
  Command(ID_LIB_NEW_FOLDER);
  ASSERT_EQ(lib.ItemCount(), 1);
  EXPECT_EQ(Shape(), "Untitled");
  Command(ID_LIB_IMPORT_MEDIAS);  // the folder is not selected yet
  Select(lib.m_arrTreeItems[0]);
  AddFile(lib.m_arrTreeItems[0], tone);
  Select(lib.m_arrTreeItems[1]);
  Command(ID_LIB_IMPORT_MEDIAS);  // a file is selected
  EXPECT_EQ(app.Messages(), std::vector<std::string>(3, "Please select an item."));
  // "Get online media ..." and "Add to ..." do nothing.
  Command(ID_LIB_GET_ONLINE);
  Command(ID_LIB_ADD_TO);
  EXPECT_EQ(Shape(), "Untitled[tone.wav]");
  EXPECT_EQ(app.Messages().size(), 3u);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "Medias.mlb.tmp"));
}

TEST_F(MediaLibTest, FoldersGoInsideTheSelectedFolderOrToTheTopLevel) {
  HTREEITEM a = TopFolder("A");
  HTREEITEM b = TopFolder("B");
  Select(a);
  HTREEITEM inner = lib.AddFolder("Inner");
  HTREEITEM second = lib.AddFolder("Second");  // A is still selected: first child again
  EXPECT_EQ(Shape(), "A[Second,Inner],B");
  // Records: A, Second, Inner, B; the inner folders name A as their parent.
  ASSERT_EQ(lib.ItemCount(), 4);
  EXPECT_EQ(Field(lib.Item(1).name, 260), "Second");
  EXPECT_EQ(Field(lib.Item(2).name, 260), "Inner");
  EXPECT_EQ(lib.m_arrTreeItems[2], inner);
  EXPECT_EQ(lib.m_arrTreeItems[1], second);
  EXPECT_EQ(lib.Item(1).isFolder, 1);
  EXPECT_EQ(Field(lib.Item(1).path, 260), "");
  ExpectConsistent();
  // With a file selected a new folder goes to the top level, at the end.
  HTREEITEM file = AddFile(b, tone);
  Select(file);
  lib.AddFolder("C");
  EXPECT_EQ(Shape(), "A[Second,Inner],B[tone.wav],C");
  EXPECT_EQ(Field(lib.Item(lib.ItemCount() - 1).name, 260), "C");
  ExpectConsistent();
  // Making folders does not write the library file.
  EXPECT_EQ(FileNames(library), "A/ Second/ Inner/ B/ tone.wav ");
}

TEST_F(MediaLibTest, ImportedFilesComeFirstInTheirFolderAndAreWrittenAtOnce) {
  HTREEITEM video = TopFolder("Video");
  TopFolder("Audio");
  Select(video);
  const std::string a = Media("a.avi"), b = Media("b.mp4");
  WithFileDialog(
      "\"a.avi\" \"b.mp4\"", [&] { Command(ID_LIB_IMPORT_MEDIAS); }, folder / "media");
  EXPECT_EQ(Shape(), "Video[b.mp4,a.avi],Audio");
  ASSERT_EQ(lib.ItemCount(), 4);
  EXPECT_EQ(Field(lib.Item(1).path, 260), b);
  EXPECT_EQ(Field(lib.Item(2).path, 260), a);
  EXPECT_EQ(lib.Item(2).isFolder, 0);
  ExpectConsistent();
  EXPECT_EQ(FileNames(library), "Video/ b.mp4 a.avi Audio/ ");
  // The file's bytes: id, parent id, name, path and the folder flag at their offsets.
  const std::string bytes = TempFolder::Read(library);
  ASSERT_EQ(bytes.size(), 4 * MediaLibItem::kSize);
  const char* rec = bytes.data() + MediaLibItem::kSize;
  EXPECT_EQ(std::string(rec, 32), Field(lib.Item(1).id, 32));
  EXPECT_EQ(std::string(rec + 32, 32), Field(lib.Item(0).id, 32));
  EXPECT_EQ(std::string(rec + 64), "b.mp4");
  EXPECT_EQ(std::string(rec + 324), b);
  EXPECT_EQ(std::string(bytes.data() + 584, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(std::string(rec + 584, 4), std::string(4, '\0'));
  // Cancelling the dialog adds nothing.
  WithFileDialog("", [&] { Command(ID_LIB_IMPORT_MEDIAS); });
  EXPECT_EQ(lib.ItemCount(), 4);
  // A path that does not fit the record is refused.
  Select(video);
  EXPECT_EQ(AddFile(video, "/" + std::string(300, 'x') + ".avi"), nullptr);
  EXPECT_EQ(lib.ItemCount(), 4);
}

TEST_F(MediaLibTest, TheClipBinsFileGoesIntoTheSelectedFolder) {
  auto offer = [&](uint8_t kind, const std::string& path) {
    SetTransferPath(&transfer, kind, path.c_str());
    return lib.SendMessage(UM_ADD_TO_MEDIA_LIBRARY, 0, 0);
  };
  // While the tree is empty the path stays with the sender.
  EXPECT_EQ(offer(0, tone), 0);
  EXPECT_NE(transfer.path, nullptr);
  delete[] transfer.path;
  transfer.path = nullptr;
  HTREEITEM video = TopFolder("Video");
  HTREEITEM audio = TopFolder("Audio");
  // A record of another kind, or one without a path, is left alone.
  EXPECT_EQ(offer(1, tone), 0);
  EXPECT_EQ(std::string(transfer.path), tone);
  delete[] transfer.path;
  transfer.path = nullptr;
  transfer.kind = 0;
  EXPECT_EQ(lib.SendMessage(UM_ADD_TO_MEDIA_LIBRARY, 0, 0), 0);
  // Nothing selected: there is no folder to put it in.
  Select(nullptr);
  EXPECT_EQ(offer(0, tone), 0);
  EXPECT_EQ(app.Messages(), std::vector<std::string>{"Please select an item."});
  delete[] transfer.path;
  transfer.path = nullptr;
  // A folder selected: the file is first in it, the path is taken from the record. The clip bin
  // reaches the library through the project manager's broadcast.
  Select(audio);
  SetTransferPath(&transfer, 0, tone.c_str());
  manager.NotifyAddToMediaLibrary();
  EXPECT_EQ(transfer.path, nullptr);
  EXPECT_EQ(Shape(), "Video,Audio[tone.wav]");
  // A file selected: into that file's folder, first.
  Select(tree().GetChildItem(audio));
  EXPECT_EQ(offer(0, picture), 1);
  EXPECT_EQ(Shape(), "Video,Audio[still.png,tone.wav]");
  ExpectConsistent();
  EXPECT_EQ(FileNames(library), "Video/ Audio/ still.png tone.wav ");
  Select(video);
  EXPECT_EQ(offer(0, tone), 1);  // the same file may be in several folders
  EXPECT_EQ(Shape(), "Video[tone.wav],Audio[still.png,tone.wav]");
}

TEST_F(MediaLibTest, AddingToTheTimelineChoosesTheTrackByExtension) {
  struct Case {
    const char* name;
    WPARAM wParam;
  } cases[] = {{"a.wav", 3}, {"b.mp3", 3}, {"c.MP3", 3}, {"d.aac", 3}, {"e.mpa", 3},
               {"f.wma", 3}, {"g.mp4", 2}, {"h.png", 2}, {"i.DQZ", 2}, {"noext", 2}};
  HTREEITEM media = TopFolder("Media");
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(Media(c.name));
    Select(AddFile(media, paths.back()));
    Command(ID_LIB_ADD_TO_TIMELINE);
  }
  ASSERT_EQ(sent.size(), std::size(cases));
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].message, static_cast<UINT>(UM_ADD_MEDIA_TO_TIMELINE));
    EXPECT_EQ(sent[i].wParam, cases[i].wParam) << cases[i].name;
    EXPECT_EQ(sent[i].kind, 1);
    EXPECT_EQ(sent[i].path, paths[i]);
  }
  // A folder: nothing and no message; a vanished file and no selection: the reasons.
  Select(media);
  Command(ID_LIB_ADD_TO_TIMELINE);
  Select(AddFile(media, folder / "media/gone.avi"));
  Command(ID_LIB_ADD_TO_TIMELINE);
  Select(nullptr);
  Command(ID_LIB_ADD_TO_TIMELINE);
  EXPECT_EQ(sent.size(), std::size(cases));
  EXPECT_EQ(app.Messages(), (std::vector<std::string>{"The file is not exist.", "Please select an item."}));
  // Without a timeline window nothing is sent.
  lib.m_hTimelineWnd = nullptr;
  Select(tree().GetChildItem(media));
  Command(ID_LIB_ADD_TO_TIMELINE);
  EXPECT_EQ(sent.size(), std::size(cases));
  EXPECT_EQ(transfer.path, nullptr);
}

TEST_F(MediaLibTest, PreviewAndPropertiesOfTheSelectedFile) {
  std::vector<std::string> previewed;
  GetPanelSeams().showPreview = [&](CPreviewMediaDlg* dlg, const CString& path, const CString& appFolder,
                                    const CString& tempFolder) {
    EXPECT_EQ(dlg, reinterpret_cast<CPreviewMediaDlg*>(&host));
    EXPECT_EQ(std::string(appFolder), folder.path());
    EXPECT_EQ(std::string(tempFolder), folder / "Temp");
    previewed.emplace_back(path);
  };
  HTREEITEM media = TopFolder("Media");
  HTREEITEM file = AddFile(media, tone);
  Select(file);
  Command(ID_LIB_PREVIEW);  // no preview window yet
  lib.m_pPreviewDlg = reinterpret_cast<CPreviewMediaDlg*>(&host);
  Command(ID_LIB_PREVIEW);
  Select(media);
  Command(ID_LIB_PREVIEW);
  Command(ID_LIB_PROPERTIES);
  EXPECT_EQ(previewed, std::vector<std::string>{tone});
  EXPECT_TRUE(app.Messages().empty());
  Select(file);
  Command(ID_LIB_PROPERTIES);
  ASSERT_EQ(app.tipBoxes.size(), 1u);
  const TipBoxContent& box = *app.tipBoxes[0];
  std::vector<std::string> lines;
  for (INT_PTR i = 0; i < box.lines.GetSize(); ++i) lines.emplace_back(box.lines[i]);
  EXPECT_EQ(lines[0], "FileName: " + tone);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Audio Stream #1"), lines.end());
}

TEST_F(MediaLibTest, TheLibraryFileIsExportedAndImportedBack) {
  HTREEITEM video = TopFolder("Video");
  HTREEITEM audio = TopFolder("Audio");
  AddFile(video, picture);
  AddFile(audio, tone);
  const std::string written = TempFolder::Read(library);
  // Export: a copy of the library file, ".mlb" added to a new name.
  WithFileDialog(folder / "saved", [&] { Command(ID_LIB_EXPORT_LIBRARY); });
  EXPECT_EQ(TempFolder::Read(folder / "saved.mlb"), written);
  EXPECT_EQ(app.Messages(), std::vector<std::string>{"It's ok."});
  // Import into the same library: the records are appended and the tree is rebuilt from them.
  WithFileDialog(folder / "saved.mlb", [&] { Command(ID_LIB_IMPORT_LIBRARY); });
  EXPECT_EQ(Shape(), "Video[still.png],Audio[tone.wav],Video[still.png],Audio[tone.wav]");
  EXPECT_EQ(TempFolder::Read(library), written + written);
  ExpectConsistent();
  // Folders get new ids, files keep theirs; the second copy's files stay with the second copy.
  EXPECT_NE(Field(lib.Item(0).id, 32), Field(FileRecords(library)[0].id, 32));
  EXPECT_EQ(Field(lib.Item(1).id, 32), Field(FileRecords(library)[1].id, 32));
  EXPECT_EQ(Field(lib.Item(5).parentId, 32), Field(lib.Item(4).id, 32));
  EXPECT_EQ(Field(lib.Item(1).path, 260), picture);
  // Cancelled dialogs change nothing; a cancelled export says it failed.
  WithFileDialog("", [&] { Command(ID_LIB_IMPORT_LIBRARY); });
  EXPECT_EQ(lib.ItemCount(), 8);
  WithFileDialog("", [&] { Command(ID_LIB_EXPORT_LIBRARY); });
  EXPECT_EQ(app.Messages().back(), "It is failed.");
}

TEST_F(MediaLibTest, EntriesStayWithTheirFoldersAcrossWritesAndReads) {
  // A folder inside a folder, files in both, then a file added after a read: every entry comes
  // back under its own folder, never under a file.
  HTREEITEM outer = TopFolder("Outer");
  Select(outer);
  HTREEITEM inner = lib.AddFolder("Inner");
  AddFile(inner, tone);
  AddFile(outer, picture);
  EXPECT_EQ(Shape(), "Outer[still.png,Inner[tone.wav]]");
  lib.ReadLibraryFile();
  EXPECT_EQ(Shape(), "Outer[still.png,Inner[tone.wav]]");
  ExpectConsistent();
  const std::string later = Media("later.avi");
  HTREEITEM outerAgain = lib.m_arrTreeItems[0];
  AddFile(outerAgain, later);
  lib.ReadLibraryFile();
  EXPECT_EQ(Shape(), "Outer[later.avi,still.png,Inner[tone.wav]]");
  ExpectConsistent();
}

// The next start of the program: a new panel on the same library file shows the library as it was
// left, and a file added then joins it instead of replacing it.
TEST_F(MediaLibTest, TheLibraryOfAnEarlierRunComesBackAndAFileAddedJoinsIt) {
  HTREEITEM videos = TopFolder("Videos");
  TopFolder("Pictures");
  AddFile(videos, tone);
  ASSERT_EQ(FileNames(library), "Videos/ tone.wav Pictures/ ");
  lib.DestroyWindow();

  CMediaLib again;
  again.m_hTimelineWnd = timeline;
  again.m_pTransfer = &transfer;
  again.m_pProjManager = &manager;
  again.m_strLibraryFile = library.c_str();
  again.m_strAppFolder = folder.path().c_str();
  again.m_strTempFolder = (folder / "Temp").c_str();
  ASSERT_TRUE(again.Create(IDD_MEDIALIB, &host));
  driver.PumpUntilIdle();
  CNewTreeListCtrl& shown = again.Tree();
  ASSERT_EQ(again.ItemCount(), 3);
  HTREEITEM first = shown.GetRootItem();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(shown.GetItemText(first, 0)), "Videos");
  ASSERT_NE(shown.GetChildItem(first), nullptr);
  EXPECT_EQ(std::string(shown.GetItemText(shown.GetChildItem(first), 0)), "tone.wav");

  HTREEITEM pictures = again.m_arrTreeItems[2];
  ASSERT_EQ(Field(again.Item(2).name, 260), "Pictures");
  again.AddMediaItem(picture.c_str(), pictures, again.Item(2).id, 3);
  EXPECT_EQ(FileNames(library), "Videos/ tone.wav Pictures/ still.png ");
  again.DestroyWindow();
}

// A file put into a closed folder opens the folder, so that the user sees it; so does a folder made
// inside one.
TEST_F(MediaLibTest, AFolderThatGetsAnEntryOpens) {
  auto open = [&](HTREEITEM item) { return (tree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
  HTREEITEM videos = TopFolder("Videos");
  EXPECT_FALSE(open(videos));
  AddFile(videos, tone);
  EXPECT_TRUE(open(videos));
  HTREEITEM outer = TopFolder("Outer");
  Select(outer);
  EXPECT_NE(lib.AddFolder("Inner"), nullptr);
  EXPECT_TRUE(open(outer));
  // Closed by the user, it opens again for the next file, showing its open picture.
  tree().ToggleItem(videos);
  ASSERT_FALSE(open(videos));
  AddFile(videos, picture);
  EXPECT_TRUE(open(videos));
  EXPECT_EQ(Shape(), "Videos[still.png,tone.wav],Outer[Inner]");
}

TEST_F(MediaLibTest, DamagedMissingAndEmptyLibraryFiles) {
  struct Case {
    const char* title;
    std::string library;  // the library file before the import; "-" for none
    std::string chosen;   // the imported file
    const char* shape;
  } cases[] = {
      {"empty into missing", "-", "", "Video,Audio,Image"},
      {"partial record only", "-", std::string(100, 'x'), "Video,Audio,Image"},
      {"partial tail dropped", "-",
       RecordBytes(kIdA, "", "Kept", "", 1) + RecordBytes(kIdB, kIdA, "a.avi", "/m/a.avi", 0) + "tail", "Kept[a.avi]"},
      {"records that are no library records", "",
       RecordBytes(kIdA, "", "F", "", 1) + RecordBytes(kIdB, "", "bad", "", 7) + RecordBytes(kIdB, "", "", "", 0) +
           std::string(MediaLibItem::kSize, '\0'),
       "F"},
      {"a file whose folder is not there goes to the top level", "",
       RecordBytes(kIdB, kIdA, "lost.avi", "/m/lost.avi", 0), "lost.avi"},
      {"a damaged library file keeps its whole records", RecordBytes(kIdA, "", "Old", "", 1) + "xyz",
       RecordBytes(kIdB, "", "New", "", 1), "Old,New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    lib.ClearLibrary();
    std::filesystem::remove(library);
    if (c.library != "-") WriteFile("Medias.mlb", c.library);
    WriteFile("chosen.mlb", c.chosen);
    WithFileDialog(folder / "chosen.mlb", [&] { Command(ID_LIB_IMPORT_LIBRARY); });
    EXPECT_EQ(Shape(), c.shape);
    ExpectConsistent();
    // The library file holds only whole records.
    EXPECT_EQ(std::filesystem::exists(library) ? std::filesystem::file_size(library) % MediaLibItem::kSize : 0u, 0u);
  }
  // Exporting while no library file exists fails and says so.
  std::filesystem::remove(library);
  WithFileDialog(folder / "out.mlb", [&] { Command(ID_LIB_EXPORT_LIBRARY); });
  EXPECT_EQ(app.Messages().back(), "It is failed.");
  EXPECT_FALSE(std::filesystem::exists(folder / "out.mlb"));
}

TEST_F(MediaLibTest, RenamingAFolderOrAFileChangesTreeRecordAndFile) {
  HTREEITEM video = TopFolder("Video");
  HTREEITEM file = AddFile(video, tone);
  struct Case {
    HTREEITEM item;
    const char* typed;  // nullptr: Cancel
    const char* expected;
  } cases[] = {
      {video, "  Holidays  ", "Holidays"},
      {file, "Theme tune", "Theme tune"},
      {file, nullptr, "Theme tune"},
  };
  for (const Case& c : cases) {
    Select(c.item);
    std::string oldName;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      char text[300] = {};
      ::GetDlgItemText(h, IDC_OLD_NAME, text, sizeof text);
      oldName = text;
      user::TestDriver d;
      if (!c.typed) {
        d.Press(VK_ESCAPE);
        return;
      }
      ::SetFocus(::GetDlgItem(h, IDC_NEW_NAME));
      d.Type(c.typed);
      d.Press(VK_RETURN);
    });
    Command(c.item == video ? ID_LIB_RENAME_FOLDER : ID_LIB_RENAME);
    EXPECT_EQ(std::string(tree().GetItemText(c.item, 0)), c.expected);
    EXPECT_EQ(Field(lib.Item(lib.FindTreeItemIndex(c.item)).name, 260), c.expected);
  }
  EXPECT_EQ(FileNames(library), "Holidays/ Theme tune ");
  EXPECT_EQ(Field(lib.Item(1).path, 260), tone);  // the file itself keeps its name
  Select(nullptr);
  Command(ID_LIB_RENAME);
  EXPECT_EQ(app.Messages(), std::vector<std::string>{"Please select an item."});
}

TEST_F(MediaLibTest, RemovingFoldersAndFiles) {
  HTREEITEM video = TopFolder("Video");
  HTREEITEM audio = TopFolder("Audio");
  HTREEITEM empty = TopFolder("Empty");
  Select(video);
  HTREEITEM inner = lib.AddFolder("Inner");
  AddFile(inner, picture);
  AddFile(video, tone);
  AddFile(audio, tone);
  // "New folder" is saved at once, like every change below: the next start shows the library as
  // it was left.
  Select(nullptr);
  Command(ID_LIB_NEW_FOLDER);
  EXPECT_EQ(FileNames(library), "Video/ tone.wav Inner/ still.png Audio/ tone.wav Empty/ Untitled/ ");
  Select(lib.m_arrTreeItems[lib.ItemCount() - 1]);
  Command(ID_LIB_REMOVE_FOLDER);
  EXPECT_EQ(FileNames(library), ShownNames());
  // "Remove folder": not for a file, not while the folder holds entries.
  Select(tree().GetChildItem(audio));
  Command(ID_LIB_REMOVE_FOLDER);
  Select(video);
  Command(ID_LIB_REMOVE_FOLDER);
  EXPECT_EQ(app.Messages(), std::vector<std::string>{"Please empty the catalog first."});
  Select(empty);
  Command(ID_LIB_REMOVE_FOLDER);
  EXPECT_EQ(Shape(), "Video[tone.wav,Inner[still.png]],Audio[tone.wav]");
  ExpectConsistent();
  EXPECT_EQ(FileNames(library), "Video/ tone.wav Inner/ still.png Audio/ tone.wav ");
  // "Remove from library" on a folder asks; No keeps everything.
  app.tipAnswer = IDCANCEL;
  Select(video);
  Command(ID_LIB_REMOVE_ITEM);
  EXPECT_EQ(app.Messages().back(), "Are you sure to delete the folder and all items in it?");
  EXPECT_EQ(Shape(), "Video[tone.wav,Inner[still.png]],Audio[tone.wav]");
  app.tipAnswer = IDOK;
  Command(ID_LIB_REMOVE_ITEM);
  EXPECT_EQ(Shape(), "Audio[tone.wav]");
  EXPECT_EQ(lib.ItemCount(), 2);
  ExpectConsistent();
  EXPECT_EQ(FileNames(library), "Audio/ tone.wav ");
  // A file: its record and tree item go, and the library file without them; the file on disk stays.
  Select(tree().GetChildItem(audio));
  Command(ID_LIB_REMOVE_ITEM);
  EXPECT_EQ(Shape(), "Audio");
  EXPECT_EQ(lib.m_nSelIndex, -1);
  EXPECT_EQ(lib.m_hSelItem, nullptr);
  EXPECT_TRUE(std::filesystem::exists(tone));
  EXPECT_EQ(FileNames(library), "Audio/ ");
  Select(nullptr);
  Command(ID_LIB_REMOVE_ITEM);
  Command(ID_LIB_REMOVE_FOLDER);
  EXPECT_EQ(app.Messages().size(), 5u);
}

TEST_F(MediaLibTest, ExportingAnEntryKeepsItsExtensionAndAsksBeforeReplacing) {
  const std::string source = WriteFile("media/Clip.MP4", "the clip");
  HTREEITEM media = TopFolder("Media");
  Select(AddFile(media, source));
  struct Case {
    const char* typed;
    const char* result;
  } cases[] = {
      {"copy1.mp4", "copy1.mp4"}, {"copy2", "copy2.mp4"}, {"copy3.MP4", "copy3.MP4"}, {"copy4.avi", "copy4.avi.mp4"}};
  for (const Case& c : cases) {
    WithFileDialog(folder / c.typed, [&] { Command(ID_LIB_EXPORT_ITEM); });
    EXPECT_EQ(TempFolder::Read(folder / c.result), "the clip") << c.typed;
  }
  // An existing target is replaced only on Yes.
  WriteFile("copy1.mp4", "older");
  app.tipAnswer = IDCANCEL;
  WithFileDialog(folder / "copy1.mp4", [&] { Command(ID_LIB_EXPORT_ITEM); });
  EXPECT_EQ(TempFolder::Read(folder / "copy1.mp4"), "older");
  EXPECT_EQ(app.Messages().back(), "The file is exist, continue?");
  app.tipAnswer = IDOK;
  WithFileDialog(folder / "copy1.mp4", [&] { Command(ID_LIB_EXPORT_ITEM); });
  EXPECT_EQ(TempFolder::Read(folder / "copy1.mp4"), "the clip");
  // Cancel copies nothing.
  WithFileDialog("", [&] { Command(ID_LIB_EXPORT_ITEM); });
  EXPECT_EQ(app.Messages().size(), 2u);
}

TEST_F(MediaLibTest, PopupMenusFromARightClickAndTheMenuButtons) {
  HTREEITEM media = TopFolder("Media");
  HTREEITEM file = AddFile(media, tone);
  auto rightClick = [&]() {
    MSG msg{};
    msg.hwnd = tree().m_hWnd;
    msg.message = WM_RBUTTONUP;
    msg.lParam = MAKELPARAM(20, 20);
    return lib.PreTranslateMessage(&msg);
  };
  // Reads whether every entry of the tracked menu is grayed, then runs the keys.
  auto drive = [&](CSkinMenu& menu, std::vector<UINT> keys, int* grayed) {
    return std::make_unique<ModalDriver>("#32768", nullptr, [&menu, keys, grayed](HWND h) {
      ASSERT_NE(h, nullptr);
      HMENU popup = ::GetSubMenu(menu.GetSafeHmenu(), 0);
      *grayed = 0;
      for (int i = 0; i < ::GetMenuItemCount(popup); ++i)
        if (::GetMenuState(popup, i, MF_BYPOSITION) & MF_GRAYED) ++*grayed;
      for (UINT k : keys) usertest::Press(k);
    });
  };
  int grayed = -1;
  // A file selected: the item menu, all enabled; its first entry adds the file to the timeline.
  Select(file);
  {
    auto d = drive(lib.m_skinMenuItem, {VK_DOWN, VK_RETURN}, &grayed);
    EXPECT_TRUE(rightClick());
  }
  driver.PumpUntilIdle();
  EXPECT_EQ(grayed, 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, tone);
  // A folder selected: the item menu is all grey.
  Select(media);
  {
    auto d = drive(lib.m_skinMenuItem, {VK_ESCAPE}, &grayed);
    EXPECT_TRUE(rightClick());
  }
  EXPECT_EQ(grayed, 9);
  // The library button, nothing selected: the library menu; "New folder" makes one.
  Select(nullptr);
  {
    auto d = drive(lib.m_skinMenuLibrary, {VK_DOWN, VK_RETURN}, &grayed);
    driver.Click(lib.m_hWnd, CPoint(10, 10));
    driver.PumpUntilIdle();
  }
  driver.PumpUntilIdle();
  EXPECT_EQ(grayed, 0);
  EXPECT_EQ(Shape(), "Media[tone.wav],Untitled");
  // The library menu with a file selected is all grey; the item-menu button shows the item menu.
  Select(file);
  {
    auto d = drive(lib.m_skinMenuLibrary, {VK_ESCAPE}, &grayed);
    driver.AdvanceTime(1000);  // not a double click
    driver.Click(lib.m_hWnd, CPoint(10, 10));
    driver.PumpUntilIdle();
  }
  EXPECT_EQ(grayed, 9);
  {
    auto d = drive(lib.m_skinMenuItem, {VK_ESCAPE}, &grayed);
    driver.AdvanceTime(1000);
    driver.Click(lib.m_hWnd, CPoint(40, 10));
    driver.PumpUntilIdle();
  }
  EXPECT_EQ(grayed, 0);
  EXPECT_EQ(lib.m_skinMenuItem.GetSafeHmenu(), nullptr);
  EXPECT_EQ(g_hSkinMenuHook, nullptr);
}

TEST_F(MediaLibTest, LayoutHoverTipsAndPicture) {
  EXPECT_EQ(lib.m_rcLibraryButton, CRect(0, 0, 24, 24));
  EXPECT_EQ(lib.m_rcMenuButton, CRect(36, 0, 60, 24));
  CRect client, frame;
  lib.GetClientRect(&client);
  lib.m_treeFrame.GetWindowRect(&frame);
  lib.ScreenToClient(&frame);
  EXPECT_EQ(frame.top, 34);
  EXPECT_EQ(frame.Width(), client.right - 30);
  EXPECT_EQ(frame.Height(), client.bottom - 40);
  EXPECT_NE(tree().m_wndHeader.GetSafeHwnd(), nullptr);
  EXPECT_EQ(tree().GetColumnsNum(), 2);
  EXPECT_EQ(tree().GetColumnWidth(0), 350);
  EXPECT_EQ(tree().m_ppImages, app.m_pImgItemIcons);
  ASSERT_NE(lib.m_pLibraryButtonImage, nullptr);
  EXPECT_EQ(lib.m_pLibraryButtonImage->GetWidth(), 24u);
  // The frame's image list holds the three tree pictures.
  EXPECT_EQ(lib.m_treeFrame.m_imgTree.GetImageCount(), 3);
  // Over a button the hover tip shows its text and the timer runs; away from both it stops.
  ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP));
  driver.MouseMove(lib.m_hWnd, CPoint(40, 10));
  driver.PumpUntilIdle();
  EXPECT_NE(lib.m_nHoverTimer, -1);
  EXPECT_EQ(std::string(app.m_dlgHelpTip.m_strTipText), "Item menu");
  driver.MouseMove(lib.m_hWnd, CPoint(5, 5));
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(app.m_dlgHelpTip.m_strTipText), "Media library menu");
  driver.MouseMove(lib.m_hWnd, CPoint(200, 200));
  driver.PumpUntilIdle();
  lib.SendMessage(WM_TIMER, TIMER_MEDIALIB_HOVER, 0);  // the next tick of the hover timer
  EXPECT_EQ(lib.m_nHoverTimer, -1);
  app.m_dlgHelpTip.DestroyWindow();
  // A picture of the panel with a few folders and files.
  HTREEITEM video = TopFolder("Video");
  TopFolder("Audio");
  TopFolder("Image");
  AddFile(video, picture);
  AddFile(video, tone);
  tree().Expand(video, TVE_EXPAND);
  Select(tree().GetChildItem(video));
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(lib.m_hWnd, false, PanelPngPath("media_library.png")));
  EXPECT_EQ(ClientPixel(lib.m_hWnd, 100, 5), RGB(162, 162, 162));  // the panel background
}

}  // namespace
