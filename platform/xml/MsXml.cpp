/*
 * Provides an XML document object model on top of pugixml: loading and saving files, walking
 * nodes, XPath selection and editing. Node objects carry a Ref, which pairs the shared document
 * with raw pugixml pointers; NodeOf and AttrOf turn it back into handles for each operation.
 * Created, removed and replaced nodes are parked under a hidden holder element in the same tree,
 * so code that lists, selects or saves nodes has to pass over that holder. A load adds a new tree
 * and makes it current, while Refs to nodes of older trees keep pointing where they did.
 */
#include "platform/xml/MsXml.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/base/PathCase.h"

const CLSID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace xmldom {

// Nodes outside the tree (made, removed or replaced) wait under a child of the document root that
// no name can select and that is never saved; keeping them in the same pugixml document lets
// appendChild move them into the tree without copying, so every pointer to them stays valid.
constexpr const char* kOutsideName = "#outside";

// The last tree is the current one. The constructor adds an empty tree and none is ever taken
// away, so tree() has one to return even before the first load.
struct Document {
  // The tree of each load. An older tree is kept while the document lives, so pointers into it
  // stay valid after a new load (they just no longer belong to the document's tree).
  std::vector<std::unique_ptr<pugi::xml_document>> trees;
  VARIANT_BOOL async = VARIANT_TRUE;

  Document() { trees.push_back(std::make_unique<pugi::xml_document>()); }
  pugi::xml_document& tree() { return *trees.back(); }
  // The holder is made on first use, in the current tree. Top-level nodes appended later come
  // after it, so it may stand anywhere among the root's children.
  pugi::xml_node Outside() {
    pugi::xml_node root = tree();
    pugi::xml_node holder = root.child(kOutsideName);
    if (!holder) holder = root.append_child(kOutsideName);
    return holder;
  }
};

// Turns a failed allocation into null, so no exception reaches the caller.
std::shared_ptr<Document> NewDocument() {
  try {
    return std::make_shared<Document>();
  } catch (...) {
    return nullptr;
  }
}

namespace {

// A document Ref is resolved to the current tree on each call, so it follows a new load; other
// Refs stay with the node they were made for. For an attribute Ref the result is the owning
// element, and for an empty Ref a null handle.
pugi::xml_node NodeOf(const Ref& r) {
  if (r.document && r.doc) return r.doc->tree();
  return pugi::xml_node(r.node);
}
pugi::xml_attribute AttrOf(const Ref& r) { return pugi::xml_attribute(r.attr); }

// The position is tested as well as the name: only an element directly under the document root
// counts as the holder.
bool IsOutsideHolder(pugi::xml_node n) {
  return n.type() == pugi::node_element && n.parent().type() == pugi::node_document &&
         std::strcmp(n.name(), kOutsideName) == 0;
}

// True when the node lies below the holder of nodes outside the tree.
bool IsOutside(pugi::xml_node n) {
  // The walk begins with the node itself, so the holder also counts as outside.
  for (; n; n = n.parent())
    if (IsOutsideHolder(n)) return true;
  return false;
}

// The next node at or after n among its siblings that is not the holder.
pugi::xml_node SkipHolder(pugi::xml_node n, bool forward) {
  while (n && IsOutsideHolder(n)) n = forward ? n.next_sibling() : n.previous_sibling();
  return n;
}

// A null node gives an empty Ref, without even the document.
Ref MakeRef(const std::shared_ptr<Document>& doc, pugi::xml_node n) {
  Ref r;
  if (n) {
    r.doc = doc;
    r.node = n.internal_object();
  }
  return r;
}

// The owner is stored too, because a pugixml attribute has no link back to its element, and XPath
// evaluation and type checks need it.
Ref MakeAttrRef(const std::shared_ptr<Document>& doc, pugi::xml_node owner, pugi::xml_attribute a) {
  Ref r;
  if (a) {
    r.doc = doc;
    r.node = owner.internal_object();
    r.attr = a.internal_object();
  }
  return r;
}

// Collects text depth first in document order, so <a>x<b>y</b>z</a> gives "xyz". Comments and
// processing instructions add nothing.
void AppendText(pugi::xml_node n, std::string* out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    // Matters when n is the document itself: without it, the text of removed nodes would show up
    // in the document's text.
    if (IsOutsideHolder(c)) continue;
    switch (c.type()) {
      case pugi::node_pcdata:
      case pugi::node_cdata: *out += c.value(); break;
      case pugi::node_element: AppendText(c, out); break;
      default: break;
    }
  }
}

// Moves every child of n into the holder of nodes outside the tree.
bool MoveChildrenOut(Document& doc, pugi::xml_node n) {
  // Each move takes the child away from n, so the loop asks for the first child again until none
  // is left. The holder is itself a child when n is the document; it is then stepped over, and the
  // loop ends once nothing follows it.
  pugi::xml_node holder = doc.Outside();
  while (pugi::xml_node c = n.first_child()) {
    if (c == holder) {
      if (!holder.next_sibling()) break;
      c = holder.next_sibling();
    }
    if (!holder.append_move(c)) return false;
  }
  return true;
}

}  // namespace
}  // namespace xmldom

