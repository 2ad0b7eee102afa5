/*
 * Keeps parsed resource modules as read-only data in one process-wide registry, keyed by handle
 * value, and answers lookups from it. The registry is built on first use, which also installs the
 * string loader and parses the embedded script, so code that needs either goes through
 * TheRegistry. Loading a module reads and parses its script first and takes the lock only to
 * publish the result. The current module is a separate atomic, changed while the registry lock is
 * held. Lookups copy the module's shared_ptr under a shared lock and then search the data without
 * it.
 */
#include "platform/res/Resources.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "platform/base/CString.h"
#include "platform/res/ScriptParser.h"

// Defined by the source that montaro_embed_resources() makes; absent in executables without one.
extern const res::EmbeddedResources montaro_builtin_resources __attribute__((weak));

namespace res {
namespace {

// Module handles are odd numbers, so they never equal an object address or a shared-library
// handle: (serial << 4) | 5. Serial 1 is the built-in module; serials are never reused.
constexpr uintptr_t kHandleTag = 0x5;
constexpr uintptr_t kBuiltinSerial = 1;

uintptr_t ToValue(HINSTANCE h) { return reinterpret_cast<uintptr_t>(h); }
// Serial 1 becomes 0x15 and serial 2 becomes 0x25; the low four bits are always the tag.
HINSTANCE ToHandle(uintptr_t serial) { return reinterpret_cast<HINSTANCE>((serial << 4) | kHandleTag); }

// The lock guards the map and nextSerial, not the module data, which is const once stored.
// builtinError is written only while the registry is being built.
struct Registry {
  std::shared_mutex mu;
  std::map<uintptr_t, std::shared_ptr<const ModuleData>> modules;  // by handle value
  uintptr_t nextSerial = kBuiltinSerial + 1;
  std::string builtinError;
};

// A nonzero value is a full handle value, not a serial.
std::atomic<uintptr_t> g_current{0};  // 0: the built-in module
thread_local std::string g_lastError;

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ExecutableDir() {
  char buf[4096];
  // readlink adds no terminator, so one byte of the buffer is kept back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return DirName(buf);
}

// Reads a whole file of at most kMaxScriptBytes.
bool ReadSmallFile(const std::string& path, std::string* text, std::string* error) {
  // Non-blocking, so that a FIFO or device in place of the file cannot hang the reader.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  struct stat st {};
  // Examines the open descriptor rather than the path, so the file checked is the file read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = path + ": not a file";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxScriptBytes) {
    close(fd);
    *error = path + ": file too large";
    return false;
  }
  text->clear();
  char buf[65536];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = path + ": " + strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    text->append(buf, static_cast<size_t>(got));
    // The limit is checked again here because the file may have grown since fstat.
    if (text->size() > kMaxScriptBytes) {
      *error = path + ": file too large";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

bool StringLoader(UINT id, std::string* out);

Registry& TheRegistry() {
  // A function-local static is initialized once even when several threads arrive together, so no
  // caller sees a half-built registry.
  static Registry* registry = [] {
    auto* r = new Registry;  // lives until exit: modules may be used by static destructors
    CString::SetStringLoader(&StringLoader);
    auto data = std::make_shared<ModuleData>();
    // The address of the weak symbol is null when nothing defines it; the test below then leaves
    // the module empty.
    const EmbeddedResources* embedded = &montaro_builtin_resources;
    if (embedded && embedded->count > 0) {
      const EmbeddedFile& script = embedded->files[0];
      ParseOptions options;
      options.source = script.name;
      options.baseDir = ExecutableDir();
      if (embedded->baseDir && *embedded->baseDir) options.baseDir += std::string("/") + embedded->baseDir;
      // Matches headers by exact name and starts at index 1, since entry 0 is the script itself.
      options.readInclude = [embedded](const std::string& name, std::string* text) {
        for (size_t i = 1; i < embedded->count; ++i) {
          if (name == embedded->files[i].name) {
            text->assign(embedded->files[i].data, embedded->files[i].size);
            return true;
          }
        }
        return false;
      };
      // After a failure an empty module takes the place of the data, so the null handle still
      // finds a module, while builtinError keeps the reason.
      if (!ParseScript(std::string_view(script.data, script.size), options, data.get(), &r->builtinError))
        data = std::make_shared<ModuleData>();
    }
    r->modules[ToValue(ToHandle(kBuiltinSerial))] = std::move(data);
    return r;
  }();
  return *registry;
}

// The returned shared_ptr keeps the data alive for its holder even if another thread frees the
// module meanwhile. A null handle is looked up under the built-in module's key.
std::shared_ptr<const ModuleData> Lookup(HINSTANCE h) {
  Registry& r = TheRegistry();
  uintptr_t key = h ? ToValue(h) : ToValue(ToHandle(kBuiltinSerial));
  std::shared_lock lock(r.mu);
  auto it = r.modules.find(key);
  return it == r.modules.end() ? nullptr : it->second;
}

// The pointers handed out point into module data that stays alive while the module is loaded.
template <typename Map, typename Key>
const typename Map::mapped_type* FindIn(const Map& map, const Key& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Copies the text while `data` still holds the module, so a concurrent FreeModule cannot pull it
// away.
bool StringLoader(UINT id, std::string* out) {
  auto data = Lookup(AfxGetResourceHandle());
  if (!data) return false;
  const std::string* s = FindIn(data->strings, id);
  if (!s) return false;
  *out = *s;
  return true;
}

}  // namespace

void InstallStringLoader() { TheRegistry(); }

HINSTANCE BuiltinModule() {
  TheRegistry();
  return ToHandle(kBuiltinSerial);
}

std::string BuiltinLoadError() {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mu);
  return r.builtinError;
}

HINSTANCE LoadModule(const char* path) {
  Registry& r = TheRegistry();
  g_lastError.clear();
  if (!path || !*path) {
    g_lastError = "no module path";
    return nullptr;
  }
  std::string file(path), text;
  if (!ReadSmallFile(file, &text, &g_lastError)) return nullptr;
  ParseOptions options;
  options.source = file;
  options.baseDir = DirName(file);
  // The reason for a failed header read is dropped because the parser reports its own fault, with
  // the line of the #include.
  options.readInclude = [dir = options.baseDir](const std::string& name, std::string* out) {
    std::string ignored;
    return ReadSmallFile(dir + "/" + name, out, &ignored);
  };
  auto data = std::make_shared<ModuleData>();
  if (!ParseScript(text, options, data.get(), &g_lastError)) return nullptr;
  // Taken only after reading and parsing, so a slow load does not hold up lookups in other
  // threads.
  std::unique_lock lock(r.mu);
  HINSTANCE h = ToHandle(r.nextSerial++);
  r.modules[ToValue(h)] = std::move(data);
  return h;
}

std::string LastLoadError() { return g_lastError; }

BOOL FreeModule(HINSTANCE module) {
  Registry& r = TheRegistry();
  if (!module || module == ToHandle(kBuiltinSerial)) return FALSE;
  std::shared_ptr<const ModuleData> doomed;  // released after the lock
  {
    std::unique_lock lock(r.mu);
    auto it = r.modules.find(ToValue(module));
    if (it == r.modules.end()) return FALSE;
    doomed = std::move(it->second);
    r.modules.erase(it);
    // Falls back to the built-in module only if the freed one is current; any other selection
    // stays as it is.
    uintptr_t expected = ToValue(module);
    g_current.compare_exchange_strong(expected, 0);
  }
  return TRUE;
}

// Null is tested first because Lookup would take it for the built-in module.
bool IsModule(HINSTANCE module) { return module && Lookup(module) != nullptr; }

// The pointer outlives the local shared_ptr because the registry keeps its own reference until the
// module is freed.
const std::string* FindString(HINSTANCE module, UINT id) {
  auto data = Lookup(module);
  return data ? FindIn(data->strings, id) : nullptr;
}

const DialogTemplate* FindDialog(HINSTANCE module, UINT id) {
  auto data = Lookup(module);
  return data ? FindIn(data->dialogs, id) : nullptr;
}

// Names are compared exactly, case included, as the script wrote them.
const DialogTemplate* FindDialog(HINSTANCE module, const char* name) {
  auto data = Lookup(module);
  return data && name ? FindIn(data->namedDialogs, std::string(name)) : nullptr;
}

const Menu* FindMenu(HINSTANCE module, UINT id) {
  auto data = Lookup(module);
  return data ? FindIn(data->menus, id) : nullptr;
}

const Toolbar* FindToolbar(HINSTANCE module, UINT id) {
  auto data = Lookup(module);
  return data ? FindIn(data->toolbars, id) : nullptr;
}

const ImageEntry* FindImage(HINSTANCE module, UINT id, ImageKind kind) {
  auto data = Lookup(module);
  return data ? FindIn(data->images, std::make_pair(kind, id)) : nullptr;
}

bool ImageKindFromType(LPCSTR type, ImageKind* kind) {
  auto value = reinterpret_cast<uintptr_t>(type);
  if (value == 0) return false;
  // Such a value is a number carried in the pointer, as MAKEINTRESOURCE makes it, so it must be
  // handled before strcasecmp reads through the pointer.
  if (value < 0x10000) {  // an integer resource type
    switch (value) {
      case 1:
      case 12: *kind = ImageKind::Cursor; return true;
      case 2: *kind = ImageKind::Bitmap; return true;
      case 3:
      case 14: *kind = ImageKind::Icon; return true;
      default: return false;
    }
  }
  static constexpr std::pair<const char*, ImageKind> kNames[] = {
      {"png", ImageKind::Png}, {"bitmap", ImageKind::Bitmap}, {"icon", ImageKind::Icon}, {"cursor", ImageKind::Cursor}};
  for (const auto& [name, k] : kNames) {
    if (strcasecmp(type, name) == 0) {
      *kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace res

HINSTANCE AfxGetResourceHandle() {
  uintptr_t current = res::g_current.load();
  return current ? reinterpret_cast<HINSTANCE>(current) : res::BuiltinModule();
}

void AfxSetResourceHandle(HINSTANCE module) {
  res::Registry& r = res::TheRegistry();
  if (!module) return;
  // Under the registry's lock, so that a module freed at the same time never becomes current.
  std::shared_lock lock(r.mu);
  if (!r.modules.count(res::ToValue(module))) return;
  // The built-in module is stored as 0, the same state as before any selection.
  res::g_current.store(module == res::ToHandle(res::kBuiltinSerial) ? 0 : res::ToValue(module));
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  buffer[0] = '\0';
  auto data = res::Lookup(module);
  if (!data) return 0;
  const std::string* s = res::FindIn(data->strings, id);
  if (!s) return 0;
  // With the bytes 61 C3 A9 and bufferMax 3, n starts at 2; byte 2 is a continuation byte, so n
  // drops to 1 and only the "a" is copied.
  size_t n = std::min(s->size(), static_cast<size_t>(bufferMax - 1));
  // Never end in the middle of a UTF-8 sequence.
  while (n > 0 && n < s->size() && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80) --n;
  memcpy(buffer, s->data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
