#include "Montaro/VideoEffect/EffectReferences.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Entry {
  const void* object;
  EffectRefKind kind;
};

struct Table {
  std::shared_mutex lock;
  std::unordered_map<uint32_t, Entry> byToken;
  std::unordered_map<const void*, uint32_t> byObject;
  uint32_t next = 1;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

uint32_t CEffectReferences::Register(const void* object, EffectRefKind kind) {
  if (!object) return 0;
  Table& t = TheTable();
  std::unique_lock guard(t.lock);
  auto found = t.byObject.find(object);
  if (found != t.byObject.end()) {
    t.byToken[found->second].kind = kind;
    return found->second;
  }
  // Skip 0 and any token still in use after the counter wraps.
  while (t.next == 0 || t.byToken.count(t.next)) ++t.next;
  uint32_t token = t.next++;
  t.byToken[token] = Entry{object, kind};
  t.byObject[object] = token;
  return token;
}

void CEffectReferences::Unregister(const void* object) {
  if (!object) return;
  Table& t = TheTable();
  std::unique_lock guard(t.lock);
  auto found = t.byObject.find(object);
  if (found == t.byObject.end()) return;
  t.byToken.erase(found->second);
  t.byObject.erase(found);
}

void* CEffectReferences::Resolve(uint32_t token, EffectRefKind kind) {
  if (token == 0) return nullptr;
  Table& t = TheTable();
  std::shared_lock guard(t.lock);
  auto found = t.byToken.find(token);
  if (found == t.byToken.end() || found->second.kind != kind) return nullptr;
  return const_cast<void*>(found->second.object);
}
