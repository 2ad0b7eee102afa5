// What the user edits is kept, and a failure is said: the media library keeps every change across
// starts of the editor; the clip bin of an opened project keeps the files that cannot be read now
// (shown as missing, named to the user, still in the item file after later edits); Cancel in the
// caption's text effect editor leaves the caption's animation as it was; the caption export writes
// the file or says why not; "Export current frame" writes the preview's picture of the play
// position as the file name's kind of picture, or says why not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Annotation/TextEffectDlg.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/MediaLib.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"

namespace fs = std::filesystem;

namespace {

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

CDataManPanels* Panels(CQorEditorDlg& main) {
  CDataManDlg* host = main.m_children ? main.m_children->TaskPanelHost() : nullptr;
  return host ? host->m_pPanels : nullptr;
}

// ---- The media library ----

CMediaLib* Library(CQorEditorDlg& main) {
  CDataManPanels* panels = Panels(main);
  return panels ? panels->m_dlgMediaLib.get() : nullptr;
}

// The library's tree as text: "name[children]" joined by commas.
std::string TreeShape(CNewTreeListCtrl& tree, HTREEITEM parent) {
  std::string out;
  for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
    if (!out.empty()) out += ",";
    out += std::string(tree.GetItemText(h, 0));
    if (tree.GetChildItem(h)) out += "[" + TreeShape(tree, h) + "]";
  }
  return out;
}

std::string LibraryShape(e2e::Editor& editor) {
  return editor.OnUi([&] {
    CMediaLib* lib = Library(editor.Main());
    return lib && lib->Tree().GetSafeHwnd() ? TreeShape(lib->Tree(), nullptr) : std::string("(no library)");
  });
}

// Picks the entry of the library: the top-level entry `top`, or its child `child` (from 0); none
// for a negative `top`.
void PickLibraryEntry(e2e::Editor& editor, int top, int child = -1) {
  editor.OnUi([&] {
    CMediaLib* lib = Library(editor.Main());
    if (!lib) return;
    CNewTreeListCtrl& tree = lib->Tree();
    HTREEITEM h = top >= 0 ? tree.GetRootItem() : nullptr;
    for (int i = 0; i < top && h; ++i) h = tree.GetNextSiblingItem(h);
    if (h && child >= 0) {
      h = tree.GetChildItem(h);
      for (int i = 0; i < child && h; ++i) h = tree.GetNextSiblingItem(h);
    }
    tree.SelectItem(h);
  });
}

// A command of the library's menus on the entry (top, child) as PickLibraryEntry names it.
void LibraryCommand(e2e::Editor& editor, UINT id, int top, int child = -1) {
  PickLibraryEntry(editor, top, child);
  editor.PageCommand(kPageMediaLibrary, id);
}

TEST(EndToEndUserWork, TheMediaLibraryKeepsEveryChangeAcrossStarts) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string tone = maker.Wav("tone.wav", 1);
  const std::string picture = maker.Png("still.png", 64, 48, "0x30A040");
  ASSERT_FALSE(tone.empty());
  ASSERT_FALSE(picture.empty());
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    editor.ShowTaskPage(kPageMediaLibrary);
    EXPECT_EQ(LibraryShape(editor), "");
    // Two new folders, the two files imported into the first, then one file and the second folder
    // removed again.
    LibraryCommand(editor, ID_LIB_NEW_FOLDER, -1);
    LibraryCommand(editor, ID_LIB_NEW_FOLDER, -1);
    LibraryCommand(editor, ID_LIB_IMPORT_MEDIAS, 0);
    ASSERT_TRUE(editor.ChooseFiles({tone, picture}));
    ASSERT_TRUE(editor.Idle());
    ASSERT_EQ(LibraryShape(editor), "Untitled[still.png,tone.wav],Untitled");
    LibraryCommand(editor, ID_LIB_REMOVE_ITEM, 0, 1);
    LibraryCommand(editor, ID_LIB_REMOVE_FOLDER, 1);
    EXPECT_EQ(LibraryShape(editor), "Untitled[still.png]");
    EXPECT_FALSE(editor.ShowingBox().hwnd) << editor.ShowingBox().Text();
  }
  // The next start shows the library as it was left.
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    editor.ShowTaskPage(kPageMediaLibrary);
    EXPECT_EQ(LibraryShape(editor), "Untitled[still.png]");
    // A folder made and nothing else done is there at the next start too.
    LibraryCommand(editor, ID_LIB_NEW_FOLDER, -1);
    editor.SavePicture(editor.MainWindow(), "media-library.png");
  }
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ShowTaskPage(kPageMediaLibrary);
  EXPECT_EQ(LibraryShape(editor), "Untitled[still.png],Untitled");
}

// ---- The clip bin ----