using xmldom::AttrOf;
using xmldom::NodeOf;

// ---- IXMLDOMNode ----

DOMNodeType IXMLDOMNode::GetnodeType() const {
  if (ref_.empty()) return NODE_INVALID;
  // Has to come before the switch: an attribute Ref also names its owner, and would otherwise be
  // reported as an element.
  if (ref_.attr) return NODE_ATTRIBUTE;
  switch (NodeOf(ref_).type()) {
    case pugi::node_element: return NODE_ELEMENT;
    case pugi::node_pcdata: return NODE_TEXT;
    case pugi::node_cdata: return NODE_CDATA_SECTION;
    case pugi::node_comment: return NODE_COMMENT;
    // The XML declaration is reported as a processing instruction, like any other.
    case pugi::node_pi:
    case pugi::node_declaration: return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_doctype: return NODE_DOCUMENT_TYPE;
    case pugi::node_document: return NODE_DOCUMENT;
    default: return NODE_INVALID;
  }
}

CString IXMLDOMNode::GetnodeName() const {
  switch (GetnodeType()) {
    case NODE_ATTRIBUTE: return CString(AttrOf(ref_).name());
    case NODE_ELEMENT:
    case NODE_PROCESSING_INSTRUCTION: return CString(NodeOf(ref_).name());
    case NODE_TEXT: return CString("#text");
    case NODE_CDATA_SECTION: return CString("#cdata-section");
    case NODE_COMMENT: return CString("#comment");
    case NODE_DOCUMENT: return CString("#document");
    default: return CString();
  }
}

// Elements and the document gather the text below them; attributes, text, comments and the other
// kinds return their own value.
CString IXMLDOMNode::Gettext() const {
  switch (GetnodeType()) {
    case NODE_ATTRIBUTE: return CString(AttrOf(ref_).value());
    case NODE_ELEMENT:
    case NODE_DOCUMENT: {
      std::string text;
      xmldom::AppendText(NodeOf(ref_), &text);
      return CString(std::move(text));
    }
    case NODE_INVALID: return CString();
    default: return CString(NodeOf(ref_).value());
  }
}

// Setting an element's text replaces all its children: "2" on <a>1<b/></a> leaves <a>2</a>. The
// old children are parked and not destroyed, so Refs to them stay usable. Null counts as empty
// text.
HRESULT IXMLDOMNode::Puttext(const char* text) {
  if (!text) text = "";
  switch (GetnodeType()) {
    case NODE_INVALID: return E_POINTER;
    case NODE_ATTRIBUTE: return AttrOf(ref_).set_value(text) ? S_OK : E_FAIL;
    case NODE_ELEMENT: {
      pugi::xml_node n = NodeOf(ref_);
      if (!xmldom::MoveChildrenOut(*ref_.doc, n)) return E_FAIL;
      // Empty text leaves the element with no children instead of an empty text node.
      if (!*text) return S_OK;
      pugi::xml_node t = n.append_child(pugi::node_pcdata);
      return t && t.set_value(text) ? S_OK : E_FAIL;
    }
    case NODE_DOCUMENT: return E_FAIL;
    default: return NodeOf(ref_).set_value(text) ? S_OK : E_FAIL;
  }
}

CString IXMLDOMNode::GetnodeValue() const {
  switch (GetnodeType()) {
    case NODE_ELEMENT:
    case NODE_DOCUMENT:
    case NODE_INVALID: return CString();
    default: return Gettext();
  }
}

