// CEffectReferences: the tokens that parameter blocks hold in their reference slots in place of
// addresses. The effect manager registers each list or picture a block may refer to and writes
// its token into the slot; a routine resolves the token back to the object. A token that is not
// registered, or that names an object of another kind (a damaged block), resolves to null, so a
// routine never follows a stored value as an address. Tokens are 32-bit, as the slots are, and
// never 0. Safe to use from any thread.
//
// Blocks are saved with the project as they lie in memory, so a token outlives its run:
// - a plain token names an object of this run only: each run numbers its tokens from a point of
//   its own, so a token read back from a file written in another run names nothing (and the
//   manager binds the slot anew);
// - a keyed token is made from the kind and a key that names the object the same way in every
//   run (a shipped picture by its title), so a saved choice names the same object in the next run.
#pragma once

#include <cstdint>

enum class EffectRefKind : uint8_t {
  PartImages = 1,  // a CPtrArray of Gdiplus::Image*
  FolderImages,    // a CPtrArray of Gdiplus::Image*
  FolderTable,     // a CPtrArray of CStringArray*
  Picture,         // a Gdiplus::Image
  Text,            // a CString
};

class CEffectReferences {
 public:
  // The token of the object, registered under the kind on first use; the same token while the
  // object stays registered. 0 for a null object.
  static uint32_t Register(const void* object, EffectRefKind kind);
  // The same with the keyed token of the kind and key (its low 24 bits) for an object not yet
  // registered; when another object holds that token, a plain one.
  static uint32_t RegisterKeyed(const void* object, EffectRefKind kind, uint32_t key);
  // The object's token when it is registered, else 0 (nothing is registered).
  static uint32_t Find(const void* object);
  // Forgets the object: its token resolves to null from now on.
  static void Unregister(const void* object);
  // The object of the token when it is registered under that kind, else null.
  static void* Resolve(uint32_t token, EffectRefKind kind);
  // A key for a name, the same in every run.
  static uint32_t KeyOfName(const char* name);
};
