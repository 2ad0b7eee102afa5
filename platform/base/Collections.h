// The MFC collection classes: CArray and its typed forms, CList and its typed forms, CMap.
// Arrays keep their elements contiguous (GetData), lists hand out POSITIONs that stay valid until
// their element is removed.
#pragma once

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

struct __POSITION {};
typedef __POSITION* POSITION;

#define BEFORE_START_POSITION ((POSITION)-1L)

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  virtual ~CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return v_.empty(); }
  // Grows with default-constructed elements or shrinks; growBy is accepted for compatibility.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    (void)growBy;
    v_.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0);
  }
  void FreeExtra() { v_.shrink_to_fit(); }
  void RemoveAll() { v_.clear(); }

  const TYPE& GetAt(INT_PTR i) const {
    assert(i >= 0 && i < GetSize());
    return v_[static_cast<size_t>(i)];
  }
  TYPE& GetAt(INT_PTR i) {
    assert(i >= 0 && i < GetSize());
    return v_[static_cast<size_t>(i)];
  }
  void SetAt(INT_PTR i, ARG_TYPE e) {
    assert(i >= 0 && i < GetSize());
    v_[static_cast<size_t>(i)] = e;
  }
  TYPE& ElementAt(INT_PTR i) {
    assert(i >= 0 && i < GetSize());
    return v_[static_cast<size_t>(i)];
  }
  const TYPE& ElementAt(INT_PTR i) const {
    assert(i >= 0 && i < GetSize());
    return v_[static_cast<size_t>(i)];
  }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
  TYPE* GetData() { return v_.data(); }
  const TYPE* GetData() const { return v_.data(); }

  void SetAtGrow(INT_PTR i, ARG_TYPE e) {
    if (i < 0) return;
    if (i >= GetSize()) v_.resize(static_cast<size_t>(i) + 1);
    v_[static_cast<size_t>(i)] = e;
  }
  INT_PTR Add(ARG_TYPE e) {
    v_.push_back(e);
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray& src) {
    INT_PTR old = GetSize();
    v_.insert(v_.end(), src.v_.begin(), src.v_.end());
    return old;
  }
  void Copy(const CArray& src) {
    if (this != &src) v_ = src.v_;
  }
  void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR count = 1) {
    if (i < 0 || count <= 0) return;
    if (i > GetSize()) v_.resize(static_cast<size_t>(i));
    v_.insert(v_.begin() + i, static_cast<size_t>(count), e);
  }
  void InsertAt(INT_PTR start, const CArray* src) {
    if (!src || start < 0) return;
    if (start > GetSize()) v_.resize(static_cast<size_t>(start));
    v_.insert(v_.begin() + start, src->v_.begin(), src->v_.end());
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    if (i < 0 || count <= 0 || i >= GetSize()) return;
    INT_PTR end = std::min(GetSize(), i + count);
    v_.erase(v_.begin() + i, v_.begin() + end);
  }

  // Range-for support.
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }

 private:
  std::vector<TYPE> v_;
};

class CPtrArray : public CArray<void*, void*> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CStringArray : public CArray<CString, const char*> {};