HRESULT IXMLDOMNode::PutnodeValue(const char* value) {
  switch (GetnodeType()) {
    case NODE_ELEMENT:
    case NODE_DOCUMENT: return E_FAIL;
    // An empty Ref also comes this way and gets E_POINTER from Puttext.
    default: return Puttext(value);
  }
}

// Returns a fixed list of the matches at the time of the call; a null or faulty query gives an
// empty list, not a null pointer.
IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const char* xpath) const {
  std::vector<xmldom::Ref> found;
  if (!ref_.empty() && xpath) {
    try {
      pugi::xpath_query query(xpath);
      if (query) {
        pugi::xpath_node context =
            ref_.attr ? pugi::xpath_node(AttrOf(ref_), NodeOf(ref_)) : pugi::xpath_node(NodeOf(ref_));
        // Paths such as //name search from the root and so reach parked nodes too. Those are
        // dropped, unless the search starts from a parked node, whose own descendants are outside
        // as well.
        const bool fromOutside = xmldom::IsOutside(NodeOf(ref_));
        pugi::xpath_node_set set = query.evaluate_node_set(context);
        // Puts the matches in document order, which selectSingleNode relies on to return the first
        // one.
        set.sort();
        for (const pugi::xpath_node& x : set) {
          pugi::xml_node owner = x.attribute() ? x.parent() : x.node();
          if (!fromOutside && xmldom::IsOutside(owner)) continue;
          found.push_back(x.attribute() ? xmldom::MakeAttrRef(ref_.doc, owner, x.attribute())
                                        : xmldom::MakeRef(ref_.doc, owner));
        }
      }
    } catch (...) {
      // A query that does not parse or evaluate to nodes selects nothing.
      found.clear();
    }
  }
  return IXMLDOMNodeListPtr(IXMLDOMNodeList(std::move(found)));
}

// Evaluates the whole query and takes item 0, which is null when nothing matched.
IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const char* xpath) const {
  IXMLDOMNodeListPtr list = selectNodes(xpath);
  return list->Getitem(0);
}

// The map keeps only the element's Ref and looks attributes up on each call, so it shows later
// changes.
IXMLDOMNamedNodeMapPtr IXMLDOMNode::Getattributes() const {
  if (GetnodeType() != NODE_ELEMENT) return nullptr;
  return IXMLDOMNamedNodeMapPtr(IXMLDOMNamedNodeMap(ref_));
}

// The children are listed once, so nodes appended or removed afterwards do not change a list
// already handed out.
IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes() const {
  std::vector<xmldom::Ref> children;
  if (!ref_.empty() && !ref_.attr)
    for (pugi::xml_node c = NodeOf(ref_).first_child(); c; c = c.next_sibling())
      if (!xmldom::IsOutsideHolder(c)) children.push_back(xmldom::MakeRef(ref_.doc, c));
  return IXMLDOMNodeListPtr(IXMLDOMNodeList(std::move(children)));
}

IXMLDOMNodePtr IXMLDOMNode::GetfirstChild() const {
  if (ref_.empty() || ref_.attr) return nullptr;
  // The holder can be the first child: in a new document createElement makes it before any root
  // element is appended.
  return IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeRef(ref_.doc, xmldom::SkipHolder(NodeOf(ref_).first_child(), true))));
}

IXMLDOMNodePtr IXMLDOMNode::GetlastChild() const {
  if (ref_.empty() || ref_.attr) return nullptr;
  return IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeRef(ref_.doc, xmldom::SkipHolder(NodeOf(ref_).last_child(), false))));
}

IXMLDOMNodePtr IXMLDOMNode::GetnextSibling() const {
  if (ref_.empty() || ref_.attr) return nullptr;
  return IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeRef(ref_.doc, xmldom::SkipHolder(NodeOf(ref_).next_sibling(), true))));
}

IXMLDOMNodePtr IXMLDOMNode::GetparentNode() const {
  if (ref_.empty() || ref_.attr) return nullptr;
  pugi::xml_node parent = NodeOf(ref_).parent();
  // A parked node at the top level has no parent as far as callers can tell.
  if (xmldom::IsOutsideHolder(parent)) return nullptr;
  return IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeRef(ref_.doc, parent)));
}

VARIANT_BOOL IXMLDOMNode::hasChildNodes() const { return GetfirstChild() ? VARIANT_TRUE : VARIANT_FALSE; }

