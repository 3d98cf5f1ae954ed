#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zy {

namespace xml_detail {
struct Tree;  // the backend's parsed document
struct Access;
}  // namespace xml_detail

enum class XmlKind { None, Element, Text, Comment, Instruction };

// A read-only view of one node: an element, text (CDATA included), a comment or a processing
// instruction. It shares ownership of its document, so it stays usable after the XmlDocument it
// came from is gone. A default-made node is invalid; every query on an invalid node answers empty.
class XmlNode {
public:
    XmlNode() = default;
    bool valid() const { return node_ != nullptr; }
    XmlKind kind() const { return kind_; }
    bool isElement() const { return kind_ == XmlKind::Element; }
    // Element name; empty for everything else.
    std::string name() const;
    // The same, without a copy: valid while the document lives.
    std::string_view nameView() const;
    // Elements and text (including CDATA) in document order; comments and instructions are left out.
    std::vector<XmlNode> children() const;
    // Every child node in document order, comments and instructions included. White space standing
    // alone between elements is not a node.
    std::vector<XmlNode> childNodes() const;
    // Calls f(const XmlNode&) for every child node, as childNodes() lists them, without building the
    // list. The node passed is only valid during the call; copy it to keep it.
    template <class F>
    void forEachChildNode(F&& f) const {
        visitChildNodes([](void* context, const XmlNode& child) { (*static_cast<std::remove_reference_t<F>*>(context))(child); },
                        const_cast<void*>(static_cast<const void*>(&f)));
    }
    // All text of this node and its descendants, concatenated in document order; a comment's or an
    // instruction's own text for those.
    std::string text() const;
    // The same text without a copy where it is one piece (most elements hold one piece or none);
    // otherwise it is put together in scratch. Valid while the document, and scratch, live.
    std::string_view textView(std::string& scratch) const;
    // Where the node starts in the parsed text, in bytes (for messages); npos when unknown.
    size_t offset() const;
    size_t attributeCount() const;
    // Empty when i is out of range.
    std::string attributeName(size_t i) const;
    std::string attributeValue(size_t i) const;
    // The value without a copy: valid while the document lives.
    std::string_view attributeValueView(size_t i) const;
    // The values of the first attributes, up to max, without copies, in one pass; answers how many
    // attributes there are in all.
    size_t attributeValues(std::string_view* values, size_t max) const;

private:
    friend struct xml_detail::Access;
    void visitChildNodes(void (*visit)(void* context, const XmlNode& child), void* context) const;

    std::shared_ptr<const xml_detail::Tree> tree_;
    const void* node_ = nullptr;  // the backend's handle, valid while tree_ lives
    XmlKind kind_ = XmlKind::None;  // known when the node is made: asking the backend costs a call
};

class XmlDocument {
public:
    // Well-formed UTF-8 XML with a single root element: a bare '&', a reference to an entity other
    // than the predefined and numeric ones (nothing is ever expanded or loaded) and an attribute given
    // twice are refused too. Text is kept as written, white space alone included. On failure, *error (when given)
    // says what is wrong and where ("line 3, column 7: ..."); without it, that is logged instead.
    // *errorOffset (when given) receives the byte offset of the fault.
    static std::optional<XmlDocument> parse(std::string_view text, std::string* error, size_t* errorOffset = nullptr);
    XmlNode root() const;
    // Every element of that name, in document order.
    std::vector<XmlNode> elementsByName(std::string_view name) const;
private:
    friend struct xml_detail::Access;
    std::shared_ptr<const xml_detail::Tree> tree_;
};

}  // namespace zy
