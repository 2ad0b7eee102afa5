// CEffectReferences: the tokens that parameter blocks hold in their reference slots in place of
// addresses. The effect manager registers each list or picture a block may refer to and writes
// its token into the slot; a routine resolves the token back to the object. A token that is not
// registered, or that names an object of another kind (a block from a file written in another
// run, a damaged block), resolves to null, so a routine never follows a stored value as an
// address. Tokens are 32-bit, as the slots are, and never 0. Safe to use from any thread.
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
  // Forgets the object: its token resolves to null from now on.
  static void Unregister(const void* object);
  // The object of the token when it is registered under that kind, else null.
  static void* Resolve(uint32_t token, EffectRefKind kind);
};
