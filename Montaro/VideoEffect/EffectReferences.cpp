#include "Montaro/VideoEffect/EffectReferences.h"

#include <mutex>
#include <random>
#include <shared_mutex>
#include <unordered_map>

namespace {

// Keyed tokens have the top bit set, the kind in bits 24-30 and the key below; plain tokens have
// it clear.
constexpr uint32_t kKeyedBit = 0x80000000u;
constexpr uint32_t kPlainMask = 0x7FFFFFFFu;

struct Entry {
  const void* object;
  EffectRefKind kind;
};

struct Table {
  std::shared_mutex lock;
  std::unordered_map<uint32_t, Entry> byToken;
  std::unordered_map<const void*, uint32_t> byObject;
  uint32_t next;  // the next plain token to try; starts where this run's numbering starts

  Table() {
    std::random_device seed;
    next = (static_cast<uint32_t>(seed()) & kPlainMask) | 1u;
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

// With the table locked for writing: the object's token (new when it has none).
uint32_t RegisterLocked(Table& t, const void* object, EffectRefKind kind, const uint32_t* keyed) {
  auto found = t.byObject.find(object);
  if (found != t.byObject.end()) {
    t.byToken[found->second].kind = kind;
    return found->second;
  }
  uint32_t token = 0;
  if (keyed && !t.byToken.count(*keyed)) {
    token = *keyed;
  } else {
    // Skip 0 and any token still in use; plain tokens wrap within their half.
    while ((t.next & kPlainMask) == 0 || t.byToken.count(t.next & kPlainMask)) ++t.next;
    token = t.next++ & kPlainMask;
  }
  t.byToken[token] = Entry{object, kind};
  t.byObject[object] = token;
  return token;
}

}  // namespace

uint32_t CEffectReferences::Register(const void* object, EffectRefKind kind) {
  if (!object) return 0;
  Table& t = TheTable();
  std::unique_lock guard(t.lock);
  return RegisterLocked(t, object, kind, nullptr);
}

uint32_t CEffectReferences::RegisterKeyed(const void* object, EffectRefKind kind, uint32_t key) {
  if (!object) return 0;
  const uint32_t keyed = kKeyedBit | (static_cast<uint32_t>(kind) << 24) | (key & 0xFFFFFFu);
  Table& t = TheTable();
  std::unique_lock guard(t.lock);
  return RegisterLocked(t, object, kind, &keyed);
}

uint32_t CEffectReferences::Find(const void* object) {
  if (!object) return 0;
  Table& t = TheTable();
  std::shared_lock guard(t.lock);
  auto found = t.byObject.find(object);
  return found == t.byObject.end() ? 0 : found->second;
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

uint32_t CEffectReferences::KeyOfName(const char* name) {
  // FNV-1a, folded to the 24 bits a key keeps.
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : ""); *p; ++p) {
    hash ^= *p;
    hash *= 16777619u;
  }
  return (hash >> 24) ^ (hash & 0xFFFFFFu);
}