std::vector<std::string> ClipBinNames(e2e::Editor& editor) {
  return editor.OnUi([&] {
    std::vector<std::string> names;
    CDataManPanels* panels = Panels(editor.Main());
    if (CClipBinDlg* bin = panels ? panels->m_dlgClipBin.get() : nullptr)
      for (INT_PTR i = 0; i < bin->m_arrNames.GetSize(); ++i) names.emplace_back(bin->m_arrNames[i]);
    return names;
  });
}

// A command of the bin's item menu on item `item`, as choosing it there after picking the item does.
void ClipBinCommand(e2e::Editor& editor, int item, UINT id) {
  const HWND bin = editor.OnUi([&]() -> HWND {
    CClipBinDlg* b = Panels(editor.Main())->m_dlgClipBin.get();
    b->m_grid.m_nSelected = item;
    return b->GetSafeHwnd();
  });
  PostMessage(bin, WM_COMMAND, id, 0);
  editor.Idle();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ItemFilePaths(const std::string& project) {
  fs::path clx = project;
  clx.replace_extension(".clx");
  const std::string bytes = ReadFileBytes(clx.string());
  std::vector<std::string> paths;
  for (size_t off = 0; off + ClipBinItem::kSize <= bytes.size(); off += ClipBinItem::kSize)
    paths.emplace_back(bytes.c_str() + off + 32);
  return paths;
}

TEST(EndToEndUserWork, TheClipBinKeepsFilesThatCannotBeReadNow) {
  const std::string root = e2e::ProgramCopyRoot() + "/UserFiles";
  e2e::MediaMaker maker(root);
  e2e::MediaMaker away(root + "/drive");
  const std::string tone = maker.Wav("tone.wav", 1);
  const std::string picture = maker.Png("still.png", 64, 48, "0x30A040");
  const std::string video = away.Video("clip.mp4", {.seconds = 1});
  const std::string later = maker.Mp3("later.mp3", 1);
  ASSERT_FALSE(tone.empty() || picture.empty() || video.empty() || later.empty());
  std::string project;
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    // One file dialog takes the files of one folder.
    editor.ImportIntoClipBin({tone});
    editor.ImportIntoClipBin({video});
    editor.ImportIntoClipBin({picture});
    ASSERT_EQ(editor.ClipBinFiles(), (std::vector<std::string>{tone, video, picture}));
    EXPECT_NE(editor.SaveProject().find("aved"), std::string::npos);
    project = editor.ProjectFile();
  }
  // The drive that held the video is gone when the project is opened again.
  fs::rename(root + "/drive", root + "/unplugged");
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    EXPECT_EQ(editor.OpenProjectRefused(project),
              "These files cannot be read now; they stay in the clip bin, shown as missing: " + video);
    EXPECT_EQ(editor.ClipBinFiles(), (std::vector<std::string>{tone, video, picture}));
    EXPECT_EQ(ClipBinNames(editor), (std::vector<std::string>{"tone.wav", "clip.mp4 (missing)", "still.png"}));
    editor.SavePicture(editor.MainWindow(), "clip-bin-missing.png");
    // An import and a removal rewrite the item file: the missing file stays in it.
    editor.ImportIntoClipBin({later});
    EXPECT_EQ(ItemFilePaths(project), (std::vector<std::string>{tone, video, picture, later}));
    ClipBinCommand(editor, 0, ID_CLIP_REMOVE);
    EXPECT_EQ(ItemFilePaths(project), (std::vector<std::string>{video, picture, later}));
    // The missing item cannot go to the timeline, and says why.
    ClipBinCommand(editor, 0, ID_CLIP_ADD_TO_TIMELINE);
    EXPECT_EQ(editor.AnswerBox(), "The file is missing: " + video);
    for (const e2e::TimelineTrack& track : editor.Timeline()) EXPECT_TRUE(track.clips.empty());
  }
  // With the drive back, the file is in the bin again as it was.
  fs::rename(root + "/unplugged", root + "/drive");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OpenProject(project);
  EXPECT_FALSE(editor.ShowingBox().hwnd) << editor.ShowingBox().Text();
  EXPECT_EQ(ClipBinNames(editor), (std::vector<std::string>{"clip.mp4", "still.png", "later.mp3"}));
}

// ---- Captions ----

struct TextEffectLook {
  HWND dialog = nullptr;
  RECT animationTab{};
  HWND grid = nullptr;
  RECT cells[3]{};
};