// Moves the child from wherever it is, in the tree or parked, to the end of this node's children.
// Both must belong to the same document object, and the pointer passed in is returned and still
// refers to the moved node.
IXMLDOMNodePtr IXMLDOMNode::appendChild(const IXMLDOMNodePtr& child) {
  if (ref_.empty() || ref_.attr || !child || child->ref().attr || child->ref().doc != ref_.doc) return nullptr;
  pugi::xml_node parent = NodeOf(ref_);
  pugi::xml_node node = NodeOf(child->ref());
  if (node.type() == pugi::node_document || xmldom::IsOutsideHolder(node)) return nullptr;
  // A node cannot become a child of itself or of its own descendants.
  for (pugi::xml_node a = parent; a; a = a.parent())
    if (a == node) return nullptr;
  // pugixml refuses to move a node between separate trees, so a node from before a load cannot be
  // put into the newly loaded one.
  if (!parent.append_move(node)) return nullptr;
  return child;
}

// Accepts only a direct child, and parks it instead of deleting it, so it can be appended again
// later.
IXMLDOMNodePtr IXMLDOMNode::removeChild(const IXMLDOMNodePtr& child) {
  if (ref_.empty() || ref_.attr || !child || child->ref().attr || child->ref().doc != ref_.doc) return nullptr;
  pugi::xml_node node = NodeOf(child->ref());
  if (node.parent() != NodeOf(ref_) || xmldom::IsOutsideHolder(node)) return nullptr;
  if (!ref_.doc->Outside().append_move(node)) return nullptr;
  return child;
}

// ---- IXMLDOMElement ----

bool IXMLDOMElement::Accepts(const xmldom::Ref& ref) {
  // The attribute test is needed because NodeOf gives the owning element for an attribute Ref, and
  // that would pass the type check.
  return !ref.empty() && !ref.attr && NodeOf(ref).type() == pugi::node_element;
}

// A missing attribute and an empty one both return an empty string; only the optional found flag
// tells them apart.
CString IXMLDOMElement::getAttribute(const char* name, bool* found) const {
  pugi::xml_attribute a = (ref_.empty() || !name) ? pugi::xml_attribute() : NodeOf(ref_).attribute(name);
  if (found) *found = static_cast<bool>(a);
  return a ? CString(a.value()) : CString();
}

HRESULT IXMLDOMElement::setAttribute(const char* name, const char* value) {
  if (GetnodeType() != NODE_ELEMENT) return E_POINTER;
  if (!name || !*name) return E_INVALIDARG;
  pugi::xml_node n = NodeOf(ref_);
  pugi::xml_attribute a = n.attribute(name);
  // Appended only when the name is absent, so an existing attribute keeps its place and setting it
  // again makes no duplicate.
  if (!a) a = n.append_attribute(name);
  return a && a.set_value(value ? value : "") ? S_OK : E_FAIL;
}

HRESULT IXMLDOMElement::removeAttribute(const char* name) {
  if (GetnodeType() != NODE_ELEMENT) return E_POINTER;
  if (!name) return E_INVALIDARG;
  // A missing attribute is no error: S_FALSE is still a success code.
  return NodeOf(ref_).remove_attribute(name) ? S_OK : S_FALSE;
}

// ---- IXMLDOMDocument ----

bool IXMLDOMDocument::Accepts(const xmldom::Ref& ref) {
  return !ref.empty() && !ref.attr && xmldom::NodeOf(ref).type() == pugi::node_document;
}

// The flag is only stored and handed back; load does its work before returning whatever the value.
void IXMLDOMDocument::Putasync(VARIANT_BOOL async) {
  if (ref_.doc) ref_.doc->async = async;
}

VARIANT_BOOL IXMLDOMDocument::Getasync() const { return ref_.doc ? ref_.doc->async : VARIANT_TRUE; }

VARIANT_BOOL IXMLDOMDocument::load(const char* path) {
  if (ref_.empty()) return VARIANT_FALSE;
  try {
    auto tree = std::make_unique<pugi::xml_document>();
    // By default pugixml drops the declaration, comments, processing instructions and doctype;
    // these options keep them, so they survive a load followed by a save.
    const unsigned options =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    // Names spelt with other capitals than on disk are found as the file functions find them.
    pugi::xml_parse_result result =
        path ? tree->load_file(ResolvePathCase(path).c_str(), options, pugi::encoding_auto) : pugi::xml_parse_result();
    if (!path || !result) tree->reset();  // a failed load leaves an empty document
    // The new tree becomes current even after a failed parse, so the old content is then no longer
    // what the document shows. If an exception is thrown before this point, the previous tree
    // stays current.
    ref_.doc->trees.push_back(std::move(tree));
    return path && result ? VARIANT_TRUE : VARIANT_FALSE;
  } catch (...) {
    return VARIANT_FALSE;
  }
}

