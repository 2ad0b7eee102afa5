// Inside the slide record list: each record kind is described once by a table of its fixed-block
// fields and the order of its variable parts; construction, freeing, copying and the flat form's
// writer and reader of every kind are driven by that table.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <variant>
#include <vector>

#include "ReUse/ImageWorks/DataListRecords.h"
#include "platform/base/LittleEndian.h"

namespace datalist {

template <class R>
using Member = std::variant<int32_t R::*, uint32_t R::*, char * R::*, DataListNode * R::*, CUIntArray * R::*,
                            CStringArray * R::*, LOGFONTA R::*, BYTE (R::*)[60], HGDIOBJ R::*>;

constexpr uint32_t kNoCount = 0xFFFFFFFFu;

template <class R>
struct Field {
  uint32_t at;  // offset in the fixed block
  Member<R> member;
  uint32_t countAt = kNoCount;  // for lists: the offset of their count field
  bool stored = true;           // false: written as 0 and not read back
};

// Specialised per kind: kBlock, `fields` and `order` (the offsets of the variable parts in the
// order they follow the block), and, where construction adds more than the defaults, Extra(R*).
template <class R>
struct Layout;

// ---- Helpers of the flat form ----

char* CopyString(const char* s);
// A copy of the NUL-terminated string at `offset` of a payload of `length` bytes; null when it
// does not end inside the payload (or memory runs out).
char* StringAt(const char* data, size_t length, uint32_t offset);
void WriteFont(char* p, const LOGFONTA& f);
LOGFONTA ReadFont(const char* p);
inline uint32_t Read32(const char* p) { return uint32_t(ReadLE32(reinterpret_cast<const uint8_t*>(p))); }
inline void Write32(char* p, uint32_t v) { WriteLE32(reinterpret_cast<uint8_t*>(p), int32_t(v)); }
void FreeOwnedList(CUIntArray*& list);
void FreeOwnedList(CStringArray*& list);
// A deep copy of a chain through its flat form; true with null for an empty chain.
bool CopyChain(DataListNode* source, DataListNode** copy);
// The depth of chains being read on this thread.
int& ReadDepth();

// Whether a record kind can have a field of type T at all: both the record and its fixed block are
// large enough to hold one. The copies of a font or a 60-byte block are not compiled for a kind too
// small for them (the optimiser would otherwise see a copy larger than the record or its block).
template <class R, class T>
inline constexpr bool kCanHold = sizeof(R) >= sizeof(T) && Layout<R>::kBlock >= sizeof(T);

template <class R>
const Field<R>* FindField(uint32_t at) {
  for (const Field<R>& f : Layout<R>::fields) {
    if (f.at == at) return &f;
  }
  return nullptr;
}

// ---- The family of operations ----

template <class R>
R* Init(R* record, const char* name) {
  if (!record) return nullptr;
  new (record) R();
  if (name) record->name = CopyString(name);
  if constexpr (requires { Layout<R>::Extra(record); }) Layout<R>::Extra(record);
  return record;
}

template <class R>
void Free(R* record) {
  if (!record) return;
  for (const Field<R>& f : Layout<R>::fields) {
    if (f.at == 0) continue;  // the name goes last
    if (auto m = std::get_if<char * R::*>(&f.member)) {
      delete[](record->**m);
      record->** m = nullptr;
    } else if (auto c = std::get_if<DataListNode * R::*>(&f.member)) {
      FreeDataListNodes(record->**c);
      record->** c = nullptr;
    } else if (auto u = std::get_if<CUIntArray * R::*>(&f.member)) {
      FreeOwnedList(record->**u);
    } else if (auto l = std::get_if<CStringArray * R::*>(&f.member)) {
      FreeOwnedList(record->**l);
    } else if (auto h = std::get_if<HGDIOBJ R::*>(&f.member)) {
      if (record->**h) DeleteObject(record->**h);
      record->** h = nullptr;
    }
  }
  delete[] record->name;
  record->name = nullptr;
}

template <class R>
int Serialize(const R* record, char** out, int* outLength) {
  if (!record || !out || !outLength) return 0;
  std::vector<char> block(Layout<R>::kBlock, 0);
  for (const Field<R>& f : Layout<R>::fields) {
    char* p = block.data() + f.at;
    if (auto i = std::get_if<int32_t R::*>(&f.member)) {
      Write32(p, uint32_t(record->**i));
    } else if (auto u = std::get_if<uint32_t R::*>(&f.member)) {
      Write32(p, record->**u);
    } else if (auto fo = std::get_if<LOGFONTA R::*>(&f.member)) {
      if constexpr (kCanHold<R, LOGFONTA>) WriteFont(p, record->**fo);
    } else if (auto b = std::get_if<BYTE(R::*)[60]>(&f.member)) {
      if constexpr (kCanHold<R, BYTE[60]>) std::memcpy(p, record->**b, 60);
    }
  }
  char* buffer = nullptr;
  int used = 0, free = 0;
  auto fail = [&] {
    std::free(buffer);
    return 0;
  };
  if (!AppendToBuffer(block.data(), int(block.size()), &buffer, &used, &free)) return fail();
  for (uint32_t at : Layout<R>::order) {
    const Field<R>* f = FindField<R>(at);
    if (!f || !f->stored) continue;
    const int offset = used;
    bool present = false;
    if (auto s = std::get_if<char * R::*>(&f->member)) {
      if (const char* text = record->**s) {
        if (!AppendToBuffer(text, int(std::strlen(text) + 1), &buffer, &used, &free)) return fail();
        present = true;
      }
    } else if (auto c = std::get_if<DataListNode * R::*>(&f->member)) {
      if (record->**c) {
        char* chain = nullptr;
        int chainLength = 0;
        if (!SerializeDataListNodes(record->**c, &chain, &chainLength)) return fail();
        const int ok = AppendToBuffer(chain, chainLength, &buffer, &used, &free);
        std::free(chain);
        if (!ok) return fail();
        present = chainLength > 0;
      }
    } else if (auto u = std::get_if<CUIntArray * R::*>(&f->member)) {
      const CUIntArray* list = record->**u;
      if (list && list->GetSize() > 0) {
        for (INT_PTR k = 0; k < list->GetSize(); ++k) {
          char value[4];
          Write32(value, list->GetAt(k));
          if (!AppendToBuffer(value, 4, &buffer, &used, &free)) return fail();
        }
        Write32(buffer + f->countAt, uint32_t(list->GetSize()));
        present = true;
      }
    } else if (auto l = std::get_if<CStringArray * R::*>(&f->member)) {
      const CStringArray* list = record->**l;
      if (list && list->GetSize() > 0) {
        for (INT_PTR k = 0; k < list->GetSize(); ++k) {
          const CString& text = list->GetAt(k);
          if (!AppendToBuffer(static_cast<const char*>(text), text.GetLength() + 1, &buffer, &used, &free))
            return fail();
        }
        Write32(buffer + f->countAt, uint32_t(list->GetSize()));
        present = true;
      }
    }
    // Written after the last append, which may have moved the buffer.
    if (present) Write32(buffer + at, uint32_t(offset));
  }
  *out = buffer;
  *outLength = used;
  return 1;
}

template <class R>
R* Deserialize(const char* data, unsigned length) {
  if (!data || length < Layout<R>::kBlock) return nullptr;
  R* record = new (std::nothrow) R;
  if (!record) return nullptr;
  Init<R>(record, nullptr);
  auto fail = [&]() -> R* {
    Free<R>(record);
    delete record;
    return nullptr;
  };
  try {
    for (const Field<R>& f : Layout<R>::fields) {
      const char* p = data + f.at;
      if (auto i = std::get_if<int32_t R::*>(&f.member)) {
        record->** i = int32_t(Read32(p));
      } else if (auto u = std::get_if<uint32_t R::*>(&f.member)) {
        record->** u = Read32(p);
      } else if (auto fo = std::get_if<LOGFONTA R::*>(&f.member)) {
        if constexpr (kCanHold<R, LOGFONTA>) record->** fo = ReadFont(p);
      } else if (auto b = std::get_if<BYTE(R::*)[60]>(&f.member)) {
        if constexpr (kCanHold<R, BYTE[60]>) std::memcpy(record->**b, p, 60);
      }
    }
    for (const Field<R>& f : Layout<R>::fields) {
      if (!f.stored) continue;
      const uint32_t offset = Read32(data + f.at);
      if (auto s = std::get_if<char * R::*>(&f.member)) {
        if (!offset) continue;
        if (!(record->** s = StringAt(data, length, offset))) return fail();
      } else if (auto c = std::get_if<DataListNode * R::*>(&f.member)) {
        if (!offset) continue;
        if (offset >= length) return fail();
        if (!(record->** c = DeserializeDataListNodes(data + offset, int(length - offset)))) return fail();
      } else if (auto u = std::get_if<CUIntArray * R::*>(&f.member)) {
        if (!offset) continue;
        const uint32_t count = Read32(data + f.countAt);
        if (count > (length - std::min(offset, length)) / 4 || offset > length) return fail();
        auto* list = new CUIntArray;
        record->** u = list;
        for (uint32_t k = 0; k < count; ++k) list->Add(Read32(data + offset + 4 * k));
      } else if (auto l = std::get_if<CStringArray * R::*>(&f.member)) {
        if (!offset) continue;
        const uint32_t count = Read32(data + f.countAt);
        if (offset >= length || count > length - offset) return fail();  // each string takes a byte
        auto* list = new CStringArray;
        record->** l = list;
        uint32_t at = offset;
        for (uint32_t k = 0; k < count; ++k) {
          const void* end = at < length ? std::memchr(data + at, 0, length - at) : nullptr;
          if (!end) return fail();
          list->Add(data + at);
          at = uint32_t(static_cast<const char*>(end) - data) + 1;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return fail();
  }
  return record;
}

// Copies every field; strings, chains and lists are duplicated, the GDI object is not shared.
template <class R>
int Copy(const R* source, R* target) {
  if (!source || !target || source == target) return 0;
  try {
    for (const Field<R>& f : Layout<R>::fields) {
      if (auto i = std::get_if<int32_t R::*>(&f.member)) {
        target->** i = source->**i;
      } else if (auto u = std::get_if<uint32_t R::*>(&f.member)) {
        target->** u = source->**u;
      } else if (auto fo = std::get_if<LOGFONTA R::*>(&f.member)) {
        if constexpr (kCanHold<R, LOGFONTA>) target->** fo = source->**fo;
      } else if (auto b = std::get_if<BYTE(R::*)[60]>(&f.member)) {
        if constexpr (kCanHold<R, BYTE[60]>) std::memcpy(target->**b, source->**b, 60);
      } else if (auto s = std::get_if<char * R::*>(&f.member)) {
        delete[](target->**s);
        target->** s = nullptr;
        if (source->**s && !(target->** s = CopyString(source->**s))) return 0;
      } else if (auto h = std::get_if<HGDIOBJ R::*>(&f.member)) {
        if (target->**h) DeleteObject(target->**h);
        target->** h = nullptr;
      } else if (auto c = std::get_if<DataListNode * R::*>(&f.member)) {
        FreeDataListNodes(target->**c);
        target->** c = nullptr;
        if (!CopyChain(source->**c, &(target->**c))) return 0;
      } else if (auto ul = std::get_if<CUIntArray * R::*>(&f.member)) {
        FreeOwnedList(target->**ul);
        if (source->**ul) {
          target->** ul = new CUIntArray;
          (target->**ul)->Copy(*(source->**ul));
        }
      } else if (auto sl = std::get_if<CStringArray * R::*>(&f.member)) {
        FreeOwnedList(target->**sl);
        if (source->**sl) {
          target->** sl = new CStringArray;
          (target->**sl)->Copy(*(source->**sl));
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// ---- The slide record's layout ----

template <>
struct Layout<SlideRecord> {
  static constexpr uint32_t kBlock = 24;
  static inline const std::vector<Field<SlideRecord>> fields = {
      {0, static_cast<char * SlideRecord::*>(&SlideRecord::name)},
      {4, &SlideRecord::fitMode},
      {8, &SlideRecord::transitionCode},
      {12, &SlideRecord::transitionLength},
      {16, &SlideRecord::holdLength},
      {20, &SlideRecord::items},
  };
  static inline const std::vector<uint32_t> order = {0, 20};
};

}  // namespace datalist
