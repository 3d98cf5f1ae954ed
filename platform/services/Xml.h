#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

namespace xml_detail {
struct Tree;  // the backend's parsed document
struct Access;
}  // namespace xml_detail

// A read-only view of one element or text node. It shares ownership of its document, so it stays
// usable after the XmlDocument it came from is gone. A default-made node is invalid; every query on
// an invalid node answers empty.
class XmlNode {
public:
    XmlNode() = default;
    bool valid() const { return node_ != nullptr; }
    bool isElement() const;
    // Element name; empty for text.
    std::string name() const;
    // Elements and text (including CDATA) in document order; comments and instructions are left out.
    std::vector<XmlNode> children() const;
    // All text of this node and its descendants, concatenated in document order.
    std::string text() const;
    size_t attributeCount() const;
    // Empty when i is out of range.
    std::string attributeName(size_t i) const;
    std::string attributeValue(size_t i) const;

private:
    friend struct xml_detail::Access;
    std::shared_ptr<const xml_detail::Tree> tree_;
    const void* node_ = nullptr;  // the backend's handle, valid while tree_ lives
};

class XmlDocument {
public:
    // Well-formed UTF-8 XML with a single root element. Entities other than the predefined and numeric
    // ones are left as written, and nothing external is ever loaded. On failure, *error (when given)
    // says what is wrong and where ("line 3, column 7: ..."); without it, that is logged instead.
    static std::optional<XmlDocument> parse(std::string_view text, std::string* error);
    XmlNode root() const;
    // Every element of that name, in document order.
    std::vector<XmlNode> elementsByName(std::string_view name) const;

private:
    friend struct xml_detail::Access;
    std::shared_ptr<const xml_detail::Tree> tree_;
};

}  // namespace zy
