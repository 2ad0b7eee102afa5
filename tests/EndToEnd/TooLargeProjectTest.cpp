// A project file, or a list saved beside it, far larger than any project (a wrong file picked, a
// damaged disk) is refused at Open with a message that says so: the editor goes on with the
// project it had, and the same project opens once its list is right again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "ReUse/HulTimeline/QorProjManager.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"

namespace fs = std::filesystem;

namespace {

// A terabyte, as a damaged file system may report: far more than the machine's memory. The file
// is a hole: it takes no room on the disk.
constexpr off_t kHuge = off_t(1) << 40;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(EndToEndBadProjects, AProjectFileOrAListBesideItFarTooLargeIsRefusedAndTheEditorGoesOn) {
  const std::string user = e2e::ProgramCopyRoot() + "/UserFiles";
  e2e::MediaMaker maker(user);
  const std::string video = maker.Video("clip.mp4", e2e::VideoSpec{.seconds = 2, .colour = "0x2060C0"});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({video});
  const std::string said = editor.SaveProject();
  ASSERT_TRUE(Has(said, "Saved")) << said;
  const std::string project = editor.ProjectFile();
  const auto clips = [&] { return editor.ClipPlaces(); };
  const auto before = clips();
  ASSERT_FALSE(before.empty());

  // A copy of the saved project, its lists beside it, in a folder of its own.
  const fs::path copyFolder = fs::path(user) / "copied project";
  fs::copy(fs::path(project).parent_path(), copyFolder, fs::copy_options::recursive);
  const fs::path copy = copyFolder / fs::path(project).filename();
  ASSERT_TRUE(fs::exists(copy));

  const struct {
    const char* what;
    fs::path file;  // made that long, its own bytes first
    fs::path opened;
  } cases[] = {
      {"the project file", fs::path(user) / "huge.umproj", fs::path(user) / "huge.umproj"},
      {"its marker list", fs::path(copy).replace_extension(".mrk"), copy},
      {"its caption list", fs::path(copy).replace_extension(".cap"), copy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file as it is (the saved project's own bytes for the project file) is kept aside, then
    // made that long.
    if (c.file.extension() == kProjectFileExtension) fs::copy_file(project, c.file);
    const fs::path kept = fs::path(c.file).concat(".kept");
    const bool had = fs::exists(c.file);
    if (had) fs::copy_file(c.file, kept);
    if (!had) std::ofstream(c.file, std::ios::binary).put('\0');
    ASSERT_EQ(::truncate(c.file.c_str(), kHuge), 0) << std::strerror(errno);

    const std::string refused = editor.OpenProjectRefused(c.opened.string());
    ASSERT_TRUE(editor.Running());
    EXPECT_TRUE(Has(refused, "could not be opened")) << refused;
    EXPECT_TRUE(Has(refused, "too large")) << refused;
    // The work that was open is still there.
    EXPECT_EQ(editor.ProjectFile(), project);
    EXPECT_EQ(clips(), before);

    fs::remove(c.file);
    if (had) fs::rename(kept, c.file);
  }

  // The copy, its lists right again, opens as the project it is.
  editor.OpenProject(copy.string());
  EXPECT_EQ(editor.ProjectFile(), copy.string());
  EXPECT_EQ(clips(), before);
}

}  // namespace