// The text is built completely in memory before the file is touched, so a failure while printing
// leaves the file alone.
HRESULT IXMLDOMDocument::save(const char* path) const {
  if (ref_.empty()) return E_POINTER;
  if (!path || !*path) return E_INVALIDARG;
  try {
    struct StringWriter : pugi::xml_writer {
      std::string text;
      // pugixml may deliver the output in several pieces, so each is appended.
      void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } writer;
    // Top-level nodes are printed one by one to leave out the holder. Printing nodes this way adds
    // no declaration, so one is written only if the tree contains it.
    for (pugi::xml_node c = NodeOf(ref_).first_child(); c; c = c.next_sibling())
      if (!xmldom::IsOutsideHolder(c)) c.print(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return ReplaceFileContents(path, writer.text.data(), writer.text.size()) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement() const {
  if (ref_.empty()) return nullptr;
  // The holder is an element as well, and without the check it could be returned as the root
  // element.
  for (pugi::xml_node c = NodeOf(ref_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && !xmldom::IsOutsideHolder(c))
      return IXMLDOMElementPtr(IXMLDOMElement(xmldom::MakeRef(ref_.doc, c)));
  return nullptr;
}

IXMLDOMElementPtr IXMLDOMDocument::createElement(const char* tagName) {
  if (ref_.empty() || !tagName || !*tagName) return nullptr;
  try {
    // The new element starts out parked, and becomes part of the saved document only when
    // appendChild moves it into the tree.
    pugi::xml_node n = ref_.doc->Outside().append_child(tagName);
    if (!n) return nullptr;
    return IXMLDOMElementPtr(IXMLDOMElement(xmldom::MakeRef(ref_.doc, n)));
  } catch (...) {
    return nullptr;
  }
}

// ---- IXMLDOMNodeList ----

IXMLDOMNodePtr IXMLDOMNodeList::Getitem(long index) const {
  // The sign is checked first, since a negative index would turn into a huge value in the cast.
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return IXMLDOMNodePtr(IXMLDOMNode(items_[static_cast<size_t>(index)]));
}

// Each call hands out one item and advances; at the end it returns null and the position stays
// put.
IXMLDOMNodePtr IXMLDOMNodeList::nextNode() {
  if (next_ >= items_.size()) return nullptr;
  return IXMLDOMNodePtr(IXMLDOMNode(items_[next_++]));
}

// ---- IXMLDOMNamedNodeMap ----

long IXMLDOMNamedNodeMap::Getlength() const {
  // Counted afresh by walking the attributes, so the cost grows with their number.
  long n = 0;
  if (!element_.empty())
    for (pugi::xml_attribute a = NodeOf(element_).first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::Getitem(long index) const {
  if (element_.empty() || index < 0) return nullptr;
  pugi::xml_node owner = NodeOf(element_);
  pugi::xml_attribute a = owner.first_attribute();
  // Stops early when the attributes run out, so an index past the end gives null.
  for (long i = 0; a && i < index; ++i) a = a.next_attribute();
  return a ? IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeAttrRef(element_.doc, owner, a))) : nullptr;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const char* name) const {
  if (element_.empty() || !name) return nullptr;
  pugi::xml_node owner = NodeOf(element_);
  pugi::xml_attribute a = owner.attribute(name);
  return a ? IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeAttrRef(element_.doc, owner, a))) : nullptr;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::removeNamedItem(const char* name) {
  if (element_.empty() || !name) return nullptr;
  pugi::xml_node owner = NodeOf(element_);
  pugi::xml_attribute a = owner.attribute(name);
  if (!a) return nullptr;
  // The removed attribute lives on as a copy on an element outside the tree.
  pugi::xml_node keeper = element_.doc->Outside().append_child("attribute");
  pugi::xml_attribute copy = keeper.append_copy(a);
  // The copy has to be made first, because removal destroys the original. The returned node refers
  // to the copy, so its name and value can still be read.
  owner.remove_attribute(a);
  return IXMLDOMNodePtr(IXMLDOMNode(xmldom::MakeAttrRef(element_.doc, keeper, copy)));
}
