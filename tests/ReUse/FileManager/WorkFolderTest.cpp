// The folders a running program holds and the work folder of each running program: a clean-up
// removes only what nobody holds, and each program's work folder is its own. Two holders in one
// process are as two programs (their locks are taken on opens of their own).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReUse/HeldFolder.h"
#include "ReUse/WorkFolder.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(HeldFolder, TheCleanUpOfEmptyFoldersLeavesThoseHeldAndThoseWithSomethingInThem) {
  TempFolder dir;
  const std::string projects = dir / "Proj";
  fs::create_directories(projects + "/nobodys");
  fs::create_directories(projects + "/opened");
  fs::create_directories(projects + "/full");
  dir.Write("Proj/full/a.umproj", "x");
  dir.Write("Proj/lstprj.dat", "list");
  CHeldFolder made, opened;
  ASSERT_TRUE(made.MakeNew((projects + "/made").c_str()));
  ASSERT_TRUE(opened.Hold((projects + "/opened").c_str()));
  EXPECT_EQ(std::string(made.Path()), projects + "/made");

  CHeldFolder::RemoveUnheld(projects.c_str(), true);
  EXPECT_FALSE(fs::exists(projects + "/nobodys"));
  EXPECT_TRUE(fs::is_directory(projects + "/made"));
  EXPECT_TRUE(fs::is_directory(projects + "/opened"));
  EXPECT_TRUE(fs::exists(projects + "/full/a.umproj"));
  EXPECT_TRUE(fs::exists(projects + "/lstprj.dat"));

  // Let go, an empty folder is nobody's.
  made.Release();
  CHeldFolder::RemoveUnheld(projects.c_str(), true);
  EXPECT_FALSE(fs::exists(projects + "/made"));
  EXPECT_TRUE(fs::is_directory(projects + "/opened"));
}

TEST(HeldFolder, AFolderIsMadeNewOnlyOnceAndHoldingOneMakesItWhenMissing) {
  TempFolder dir;
  CHeldFolder first, second, third;
  ASSERT_TRUE(first.MakeNew((dir / "one").c_str()));
  bool taken = false;
  EXPECT_FALSE(second.MakeNew((dir / "one").c_str(), &taken));
  EXPECT_TRUE(taken);
  EXPECT_FALSE(second.IsHeld());
  EXPECT_FALSE(second.MakeNew((dir / "missing/one").c_str(), &taken));
  EXPECT_FALSE(taken);
  ASSERT_TRUE(third.Hold((dir / "two").c_str()));
  EXPECT_TRUE(fs::is_directory(dir / "two"));
  // Two holders of one folder: it stays while either holds it.
  ASSERT_TRUE(second.Hold((dir / "two").c_str()));
  third.Release();
  CHeldFolder::RemoveUnheld(dir.path().c_str(), true);
  EXPECT_TRUE(fs::is_directory(dir / "two"));
  EXPECT_TRUE(fs::is_directory(dir / "one"));
}

// Each program makes a work folder of its own under "Temp" and removes what ended programs left
// there (folders with their files, loose files), never a running program's; removed, a work folder
// takes nothing else with it, and the running program's folder is the one made before it again.
TEST(WorkFolder, EachProgramHasItsOwnAndOnlyWhatNobodyHoldsIsRemoved) {
  TempFolder dir;
  CWorkFolder first;
  ASSERT_TRUE(first.Make(dir.path().c_str()));
  const std::string firsts(first.Path());
  EXPECT_EQ(fs::path(firsts).parent_path(), fs::path(dir / "Temp"));
  dir.Write(fs::relative(firsts, dir.path()).string() + "/work.tmp", "the first one's");
  EXPECT_EQ(std::string(CWorkFolder::Current()), firsts);
  // What a crashed program left, as it left it: its folder, let go when it ended.
  {
    CHeldFolder crashed;
    ASSERT_TRUE(crashed.MakeNew((dir / "Temp/4242-1").c_str()));
  }
  dir.Write("Temp/4242-1/left.tmp", "left");
  dir.Write("Temp/loose.tmp", "left");

  CWorkFolder second;
  ASSERT_TRUE(second.Make(dir.path().c_str()));
  const std::string seconds(second.Path());
  EXPECT_NE(seconds, firsts);
  EXPECT_TRUE(fs::is_directory(seconds));
  EXPECT_FALSE(fs::exists(dir / "Temp/4242-1"));
  EXPECT_FALSE(fs::exists(dir / "Temp/loose.tmp"));
  EXPECT_EQ(TempFolder::Read(firsts + "/work.tmp"), "the first one's");
  EXPECT_EQ(std::string(CWorkFolder::Current()), seconds);

  second.Remove();
  EXPECT_FALSE(fs::exists(seconds));
  EXPECT_TRUE(second.Path().IsEmpty());
  EXPECT_EQ(TempFolder::Read(firsts + "/work.tmp"), "the first one's");
  EXPECT_EQ(std::string(CWorkFolder::Current()), firsts);
  first.Remove();
  EXPECT_FALSE(fs::exists(firsts));
  EXPECT_TRUE(fs::is_directory(dir / "Temp"));
  EXPECT_NE(std::string(CWorkFolder::Current()), firsts);
}

}  // namespace
