#include "tests/EndToEnd/kit/OtherEditor.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/XServer.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Names the files by which the other editor and the test tell each other (set in the other one).
constexpr const char* kVariable = "MONTARO_E2E_OTHER_EDITOR";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

OtherEditor::OtherEditor() {
  static std::atomic<int> count{0};
  const std::string root = ProgramCopyRoot().empty() ? ProgramFolder() : ProgramCopyRoot();
  signals_ = root + "/other-editor-" + std::to_string(++count);
  log_ = signals_ + ".log";
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return;
  std::error_code ec;
  for (const char* end : {".up", ".exit"}) fs::remove(signals_ + end, ec);
  // This case again, with the variable that makes it the other editor; its own report nowhere.
  pid_ =
      testkit::StartChild({fs::read_symlink("/proc/self/exe").string(),
                           std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
                          testkit::EnvironmentWith({std::string(kVariable) + "=" + signals_, "GTEST_OUTPUT="}), log_);
}

OtherEditor::~OtherEditor() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool OtherEditor::WaitUp() {
  if (pid_ <= 0) return false;
  bool ended = false;
  WaitFor([&] {
    if (fs::exists(signals_ + ".up")) return true;
    ended = testkit::ChildEnded(pid_);
    return ended;
  });
  if (ended) pid_ = -1;
  return !ended && fs::exists(signals_ + ".up");
}

std::string OtherEditor::WorkFolder() const { return ReadAll(signals_ + ".up"); }

bool OtherEditor::Exit() {
  if (pid_ <= 0) return false;
  std::ofstream(signals_ + ".exit") << "exit";
  int status = 0;
  if (!testkit::WaitEnded(pid_, WithinCase(kStepLimit), &status)) return false;
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string OtherEditor::Log() const { return ReadAll(log_); }

bool OtherEditor::IsThisOne() { return std::getenv(kVariable) != nullptr; }

void OtherEditor::Run() {
  const std::string signals = std::getenv(kVariable);
  Editor editor;
  ASSERT_TRUE(editor.Running());
  const std::string work = editor.OnUi([&] { return std::string(editor.App().m_strTempPath); });
  // Told whole: the file is put in place under its name once written.
  std::ofstream(signals + ".up.part") << work;
  fs::rename(signals + ".up.part", signals + ".up");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(signals + ".exit"); }, kLongLimit)) << "it was never asked to exit";
  // The editor exits through its close button as it goes.
}

}  // namespace e2e
