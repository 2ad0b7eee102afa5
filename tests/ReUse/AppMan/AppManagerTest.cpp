/*
 * Checks how the program switches its interface language: an index picks a three-letter code, the
 * module Lang/<code>.dat is loaded and becomes the resource module, and on request translated data
 * files replace the ones in use. Each test builds a small program folder under /tmp, calls the
 * loader through the fixture and then looks at the returned handle, the current resource handle,
 * string 215 and the files on disk. The resource handle is shared by the whole process, so the
 * fixture sets it back to the built-in module before and after each test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ReUse/AppMan/AppManager.h"
#include "platform/res/Resources.h"

namespace fs = std::filesystem;

namespace {

// The order matters: the position is the language index passed to the loader, so index 2 stands
// for "ger".
constexpr const char* kCodes[] = {"eng", "fre", "ger", "spa", "itl", "jpa", "chs", "cht"};

// Missing parent folders are created first, so tests can write to any path below the program
// folder. Binary mode keeps the bytes as given.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The smallest module the tests need: a string table with only string 215, whose text tells which
// module is in use.
std::string Module(const std::string& title) { return "STRINGTABLE\nBEGIN\n 215 \"" + title + "\"\nEND\n"; }

// A program folder in a temporary folder, with language modules and data files.
class LoadLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/montaro-lang-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    app_ = tmpl;
    AfxSetResourceHandle(res::BuiltinModule());
  }
  void TearDown() override {
    // The modules are released only here, because a test may still read strings from one that is
    // in use. The handle is then set back so that it does not keep pointing at a freed module.
    for (HINSTANCE h : loaded_) res::FreeModule(h);
    AfxSetResourceHandle(res::BuiltinModule());
    fs::remove_all(app_);
  }

  HINSTANCE Load(BOOL copyData, int index, CString* code) {
    // The loader gets the address of a copy, so the check after the call can show that the index
    // was left alone. Handles that are not null are kept for TearDown to free.
    int langIndex = index;
    HINSTANCE h = CAppManager::LoadLanguage(CString(app_.c_str()), copyData, &langIndex, code);
    EXPECT_EQ(langIndex, index) << "the index is never changed";
    if (h) loaded_.push_back(h);
    return h;
  }

  // Reads string 215 through whichever resource module is current, so it shows what the program
  // itself would display.
  static std::string Current215() {
    CString s;
    s.LoadString(215);
    return s.GetString();
  }

  // Every file below the program folder with its contents.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(app_))
      if (e.is_regular_file()) files[fs::relative(e.path(), app_).string()] = ReadFile(e.path());
    return files;
  }

  // The four language folders with copies for "ger", and the files they replace.
  void MakeLanguageData() {
    // Each copy differs in text from the file it replaces, so the contents alone show whether a
    // copy was made.
    WriteFile(app_ / "lang01/ger.dat", "functions ger");
    WriteFile(app_ / "lang02/ger.dat", "image tools ger");
    WriteFile(app_ / "lang03/ger.dat", "tools ger");
    WriteFile(app_ / "Datas/Effect/lang_ef/ger.dat", "effects ger");
    WriteFile(app_ / "datamanfunc.dat", "functions");
    WriteFile(app_ / "Imgftinit.dat", "image tools");
    WriteFile(app_ / "ToolsInit.dat", "tools");
    WriteFile(app_ / "Datas/Effect/effect.dat", "effects");
  }

  fs::path app_;
  std::vector<HINSTANCE> loaded_;
};

TEST_F(LoadLanguage, EveryIndexLoadsTheModuleOfItsCode) {
  // Each module has its own code as its title, so string 215 proves that the right file was
  // loaded.
  for (const char* code : kCodes) WriteFile(app_ / "Lang" / (std::string(code) + ".dat"), Module(code));
  for (int index = 0; index < 8; ++index) {
    // The starting value is none of the codes, so a match below means the loader has set it.
    CString code("xxx");
    HINSTANCE h = Load(0, index, &code);
    EXPECT_EQ(code, kCodes[index]);
    ASSERT_NE(h, nullptr) << res::LastLoadError();
    EXPECT_EQ(AfxGetResourceHandle(), h);
    EXPECT_EQ(Current215(), kCodes[index]);
  }
}

TEST_F(LoadLanguage, IndexOutsideTheTableKeepsTheCallersCode) {
  WriteFile(app_ / "Lang/ger.dat", Module("Deutsch"));
  // 8 is the first index past the table. With no code to look up, the loader uses the one the
  // caller passed in, here "ger".
  for (int index : {8, -1, 1000}) {
    CString code("ger");
    HINSTANCE h = Load(0, index, &code);
    EXPECT_EQ(code, "ger");
    ASSERT_NE(h, nullptr) << index;
    EXPECT_EQ(Current215(), "Deutsch");
  }
  // The loop above left a German module in use. The built-in one is set again so that the checks
  // below can tell whether anything changed.
  AfxSetResourceHandle(res::BuiltinModule());
  // This is the file name an empty code would lead to. It exists and is valid, so a null result
  // can't be blamed on a missing file.
  WriteFile(app_ / "Lang/.dat", Module("nameless"));
  CString empty;
  EXPECT_EQ(Load(0, -1, &empty), nullptr) << "an empty code loads nothing";
  EXPECT_EQ(empty, "");
  EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule());
  EXPECT_EQ(Current215(), "Corvalt Video Editor");
}

TEST_F(LoadLanguage, TheShippedTestModuleBecomesTheResourceModule) {
  fs::create_directories(app_ / "Lang");
  for (const char* name : {"ger.dat", "ids.h"})
    fs::copy_file(fs::path(MONTARO_RES_FIXTURES) / "Lang" / name, app_ / "Lang" / name);
  CString code;
  HINSTANCE h = Load(0, 2, &code);
  ASSERT_NE(h, nullptr) << res::LastLoadError();
  EXPECT_EQ(AfxGetResourceHandle(), h);
  // The hyphen sets this title apart from the built-in "Corvalt Video Editor".
  EXPECT_EQ(Current215(), "Corvalt Video-Editor");
  EXPECT_NE(res::FindDialog(AfxGetResourceHandle(), 194), nullptr);
  EXPECT_NE(res::FindMenu(AfxGetResourceHandle(), 212), nullptr);
}

TEST_F(LoadLanguage, MissingOrDamagedModuleLeavesTheResourcesInUse) {
  WriteFile(app_ / "Lang/fre.dat", "STRINGTABLE\nBEGIN\n 215 \"Corvalt\" \"\n END\n");
  // The byte 0x89 can't start a UTF-8 character, so the file is refused at its first line.
  WriteFile(app_ / "Lang/itl.dat", "\x89PNG\r\n\x1a\n");
  struct Case {
    int index;
    std::string error;
  } cases[] = {
      {3, (app_ / "Lang/spa.dat").string() + ": No such file or directory"},
      {1, (app_ / "Lang/fre.dat").string() + ":3: unterminated string"},
      {4, (app_ / "Lang/itl.dat").string() + ":1: text is not UTF-8"},
  };
  for (const auto& c : cases) {
    CString code;
    EXPECT_EQ(Load(0, c.index, &code), nullptr);
    // The code is set even though the load fails, so it does not tell the caller that a module is
    // in use.
    EXPECT_EQ(code, kCodes[c.index]);
    EXPECT_EQ(res::LastLoadError(), c.error);
    EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule());
    EXPECT_EQ(Current215(), "Corvalt Video Editor");
  }

  // A module already in use stays in use.
  WriteFile(app_ / "Lang/ger.dat", Module("Deutsch"));
  CString code;
  HINSTANCE ger = Load(0, 2, &code);
  ASSERT_NE(ger, nullptr);
  // Index 1 is still the damaged French file. The failed load keeps the German module rather than
  // falling back to the built-in one.
  EXPECT_EQ(Load(0, 1, &code), nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), ger);
  EXPECT_EQ(Current215(), "Deutsch");
}

TEST_F(LoadLanguage, WithoutCopyDataNoFileChanges) {
  MakeLanguageData();
  WriteFile(app_ / "Lang/ger.dat", Module("Deutsch"));
  auto before = Snapshot();
  // Only the value 1 asks for the copies. Other values that are not zero, such as 2 and -1, count
  // as no.
  for (BOOL copyData : {0, 2, -1}) {
    CString code;
    EXPECT_NE(Load(copyData, 2, &code), nullptr);
    EXPECT_EQ(Snapshot(), before) << copyData;
  }
}

TEST_F(LoadLanguage, CopyDataReplacesTheTranslatedDataFiles) {
  MakeLanguageData();
  CString code;
  // Lang/ger.dat is not written here, so the load fails, yet the data files must still be
  // replaced.
  EXPECT_EQ(Load(1, 2, &code), nullptr) << "no module: the copies are made all the same";
  EXPECT_EQ(ReadFile(app_ / "datamanfunc.dat"), "functions ger");
  EXPECT_EQ(ReadFile(app_ / "Imgftinit.dat"), "image tools ger");
  EXPECT_EQ(ReadFile(app_ / "ToolsInit.dat"), "tools ger");
  EXPECT_EQ(ReadFile(app_ / "Datas/Effect/effect.dat"), "effects ger") << "folders are matched without regard to case";
  EXPECT_FALSE(fs::exists(app_ / "datas")) << "no second spelling of the folder is made";
  // Four copies and four targets: the targets are overwritten and the copies stay in their
  // language folders.
  EXPECT_EQ(Snapshot().size(), 8u) << "no temporary file is left behind";
}

TEST_F(LoadLanguage, CopyDataCreatesMissingTargets) {
  // Only the copy exists, not ToolsInit.dat itself, so the file has to be created.
  WriteFile(app_ / "lang03/ger.dat", "tools ger");
  CString code;
  Load(1, 2, &code);
  EXPECT_EQ(ReadFile(app_ / "ToolsInit.dat"), "tools ger");
}

TEST_F(LoadLanguage, FilesWithoutTheLanguagesCopyStayInPlace) {
  MakeLanguageData();
  // The four files are handled one by one: three have no German copy and stay as they are, while
  // ToolsInit.dat is still replaced.
  fs::remove_all(app_ / "lang01");      // no folder
  fs::remove(app_ / "lang02/ger.dat");  // folder without the language's copy
  WriteFile(app_ / "lang02/fre.dat", "image tools fre");
  fs::remove(app_ / "Datas/Effect/lang_ef/ger.dat");
  CString code;
  Load(1, 2, &code);
  EXPECT_EQ(ReadFile(app_ / "datamanfunc.dat"), "functions");
  EXPECT_EQ(ReadFile(app_ / "Imgftinit.dat"), "image tools");
  EXPECT_EQ(ReadFile(app_ / "ToolsInit.dat"), "tools ger");
  EXPECT_EQ(ReadFile(app_ / "Datas/Effect/effect.dat"), "effects");
}

TEST_F(LoadLanguage, NullArgumentsAreTolerated) {
  WriteFile(app_ / "Lang/ger.dat", Module("Deutsch"));
  // Without an index nothing is loaded. A missing code pointer alone does no harm, as the second
  // call shows.
  EXPECT_EQ(CAppManager::LoadLanguage(CString(app_.c_str()), 0, nullptr, nullptr), nullptr);
  int index = 2;
  HINSTANCE h = CAppManager::LoadLanguage(CString(app_.c_str()), 0, &index, nullptr);
  ASSERT_NE(h, nullptr);
  // This call bypasses the Load helper, so the handle has to be recorded by hand for TearDown to
  // free.
  loaded_.push_back(h);
  EXPECT_EQ(Current215(), "Deutsch");
}

}  // namespace