template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
 public:
  TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
  TYPE& ElementAt(INT_PTR i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  TYPE operator[](INT_PTR i) const { return GetAt(i); }
  void SetAt(INT_PTR i, TYPE p) { BASE::SetAt(i, p); }
  INT_PTR Add(TYPE p) { return BASE::Add(p); }
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
  struct Node : __POSITION {
    Node* prev = nullptr;
    Node* next = nullptr;
    TYPE data{};
  };

 public:
  CList() = default;
  CList(const CList& o) {
    for (Node* n = o.head_; n; n = n->next) AddTail(n->data);
  }
  CList& operator=(const CList& o) {
    if (this != &o) {
      RemoveAll();
      for (Node* n = o.head_; n; n = n->next) AddTail(n->data);
    }
    return *this;
  }
  virtual ~CList() { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() {
    assert(head_);
    return head_->data;
  }
  const TYPE& GetHead() const {
    assert(head_);
    return head_->data;
  }
  TYPE& GetTail() {
    assert(tail_);
    return tail_->data;
  }
  const TYPE& GetTail() const {
    assert(tail_);
    return tail_->data;
  }

  POSITION AddHead(ARG_TYPE e) {
    Node* n = new Node;
    n->data = e;
    n->next = head_;
    if (head_)
      head_->prev = n;
    else
      tail_ = n;
    head_ = n;
    ++count_;
    return n;
  }
  POSITION AddTail(ARG_TYPE e) {
    Node* n = new Node;
    n->data = e;
    n->prev = tail_;
    if (tail_)
      tail_->next = n;
    else
      head_ = n;
    tail_ = n;
    ++count_;
    return n;
  }
  void AddTail(const CList* other) {
    if (other)
      for (Node* n = other->head_; n; n = n->next) AddTail(n->data);
  }
  void AddHead(const CList* other) {
    if (other)
      for (Node* n = other->tail_; n; n = n->prev) AddHead(n->data);
  }

  TYPE RemoveHead() {
    assert(head_);
    TYPE d = head_->data;
    Unlink(head_);
    return d;
  }
  TYPE RemoveTail() {
    assert(tail_);
    TYPE d = tail_->data;
    Unlink(tail_);
    return d;
  }
  void RemoveAll() {
    Node* n = head_;
    while (n) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  TYPE& GetNext(POSITION& pos) {
    Node* n = AsNode(pos);
    pos = n->next;
    return n->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* n = AsNode(pos);
    pos = n->next;
    return n->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* n = AsNode(pos);
    pos = n->prev;
    return n->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    Node* n = AsNode(pos);
    pos = n->prev;
    return n->data;
  }
  TYPE& GetAt(POSITION pos) { return AsNode(pos)->data; }
  const TYPE& GetAt(POSITION pos) const { return AsNode(pos)->data; }
  void SetAt(POSITION pos, ARG_TYPE e) { AsNode(pos)->data = e; }
  void RemoveAt(POSITION pos) { Unlink(AsNode(pos)); }

  POSITION InsertBefore(POSITION pos, ARG_TYPE e) {
    if (!pos) return AddHead(e);
    Node* at = AsNode(pos);
    Node* n = new Node;
    n->data = e;
    n->next = at;
    n->prev = at->prev;
    if (at->prev)
      at->prev->next = n;
    else
      head_ = n;
    at->prev = n;
    ++count_;
    return n;
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE e) {
    if (!pos) return AddTail(e);
    Node* at = AsNode(pos);
    Node* n = new Node;
    n->data = e;
    n->prev = at;
    n->next = at->next;
    if (at->next)
      at->next->prev = n;
    else
      tail_ = n;
    at->next = n;
    ++count_;
    return n;
  }

  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* n = head_;
    while (index-- > 0) n = n->next;
    return n;
  }
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? AsNode(startAfter)->next : head_;
    for (; n; n = n->next) {
      if (n->data == value) return n;
    }
    return nullptr;
  }

 private:
  static Node* AsNode(POSITION p) {
    assert(p);
    return static_cast<Node*>(p);
  }
  void Unlink(Node* n) {
    if (n->prev)
      n->prev->next = n->next;
    else
      head_ = n->next;
    if (n->next)
      n->next->prev = n->prev;
    else
      tail_ = n->prev;
    delete n;
    --count_;
  }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

class CPtrList : public CList<void*, void*> {};
class CStringList : public CList<CString, const char*> {};

template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
 public:
  TYPE GetHead() const { return static_cast<TYPE>(BASE::GetHead()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }
  TYPE GetNext(POSITION& pos) { return static_cast<TYPE>(BASE::GetNext(pos)); }
  TYPE GetPrev(POSITION& pos) { return static_cast<TYPE>(BASE::GetPrev(pos)); }
  TYPE GetAt(POSITION pos) { return static_cast<TYPE>(BASE::GetAt(pos)); }
};

// CMap with the MFC interface, over an unordered map. Iteration order is unspecified, as in MFC.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  INT_PTR GetCount() const { return static_cast<INT_PTR>(m_.size()); }
  INT_PTR GetSize() const { return GetCount(); }
  bool IsEmpty() const { return m_.empty(); }
  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    auto it = m_.find(KEY(key));
    if (it == m_.end()) return FALSE;
    value = it->second;
    return TRUE;
  }
  VALUE& operator[](ARG_KEY key) { return m_[KEY(key)]; }
  void SetAt(ARG_KEY key, ARG_VALUE value) { m_[KEY(key)] = value; }
  BOOL RemoveKey(ARG_KEY key) { return m_.erase(KEY(key)) ? TRUE : FALSE; }
  void RemoveAll() { m_.clear(); }
  auto begin() { return m_.begin(); }
  auto end() { return m_.end(); }
  auto begin() const { return m_.begin(); }
  auto end() const { return m_.end(); }

 private:
  std::unordered_map<KEY, VALUE> m_;
};
