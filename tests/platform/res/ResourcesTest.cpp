/*
 * Covers resource modules, which are text scripts loaded at run time: LoadModule parses a script
 * into a handle, and the Find functions and LoadString look things up through it. One module is
 * current for the whole process; CString::LoadString reads from it, and it falls back to the
 * built-in module when it is freed. The fixture therefore restores the built-in module before and
 * after each test, and works on copies in a temporary folder so that tests can add, damage and
 * delete files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "platform/res/Resources.h"
#include "platform/res/ScriptParser.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
  // Binary mode and a std::string keep the bytes as given, including the NUL bytes of the damaged
  // samples.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A temporary folder holding copies of the test language modules.
class ResourceModules : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/montaro-res-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // ger.dat includes ids.h, so the pair has to sit in the same folder.
    for (const char* name : {"ger.dat", "ids.h"})
      fs::copy_file(fs::path(MONTARO_RES_FIXTURES) / "Lang" / name, dir_ / name);
    AfxSetResourceHandle(res::BuiltinModule());
  }
  void TearDown() override {
    for (HINSTANCE h : loaded_) res::FreeModule(h);
    AfxSetResourceHandle(res::BuiltinModule());
    fs::remove_all(dir_);
  }
  HINSTANCE Load(const std::string& name) {
    HINSTANCE h = res::LoadModule((dir_ / name).c_str());
    // Remembers what TearDown must free. A test that frees the module itself clears the list, so
    // the handle is not freed a second time.
    if (h) loaded_.push_back(h);
    return h;
  }
  static std::string Current(UINT id) {
    CString s;
    // Goes through the current module, unlike FindString with a handle. The marker text separates
    // a failed lookup from real strings.
    return s.LoadString(id) ? std::string(s.GetString()) : std::string("<none>");
  }

  fs::path dir_;
  std::vector<HINSTANCE> loaded_;
};

TEST_F(ResourceModules, BuiltinModuleHoldsTheEnglishStrings) {
  EXPECT_EQ(res::BuiltinLoadError(), "");
  HINSTANCE builtin = res::BuiltinModule();
  ASSERT_TRUE(res::IsModule(builtin));
  EXPECT_EQ(AfxGetResourceHandle(), builtin);
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {101, "About Montaro(&A)..."},
      {109, "Untitled"},
      {183, "Are you sure to exit Corvalt Video Editor?"},
      {207, "Ok"},
      {208, "Cancel"},
      {209, "Yes"},
      {210, "No"},
      {215, "Corvalt Video Editor"},
      {217, "Project: "},
  };
  for (const auto& c : cases) {
    const std::string* s = res::FindString(builtin, c.id);
    ASSERT_NE(s, nullptr) << c.id;
    EXPECT_EQ(*s, c.text);
    // Compares pointers, so it must be the very same entry and not an equal text.
    EXPECT_EQ(res::FindString(nullptr, c.id), s) << "a null handle is the built-in module";
    EXPECT_EQ(Current(c.id), c.text);
  }
  EXPECT_EQ(res::FindString(builtin, 9999), nullptr);
  EXPECT_EQ(Current(9999), "<none>");
}

TEST_F(ResourceModules, LanguageModuleBecomesCurrentAndFreeingRestoresTheBuiltin) {
  HINSTANCE ger = Load("ger.dat");
  ASSERT_NE(ger, nullptr) << res::LastLoadError();
  EXPECT_NE(ger, res::BuiltinModule());
  EXPECT_TRUE(res::IsModule(ger));

  // Lookups by handle see each module's own table, whatever is current.
  EXPECT_EQ(*res::FindString(ger, 215), "Corvalt Video-Editor");
  EXPECT_EQ(*res::FindString(res::BuiltinModule(), 215), "Corvalt Video Editor");
  // A lookup by handle does not fall back to the built-in table, which does hold string 183.
  EXPECT_EQ(res::FindString(ger, 183), nullptr) << "a language module holds only its own strings";

  EXPECT_EQ(Current(215), "Corvalt Video Editor");
  AfxSetResourceHandle(ger);
  EXPECT_EQ(AfxGetResourceHandle(), ger);
  EXPECT_EQ(Current(215), "Corvalt Video-Editor");
  EXPECT_EQ(Current(208), "Abbrechen");

  AfxSetResourceHandle(res::BuiltinModule());
  EXPECT_EQ(Current(208), "Cancel");
  AfxSetResourceHandle(ger);

  // Frees the module while it is current, the case in which a stale current handle could be left
  // behind.
  ASSERT_TRUE(res::FreeModule(ger));
  loaded_.clear();
  EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule()) << "freeing the current module restores the built-in";
  EXPECT_EQ(Current(215), "Corvalt Video Editor");
  EXPECT_FALSE(res::IsModule(ger));
  EXPECT_EQ(res::FindString(ger, 215), nullptr);
  EXPECT_FALSE(res::FreeModule(ger)) << "a module is freed once";
  // The built-in module is the fallback for the others, so it refuses to be freed.
  EXPECT_FALSE(res::FreeModule(res::BuiltinModule()));
  AfxSetResourceHandle(ger);
  EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule()) << "a freed handle is not made current";
}

TEST_F(ResourceModules, HandlesThatAreNotModulesAreIgnored) {
  // A made-up address: the functions below have to recognise it as unknown without following it.
  auto bogus = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x12345678));
  AfxSetResourceHandle(bogus);
  // Null is ignored when choosing the current module, although FindString and LoadString take it
  // to mean the built-in one.
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule());
  EXPECT_FALSE(res::IsModule(bogus));
  EXPECT_FALSE(res::IsModule(nullptr));
  EXPECT_EQ(res::FindDialog(bogus, 1), nullptr);
  EXPECT_EQ(res::FindMenu(bogus, 1), nullptr);
  EXPECT_FALSE(res::FreeModule(bogus));
  char buf[8] = "x";
  EXPECT_EQ(LoadString(bogus, 215, buf, sizeof buf), 0);
  // A failed lookup empties the buffer, so a caller that ignores the result does not show old
  // text.
  EXPECT_STREQ(buf, "");
}

TEST_F(ResourceModules, DialogsMenusAndImagesOfALoadedModule) {
  HINSTANCE ger = Load("ger.dat");
  ASSERT_NE(ger, nullptr) << res::LastLoadError();

  const res::DialogTemplate* d = res::FindDialog(ger, 194);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, "Umbenennen");
  EXPECT_EQ(d->font.face, "System");
  ASSERT_EQ(d->items.size(), 4u);
  EXPECT_EQ(d->items[1].id, 1001);
  EXPECT_EQ(d->items[1].className, "Edit");
  EXPECT_EQ(res::FindDialog(ger, 195), nullptr);
  EXPECT_NE(res::FindDialog(res::BuiltinModule(), 194), d) << "the built-in module keeps its own templates";
  EXPECT_EQ(res::FindDialog(ger, "IDD_RENAME"), nullptr) << "a #defined id is not a name";
  // The cast picks the overload that takes a name; a null name finds nothing.
  EXPECT_EQ(res::FindDialog(ger, static_cast<const char*>(nullptr)), nullptr);

  const res::Menu* m = res::FindMenu(ger, 212);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->items.size(), 1u);
  const auto& popup = m->items[0];
  ASSERT_TRUE(popup.IsPopup());
  ASSERT_EQ(popup.items.size(), 3u);
  EXPECT_EQ(popup.items[0].text, "&Hinzufügen");
  EXPECT_EQ(popup.items[0].id, 33001u);
  EXPECT_TRUE(popup.items[1].IsSeparator());
  EXPECT_EQ(popup.items[2].flags, static_cast<UINT>(res::kMenuGrayed));

  const res::ImageEntry* png = res::FindImage(ger, 362, res::ImageKind::Png);
  ASSERT_NE(png, nullptr);
  // The img folder was not copied to the temporary folder, so the entry is a path that loading the
  // module did not check for existence.
  EXPECT_EQ(png->path, (dir_ / "img/caption.png").string()) << "image paths are relative to the script";
  // The kind is part of the lookup: the same number under another kind is not found.
  EXPECT_EQ(res::FindImage(ger, 362, res::ImageKind::Bitmap), nullptr);
}

TEST_F(ResourceModules, NamedDialogs) {
  // One dialog has a name and the other a number, to show that both forms work in one script.
  // Names are matched with regard to case.
  WriteFile(dir_ / "named.dat", "\"MAIN\" DIALOGEX 0, 0, 20, 10\nBEGIN\nEND\n7 DIALOG 0, 0, 5, 5\nBEGIN\nEND\n");
  HINSTANCE h = Load("named.dat");
  ASSERT_NE(h, nullptr) << res::LastLoadError();
  const res::DialogTemplate* d = res::FindDialog(h, "MAIN");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "MAIN");
  EXPECT_EQ(d->cx, 20);
  EXPECT_EQ(res::FindDialog(h, "main"), nullptr);
  EXPECT_NE(res::FindDialog(h, 7), nullptr);
}

TEST_F(ResourceModules, MissingAndDamagedModulesLoadNothing) {
  // The quote left open is on the third line, as the expected message says. One bad entry rejects
  // the whole module; string 216 is not kept.
  WriteFile(dir_ / "damaged.dat", "STRINGTABLE\nBEGIN\n  215 \"Broken\n  216 \"x\"\nEND\n");
  // The literal is split because the hex escape would otherwise take the E as another digit. The
  // length of 10 is given because the text holds NUL bytes, which would end it early.
  WriteFile(dir_ / "binary.dat", std::string("\x7f"
                                             "ELF\x02\x01\x01\0\0\0",
                                             10));
  fs::create_directory(dir_ / "folder.dat");
  // Opening a pipe that has no writer would block, so the loader has to check the file type before
  // it reads.
  ASSERT_EQ(mkfifo((dir_ / "fifo.dat").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {(dir_ / "none.dat").string(), (dir_ / "none.dat").string() + ": No such file or directory"},
      {(dir_ / "damaged.dat").string(), (dir_ / "damaged.dat").string() + ":3: unterminated string"},
      {(dir_ / "binary.dat").string(), (dir_ / "binary.dat").string() + ":1: NUL byte in the text"},
      {(dir_ / "folder.dat").string(), (dir_ / "folder.dat").string() + ": not a file"},
      {(dir_ / "fifo.dat").string(), (dir_ / "fifo.dat").string() + ": not a file"},
      {"", "no module path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(res::LoadModule(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(res::LastLoadError(), c.error);
  }
  EXPECT_EQ(res::LoadModule(nullptr), nullptr);
  // Failed loads leave the current module as it was.
  EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule());
  EXPECT_EQ(Current(215), "Corvalt Video Editor");
}

TEST_F(ResourceModules, OversizedModuleIsRefusedUnread) {
  fs::path big = dir_ / "big.dat";
  WriteFile(big, "");
  // Extends the file to one byte over the limit without writing the contents. The size alone must
  // be enough for the refusal.
  fs::resize_file(big, res::kMaxScriptBytes + 1);
  EXPECT_EQ(res::LoadModule(big.c_str()), nullptr);
  EXPECT_EQ(res::LastLoadError(), big.string() + ": file too large");
}

TEST_F(ResourceModules, MissingCompanionHeaderIsAFault) {
  // The header is removed before loading, and the error has to name the script and the line of the
  // include, not just the header.
  fs::remove(dir_ / "ids.h");
  EXPECT_EQ(Load("ger.dat"), nullptr);
  EXPECT_EQ(res::LastLoadError(), (dir_ / "ger.dat").string() + ":2: cannot read header 'ids.h'");
}

TEST_F(ResourceModules, LoadStringCopiesIntoTheCallersBuffer) {
  HINSTANCE h = nullptr;
  // String 2 is one letter and one character of three UTF-8 bytes, 4 bytes in all. A buffer of 4
  // has room for 3 besides the terminator, which would split the character, so just the letter is
  // copied; a buffer of 5 takes it whole.
  WriteFile(dir_ / "s.dat", "STRINGTABLE\nBEGIN\n 1 \"Corvalt\"\n 2 \"a\xE4\xB8\xAD\" 3 \"\"\nEND\n");
  h = Load("s.dat");
  ASSERT_NE(h, nullptr) << res::LastLoadError();
  struct Case {
    UINT id;
    int size;
    int result;
    const char* text;
  } cases[] = {
      {1, 64, 7, "Corvalt"},
      {1, 8, 7, "Corvalt"},
      {1, 7, 6, "Corval"},  // cut to fit with its terminator
      {1, 1, 0, ""},
      {2, 4, 1, "a"},  // never ends inside a UTF-8 character
      {2, 5, 4, "a\xE4\xB8\xAD"},
      {3, 8, 0, ""},  // an empty string
      {4, 8, 0, ""},  // no such string
  };
  for (const auto& c : cases) {
    char buf[64];
    // Filled with a visible letter so that a missing terminator makes the comparison below fail.
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(LoadString(h, c.id, buf, c.size), c.result) << c.id << "/" << c.size;
    EXPECT_STREQ(buf, c.text) << c.id << "/" << c.size;
  }
  char buf[4] = "abc";
  EXPECT_EQ(LoadString(h, 1, buf, 0), 0);
  EXPECT_STREQ(buf, "abc") << "no room: the buffer is not touched";
  EXPECT_EQ(LoadString(h, 1, nullptr, 10), 0);
  // The null handle reads the built-in "Untitled", cut to three characters by the buffer of 4.
  EXPECT_EQ(LoadStringA(nullptr, 109, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "Unt");
}

TEST(ResourceTypes, ImageKindFromResourceType) {
  // Resource types may be small integers carried in a pointer, so the function must tell these
  // from real strings before comparing text.
  auto integer = [](uintptr_t v) { return reinterpret_cast<LPCSTR>(v); };
  struct Case {
    LPCSTR type;
    bool found;
    res::ImageKind kind;
  } cases[] = {
      {"png", true, res::ImageKind::Png},          {"PNG", true, res::ImageKind::Png},
      {integer(2), true, res::ImageKind::Bitmap},  {integer(3), true, res::ImageKind::Icon},
      {integer(14), true, res::ImageKind::Icon},   {integer(1), true, res::ImageKind::Cursor},
      {integer(12), true, res::ImageKind::Cursor}, {"Bitmap", true, res::ImageKind::Bitmap},
      {"IMAGE", false, res::ImageKind::Png},       {integer(6), false, res::ImageKind::Png},
      {nullptr, false, res::ImageKind::Png},
  };
  for (const auto& c : cases) {
    res::ImageKind kind = res::ImageKind::Png;
    EXPECT_EQ(res::ImageKindFromType(c.type, &kind), c.found);
    // The kind is checked just for types that were found; in the other rows the third value is a
    // filler.
    if (c.found) {
      EXPECT_EQ(kind, c.kind);
    }
  }
}

// Every script that ships reads without a fault.
TEST(ShippedScripts, ReadWithoutFaults) {
  int scripts = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MONTARO_DATA_DIR) / "Lang")) {
    if (entry.path().extension() != ".dat") continue;
    ++scripts;
    HINSTANCE h = res::LoadModule(entry.path().c_str());
    EXPECT_NE(h, nullptr) << res::LastLoadError();
    res::FreeModule(h);
  }
  // Without this, an empty folder would let the test pass with nothing read.
  EXPECT_GE(scripts, 1);
}

// Strings are read on several threads while modules are loaded, switched and freed.
TEST_F(ResourceModules, LookupsWhileModulesComeAndGo) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&stop] {
      while (!stop.load()) {
        CString s;
        // Either language may be current at this moment, so both texts are right. A mix of them or
        // a failed expectation would mean that a lookup saw a module being taken apart.
        if (s.LoadString(215)) {
          std::string text = s.GetString();
          EXPECT_TRUE(text == "Corvalt Video Editor" || text == "Corvalt Video-Editor") << text;
        }
        char buf[32];
        // The module may be freed between fetching the handle and using it. The result is not
        // checked, as finding nothing is a proper answer then; the call just has to survive it.
        LoadString(AfxGetResourceHandle(), 109, buf, sizeof buf);
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    HINSTANCE h = res::LoadModule((dir_ / "ger.dat").c_str());
    ASSERT_NE(h, nullptr);
    AfxSetResourceHandle(h);
    // Freed while still current and while the readers run, so each round also makes the built-in
    // module current again.
    res::FreeModule(h);
  }
  stop = true;
  // The readers refer to stop, a local variable, so they are joined before the test ends.
  for (auto& t : readers) t.join();
  EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule());
}

}  // namespace
