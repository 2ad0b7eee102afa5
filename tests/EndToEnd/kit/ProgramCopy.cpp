#include "tests/EndToEnd/kit/ProgramCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr const char* kCopyVariable = "MONTARO_E2E_PROGRAM_COPY";
// The process that made the copy (it keeps its number when it starts itself again there).
constexpr const char* kOwnerVariable = "MONTARO_E2E_PROGRAM_OWNER";

std::string RunningProgram() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The library folders of the build share the program folder's place; they are no part of the
// program.
bool IsBuildFolder(const fs::path& dir) { return fs::exists(dir / "CMakeFiles"); }

bool IsProgram(const fs::path& file) {
  struct stat st {};
  return stat(file.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
}

// A program is linked into the copy (it is large and never written); a copy is made where the
// file systems differ.
bool PlaceProgram(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::remove(to, ec);
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  ec.clear();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, ec);
  return !ec;
}

bool CopyFolder(const fs::path& from, const fs::path& to, const fs::path& relative, const std::set<std::string>& skip) {
  std::error_code ec;
  fs::create_directories(to / relative, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(from / relative, ec)) {
    const fs::path rel = relative / entry.path().filename();
    if (skip.count(rel.generic_string())) continue;
    if (entry.is_directory()) {
      if (IsBuildFolder(entry.path())) continue;
      if (!CopyFolder(from, to, rel, skip)) return false;
    } else if (entry.is_regular_file()) {
      if (IsProgram(entry.path())) {
        if (!PlaceProgram(entry.path(), to / rel)) return false;
      } else if (!fs::copy_file(entry.path(), to / rel, fs::copy_options::overwrite_existing, ec)) {
        return false;
      }
    }
  }
  return !ec;
}

// The run's name: the tests it was asked for, as a file name.
std::string RunName(int argc, char** argv) {
  std::string name = "all";
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--gtest_filter=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) name = argv[i] + std::strlen(prefix);
  }
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  if (name.size() > 80) name.resize(80);
  return name + "-" + std::to_string(getpid());
}

}  // namespace

bool EnterProgramCopy(int argc, char** argv, const ProgramCopyPlan& plan, int* exitCode) {
  *exitCode = 0;
  if (std::getenv(kCopyVariable)) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return true;

  const fs::path root = fs::path(plan.runsFolder) / RunName(argc, argv);
  std::error_code ec;
  fs::remove_all(root, ec);
  // The clip bin's sample media are left out: every run starts with an empty clip bin, as after
  // the user removed the samples, so the bin holds what the test imported and nothing else.
  std::set<std::string> skip{plan.ownPlace, "Datas/samples"};
  for (const auto& standIn : plan.standIns) skip.insert(standIn.first);
  bool made =
      CopyFolder(plan.builtFolder, root, fs::path(), skip) && PlaceProgram(RunningProgram(), root / plan.ownPlace);
  for (const auto& standIn : plan.standIns) made = made && PlaceProgram(standIn.second, root / standIn.first);
  if (!made) {
    std::fprintf(stderr, "Could not make the program folder %s from %s\n", root.c_str(), plan.builtFolder.c_str());
    *exitCode = 1;
    return false;
  }
  setenv(kCopyVariable, root.c_str(), 1);
  setenv(kOwnerVariable, std::to_string(getpid()).c_str(), 1);
  const std::string program = (root / plan.ownPlace).string();
  std::vector<char*> args(argv, argv + argc);
  args[0] = const_cast<char*>(program.c_str());
  args.push_back(nullptr);
  execv(program.c_str(), args.data());
  std::perror("Could not start the test program in its program folder");
  *exitCode = 1;
  return false;
}

int LeaveProgramCopy(int result) {
  const std::string root = ProgramCopyRoot();
  if (root.empty()) return result;
  // A program started by the editor from the copy (the player) shares it; the run that made it
  // cleans up.
  const char* owner = std::getenv(kOwnerVariable);
  if (!owner || std::to_string(getpid()) != owner) return result;
  if (result == 0) {
    std::error_code ec;
    fs::remove_all(root, ec);
  } else {
    std::fprintf(stderr, "The run's program folder is kept: %s\n", root.c_str());
  }
  return result;
}

bool CopyProgramFolder(const std::string& builtFolder, const std::string& to) {
  return CopyFolder(builtFolder, to, "", {});
}

std::string PlaceRealProgram(const std::string& builtFolder, const std::string& builtRelative,
                             const std::string& placeRelative) {
  const fs::path to = fs::path(ProgramCopyRoot()) / placeRelative;
  if (ProgramCopyRoot().empty() || !PlaceProgram(fs::path(builtFolder) / builtRelative, to)) return "";
  return to.string();
}

std::string PassedPlayerReport(const std::string& path) {
  std::string text;
  if (!WaitFor([&] { return (text = TempFolder::Read(path)).find("</testsuites>") != std::string::npos; },
               kLongLimit)) {
    ADD_FAILURE() << "The player did not report";
    return "";
  }
  EXPECT_NE(text.find("tests=\"1\""), std::string::npos) << text;
  EXPECT_NE(text.find("failures=\"0\""), std::string::npos) << text;
  EXPECT_NE(text.find("errors=\"0\""), std::string::npos) << text;
  return text;
}

std::string ProgramFolder() { return fs::path(RunningProgram()).parent_path().string(); }

std::string ProgramCopyRoot() {
  const char* root = std::getenv(kCopyVariable);
  return root ? root : "";
}

}  // namespace e2e
