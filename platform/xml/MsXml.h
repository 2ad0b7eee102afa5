// The XML document object model the program reads and writes its control and profile files with:
// a document loaded from a file, nodes selected by XPath, attributes, texts, new elements appended
// and the document saved. Windows-shaped at its surface (the smart-pointer names and the Get/Put
// accessors of the MSXML type library); underneath, one pugixml tree per document.
//
// Contract:
// - A pointer of any of the *Ptr types may be empty; every call through an empty pointer does
//   nothing and returns an empty result (an empty text, an empty pointer, a zero length, E_POINTER),
//   so a file that lacks a node the caller expects never crashes the caller.
// - Nodes live as long as their document is referenced by any pointer. A node made with
//   createElement, taken out with removeChild or replaced by Puttext stays valid outside the tree
//   and is never saved or found by a selection.
// - Selection takes XPath 1.0; a query that does not parse selects nothing.
// - load reads UTF-8 (or UTF-16 with a byte-order mark) and fails on a missing, empty or not
//   well-formed file, leaving the document empty. save writes UTF-8, replacing the file in one step.
// - No exception leaves this module.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)

// The class of the DOM document, {2933BF90-7B36-11D2-B20E-00C04F983E60}.
extern const CLSID CLSID_DOMDocument;

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
};

namespace xmldom {
struct Document;  // the tree and the store of the nodes outside it

// What every DOM object refers to: its document, and a node or an attribute of it.
struct Ref {
  std::shared_ptr<Document> doc;
  pugi::xml_node_struct* node = nullptr;
  pugi::xml_attribute_struct* attr = nullptr;  // set for an attribute node; `node` is its element
  bool document = false;                       // the document itself, whatever tree its last load made
  bool empty() const { return !doc || (!node && !attr && !document); }
};

template <class T>
class Ptr;
}  // namespace xmldom

class IXMLDOMNode;
class IXMLDOMElement;
class IXMLDOMDocument;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
typedef xmldom::Ptr<IXMLDOMNode> IXMLDOMNodePtr;
typedef xmldom::Ptr<IXMLDOMNode> IXMLDOMAttributePtr;
typedef xmldom::Ptr<IXMLDOMElement> IXMLDOMElementPtr;
typedef xmldom::Ptr<IXMLDOMDocument> IXMLDOMDocumentPtr;
typedef xmldom::Ptr<IXMLDOMNodeList> IXMLDOMNodeListPtr;
typedef xmldom::Ptr<IXMLDOMNamedNodeMap> IXMLDOMNamedNodeMapPtr;

// A node of any kind: element, attribute, text, comment, document.
class IXMLDOMNode {
 public:
  IXMLDOMNode() = default;
  explicit IXMLDOMNode(xmldom::Ref ref) : ref_(std::move(ref)) {}
  static bool Accepts(const xmldom::Ref& ref) { return !ref.empty(); }

  DOMNodeType GetnodeType() const;
  // The element or attribute name; "#text", "#cdata-section", "#comment", "#document".
  CString GetnodeName() const;
  // The text of the node and all its descendants, joined in document order.
  CString Gettext() const;
  // Replaces the node's children by one text (an attribute: its value).
  HRESULT Puttext(const char* text);
  // The value of an attribute, text, comment or processing instruction; empty for elements.
  CString GetnodeValue() const;
  HRESULT PutnodeValue(const char* value);
  // The typed value; untyped content is its text.
  CString GetnodeTypedValue() const { return Gettext(); }

  IXMLDOMNodeListPtr selectNodes(const char* xpath) const;
  IXMLDOMNodePtr selectSingleNode(const char* xpath) const;

  IXMLDOMNamedNodeMapPtr Getattributes() const;  // empty unless an element
  IXMLDOMNodeListPtr GetchildNodes() const;
  IXMLDOMNodePtr GetfirstChild() const;
  IXMLDOMNodePtr GetlastChild() const;
  IXMLDOMNodePtr GetnextSibling() const;
  IXMLDOMNodePtr GetparentNode() const;
  VARIANT_BOOL hasChildNodes() const;

  // Moves the node (from outside the tree or from elsewhere in the same document) to the end of
  // this node's children and returns it; empty when either is empty, from another document, or
  // the move would put a node inside itself.
  IXMLDOMNodePtr appendChild(const IXMLDOMNodePtr& child);
  // Takes a child out of the tree (it stays valid) and returns it; empty when it is not a child.
  IXMLDOMNodePtr removeChild(const IXMLDOMNodePtr& child);

  const xmldom::Ref& ref() const { return ref_; }

 protected:
  xmldom::Ref ref_;
};