TextEffectLook LookAtTextEffect(e2e::Editor& editor, HWND dialog) {
  return editor.OnUi([&] {
    TextEffectLook look;
    auto* dlg = dynamic_cast<CTextEffectDlg*>(CWnd::FromHandlePermanent(dialog));
    if (!dlg) return look;
    look.dialog = dialog;
    look.animationTab = dlg->m_tabRects[1];
    auto* grid = dynamic_cast<CSelectDlg*>(dlg->m_pages[1].get());
    if (!grid) return look;
    look.grid = grid->GetSafeHwnd();
    for (int i = 0; i < 3 && i < grid->m_arrCells.GetSize(); ++i) {
      const Gdiplus::RectF& c = grid->m_arrCells[i];
      look.cells[i] = RECT{static_cast<LONG>(c.X), static_cast<LONG>(c.Y), static_cast<LONG>(c.X + c.Width),
                           static_cast<LONG>(c.Y + c.Height)};
    }
    return look;
  });
}

// Opens the text effect editor of the first caption, chooses animation `cell` on its animation
// page (a click on the tab, a double click on the cell) and closes it with Ok or Cancel.
void ChooseAnimation(e2e::Editor& editor, int cell, bool ok) {
  editor.ClickPageRow(kPageCaptions, 0);
  editor.PageCommand(kPageCaptions, 33113);  // "Edit"
  const HWND dialog = editor.WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_TEXT_EFFECT_TEXT) != nullptr; });
  ASSERT_NE(dialog, nullptr) << "The text effect editor did not open";
  TextEffectLook look = LookAtTextEffect(editor, dialog);
  ASSERT_NE(look.grid, nullptr) << "No animation page";
  editor.Click(dialog, Centre(look.animationTab));
  ASSERT_TRUE(editor.Idle());
  look = LookAtTextEffect(editor, dialog);  // the page shows its cells now
  ASSERT_GT(look.cells[cell].right, look.cells[cell].left) << "No cell " << cell;
  editor.Click(look.grid, Centre(look.cells[cell]));
  editor.DoubleClick(look.grid, Centre(look.cells[cell]));
  ASSERT_TRUE(editor.Idle());
  editor.ClickChild(dialog, ok ? IDOK : IDCANCEL);
  EXPECT_TRUE(editor.WaitGone(dialog));
  ASSERT_TRUE(editor.Idle());
}

// The caption's animation: the row the caption names, and the row of the preset its motion object
// holds (what the preview and the export draw from); -1 for none.
std::pair<int, int> CaptionAnimation(e2e::Editor& editor) {
  return editor.OnUi([&] {
    CQorProjManager& pm = editor.Main().m_projManager;
    if (pm.captionList.GetSize() == 0) return std::make_pair(-1, -1);
    const CaptionRecord& caption = pm.captionList[0];
    int drawn = -1;
    if (caption.motionState && caption.motionState->preset) {
      CMotionManager* presets = Panels(editor.Main())->m_dlgCaptions->m_pAnimationPresets;
      for (INT_PTR i = 0; presets && i < presets->presets.GetSize(); ++i)
        if (&presets->presets[i] == caption.motionState->preset) drawn = static_cast<int>(i);
    }
    return std::make_pair(captionfields::AnimationIndex(caption), drawn);
  });
}

TEST(EndToEndUserWork, CancelInTheTextEffectEditorKeepsTheCaptionsAnimation) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.PageCommand(kPageCaptions, 33109);  // "Add"
  ASSERT_EQ(editor.PageRows(kPageCaptions).size(), 1u);
  ChooseAnimation(editor, 1, true);
  ASSERT_EQ(CaptionAnimation(editor), std::make_pair(1, 1));
  ChooseAnimation(editor, 2, false);
  EXPECT_EQ(CaptionAnimation(editor), std::make_pair(1, 1)) << "Cancel kept the animation chosen before it";
  // The saved and reopened project holds the same.
  EXPECT_NE(editor.SaveProject().find("aved"), std::string::npos);
  const std::string project = editor.ProjectFile();
  editor.OpenProject(project);
  EXPECT_EQ(CaptionAnimation(editor).first, 1);
}

// Exports the captions through the page's Export and the save dialog; the box that follows (empty
// when none came).
std::string ExportCaptions(e2e::Editor& editor, const std::string& path) {
  editor.PageCommand(kPageCaptions, 33036);  // "Export"
  EXPECT_TRUE(editor.ChooseFiles({path}));
  EXPECT_TRUE(editor.Idle());
  const e2e::Box box = editor.ShowingBox();
  if (!box.hwnd) return "";
  const std::string text = box.Text();
  editor.Answer(box, true);
  return text;
}

