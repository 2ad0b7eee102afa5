/*
 * Checks that the resource script built into the test program loads without set-up, takes its ids
 * from the embedded header and points its images at the Lang folder beside the executable.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/base/CString.h"
#include "platform/res/Resources.h"
#include "tests/platform/res/fixtures/Lang/ids.h"

namespace {

std::string ExecutableDir() {
  // readlink adds no terminating NUL, so the string is built from the returned length. A failure
  // yields an empty folder name.
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

TEST(BuiltinModule, IsTheEmbeddedScriptWithItsHeader) {
  ASSERT_EQ(res::BuiltinLoadError(), "");
  CString title;
  ASSERT_TRUE(title.LoadString(215)) << "CString reads the built-in module without any set-up";
  EXPECT_EQ(title, "Corvalt Video-Editor");

  const res::DialogTemplate* d = res::FindDialog(nullptr, IDD_RENAME);
  ASSERT_NE(d, nullptr) << "ids come from the embedded companion header";
  EXPECT_EQ(d->items.at(1).id, IDC_NEWNAME);
  const res::Menu* m = res::FindMenu(AfxGetResourceHandle(), IDR_CLIPMENU);
  ASSERT_NE(m, nullptr);
  // The path runs through the first popup to its third entry.
  EXPECT_EQ(m->items.at(0).items.at(2).id, static_cast<UINT>(ID_CLIP_DELETE));
}

TEST(BuiltinModule, ImagesLieInTheProgramFoldersCopy) {
  const res::ImageEntry* png = res::FindImage(res::BuiltinModule(), 362, res::ImageKind::Png);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->path, ExecutableDir() + "/Lang/img/caption.png");
}

}  // namespace