class IXMLDOMElement : public IXMLDOMNode {
 public:
  using IXMLDOMNode::IXMLDOMNode;
  static bool Accepts(const xmldom::Ref& ref);

  CString GettagName() const { return GetnodeName(); }
  // The attribute's value; empty when it is missing (*found, when given, tells the two apart).
  CString getAttribute(const char* name, bool* found = nullptr) const;
  HRESULT setAttribute(const char* name, const char* value);
  HRESULT removeAttribute(const char* name);
};

class IXMLDOMDocument : public IXMLDOMNode {
 public:
  using IXMLDOMNode::IXMLDOMNode;
  static bool Accepts(const xmldom::Ref& ref);

  // Loading always completes before load returns; the flag is kept for callers that set it.
  void Putasync(VARIANT_BOOL async);
  VARIANT_BOOL Getasync() const;
  VARIANT_BOOL load(const char* path);
  HRESULT save(const char* path) const;
  IXMLDOMElementPtr GetdocumentElement() const;
  // A new element outside the tree, to be placed with appendChild.
  IXMLDOMElementPtr createElement(const char* tagName);
};

// A fixed list of selected nodes.
class IXMLDOMNodeList {
 public:
  IXMLDOMNodeList() = default;
  explicit IXMLDOMNodeList(std::vector<xmldom::Ref> items) : items_(std::move(items)) {}
  static bool Accepts(const IXMLDOMNodeList&) { return true; }

  long Getlength() const { return static_cast<long>(items_.size()); }
  IXMLDOMNodePtr Getitem(long index) const;
  IXMLDOMNodePtr nextNode();
  void reset() { next_ = 0; }

 private:
  std::vector<xmldom::Ref> items_;
  size_t next_ = 0;
};

// The attributes of an element, in document order.
class IXMLDOMNamedNodeMap {
 public:
  IXMLDOMNamedNodeMap() = default;
  explicit IXMLDOMNamedNodeMap(xmldom::Ref element) : element_(std::move(element)) {}
  static bool Accepts(const IXMLDOMNamedNodeMap&) { return true; }

  long Getlength() const;
  IXMLDOMNodePtr Getitem(long index) const;
  IXMLDOMNodePtr getNamedItem(const char* name) const;
  IXMLDOMNodePtr removeNamedItem(const char* name);

 private:
  xmldom::Ref element_;
};

namespace xmldom {

template <class T>
constexpr bool kIsNode = std::is_base_of_v<IXMLDOMNode, T>;

// The smart pointer: empty, or an object of T. A pointer of one node interface converts to another
// as QueryInterface would: it stays empty when the node is not of that kind. Calls through an
// empty pointer reach an empty object, which answers every call with an empty result.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}  // NOLINT
  explicit Ptr(T obj) : obj_(std::move(obj)), set_(true) {}
  template <class U, class = std::enable_if_t<kIsNode<T> && kIsNode<U>>>
  Ptr(const Ptr<U>& other) {  // NOLINT: interface conversion as the COM smart pointers do
    if (other && T::Accepts(other.Get().ref())) {
      obj_ = T(other.Get().ref());
      set_ = true;
    }
  }
  // Makes a new document for CLSID_DOMDocument; REGDB_E_CLASSNOTREG for any other class.
  HRESULT CreateInstance(const CLSID& clsid) requires std::is_same_v<T, IXMLDOMDocument>;

  T* operator->() { return &obj_; }
  const T* operator->() const { return &obj_; }
  const T& Get() const { return obj_; }
  explicit operator bool() const {
    if constexpr (kIsNode<T>)
      return set_ && !obj_.ref().empty();
    else
      return set_;
  }
  bool operator==(std::nullptr_t) const { return !static_cast<bool>(*this); }
  bool operator!=(std::nullptr_t) const { return static_cast<bool>(*this); }
  void Release() { *this = Ptr(); }

 private:
  T obj_;
  bool set_ = false;
};

std::shared_ptr<Document> NewDocument();

template <class T>
HRESULT Ptr<T>::CreateInstance(const CLSID& clsid) requires std::is_same_v<T, IXMLDOMDocument> {
  const CLSID& want = CLSID_DOMDocument;
  bool same = clsid.Data1 == want.Data1 && clsid.Data2 == want.Data2 && clsid.Data3 == want.Data3;
  for (int i = 0; same && i < 8; ++i) same = clsid.Data4[i] == want.Data4[i];
  if (!same) {
    *this = Ptr();
    return REGDB_E_CLASSNOTREG;
  }
  std::shared_ptr<Document> doc = NewDocument();
  if (!doc) return E_OUTOFMEMORY;
  Ref ref;
  ref.doc = doc;
  ref.document = true;
  *this = Ptr(T(ref));
  return S_OK;
}

}  // namespace xmldom