TEST(EndToEndUserWork, TheCaptionExportWritesTheFileOrSaysWhyNot) {
  const std::string out = e2e::ProgramCopyRoot() + "/UserFiles/captions";
  fs::create_directories(out);
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.SetPlayPosition(1000);
  editor.PageCommand(kPageCaptions, 33109);  // "Add": a caption of 4 s at 1 s
  ASSERT_EQ(editor.PageRows(kPageCaptions).size(), 1u);

  // The save dialog gives a new name the chosen filter's extension (the first: text); a file that
  // is there keeps its name, and so its kind.
  const std::string timed = out + "/timed.srt", untimed = out + "/untimed.srt";
  for (const std::string& there : {timed, untimed}) std::ofstream(there) << "older";
  EXPECT_EQ(ExportCaptions(editor, timed), "");
  EXPECT_NE(ReadFileBytes(timed).find(" --> "), std::string::npos);
  // A file the user keeps read-only, and a file of another kind, are left as they are.
  const std::string kept = out + "/kept.srt", other = out + "/notes.doc";
  {
    std::ofstream(kept) << "the user's file";
    std::ofstream(other) << "the user's notes";
  }
  fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::string path;
    std::string said;
  } cases[] = {
      {kept, "The captions could not be written to " + kept},
      {other, "Captions are exported to .txt, .srt or .cap files; this name has another extension: " + other},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportCaptions(editor, c.path), c.said) << c.path;
  EXPECT_EQ(ReadFileBytes(kept), "the user's file");
  EXPECT_EQ(ReadFileBytes(other), "the user's notes");
  // Without start times an .srt file has nothing to hold.
  editor.PageCommand(kPageCaptions, 33115);  // "Remove all start time"
  EXPECT_EQ(ExportCaptions(editor, untimed),
            "No caption has a start time, and a SubRip (.srt) file holds only captions with one. Nothing was "
            "written to " +
                untimed);
  EXPECT_EQ(ReadFileBytes(untimed), "older");
  EXPECT_EQ(ExportCaptions(editor, out + "/untimed.txt"), "");
  EXPECT_FALSE(ReadFileBytes(out + "/untimed.txt").empty());
}

// ---- Export current frame ----

TEST(EndToEndUserWork, ExportCurrentFrameWritesThePicturesOfThePlayPosition) {
  const std::string out = e2e::ProgramCopyRoot() + "/UserFiles/frames";
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video = maker.Video("blue.mp4", {.seconds = 2, .width = 320, .height = 240, .toneHz = 0});
  ASSERT_FALSE(video.empty());
  fs::create_directories(out);
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);
  editor.SetPlayPosition(1000);
  const auto [width, height] = editor.OnUi([&] {
    const ProjectRecord* p = editor.Main().m_projManager.GetCurrentProject();
    return std::make_pair(p ? p->videoInfo.width : 0, p ? p->videoInfo.height : 0);
  });
  ASSERT_GT(width, 0);

  struct Case {
    std::string typed;    // the name the user gives
    std::string written;  // the file made; empty: none, and a box says why
    std::string magic;    // its first bytes
  } cases[] = {
      {"frame.png", "frame.png", "\x89PNG"},
      {"frame.jpg", "frame.jpg", "\xFF\xD8"},
      {"frame.bmp", "frame.bmp", "BM"},
      {"second", "second.png", "\x89PNG"},
      {"frame.gif", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    editor.MenuCommand(ID_EXPORT_FRAME);
    ASSERT_TRUE(editor.ChooseFiles({out + "/" + c.typed}));
    ASSERT_TRUE(editor.Idle());
    const e2e::Box box = editor.ShowingBox();
    if (c.written.empty()) {
      ASSERT_NE(box.hwnd, nullptr) << "Nothing said why no file was written";
      EXPECT_NE(box.Text().find(out + "/" + c.typed), std::string::npos) << box.Text();
      editor.Answer(box, true);
      EXPECT_FALSE(fs::exists(out + "/" + c.typed));
      continue;
    }
    EXPECT_EQ(box.hwnd, nullptr) << box.Text();
    const std::string path = out + "/" + c.written;
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.substr(0, c.magic.size()), c.magic);
    // The picture is the project's frame, showing the clip's colour at the play position.
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromFile(CString(path.c_str()).ToWide().c_str()));
    ASSERT_TRUE(picture && picture->GetLastStatus() == Gdiplus::Ok);
    EXPECT_EQ(static_cast<int>(picture->GetWidth()), width);
    EXPECT_EQ(static_cast<int>(picture->GetHeight()), height);
    Gdiplus::Color centre;
    picture->GetPixel(width / 2, height / 2, &centre);
    EXPECT_NEAR(centre.GetR(), 0x20, 24);
    EXPECT_NEAR(centre.GetG(), 0x60, 24);
    EXPECT_NEAR(centre.GetB(), 0xC0, 24);
  }
  // A file that cannot be written (its folder is gone; the save dialog lets no such name through)
  // is said as well.
  const std::string gone = out + "/gone/frame.png";
  const std::string said = editor.OnUi([&] {
    CString why;
    return editor.Main().ExportFrame(gone.c_str(), &why) ? std::string() : std::string(why);
  });
  EXPECT_EQ(said, "The frame could not be written to " + gone);
}

}  // namespace
