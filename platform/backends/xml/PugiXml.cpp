/*
 * Parses XML with pugixml, refuses some malformed input that pugixml accepts, and gives read-only
 * access to the result. XmlDocument::parse() builds one tree, checks it together with the original
 * text, and hands it to the document; root() and elementsByName() then wrap pugixml nodes as
 * XmlNode values. Each valid XmlNode shares ownership of the tree and holds a raw pointer into it,
 * so nodes outlive their document, while the string views they return last only as long as the
 * tree.
 */
#include "platform/backends/xml/PugiXml.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Log.h"

namespace zy {
namespace xml_detail {

// pugixml has no handle for const nodes, so the const is cast away here. The tree is shared by all
// its nodes: nothing may be changed through the handle.
pugi::xml_node Access::node(const XmlNode& n) {
    auto* raw = static_cast<const pugi::xml_node_struct*>(n.node_);
    return pugi::xml_node(const_cast<pugi::xml_node_struct*>(raw));
}

namespace {

XmlKind kindOf(pugi::xml_node_type type) {
    switch (type) {
        case pugi::node_element:
            return XmlKind::Element;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            return XmlKind::Text;
        case pugi::node_comment:
            return XmlKind::Comment;
        case pugi::node_pi:
            return XmlKind::Instruction;
        // A null node, the document itself and the other kinds end here; wrap() turns them into an
        // invalid XmlNode.
        default:
            return XmlKind::None;
    }
}


}  // namespace

XmlNode Access::wrap(const std::shared_ptr<const Tree>& tree, pugi::xml_node n) {
    XmlNode out;
    XmlKind kind = kindOf(n.type());
    if (kind == XmlKind::None) return out;
    // Sharing the tree is what keeps `node_` from dangling after the XmlDocument is destroyed.
    out.tree_ = tree;
    out.node_ = n.internal_object();
    out.kind_ = kind;
    return out;
}

}  // namespace xml_detail

namespace {

using xml_detail::Access;

bool isText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

// White space that is an element's whole content is kept as its text, yet, as all white space
// standing alone, it is no node of its own.
bool isBlankText(pugi::xml_node n) {
    // CDATA never counts as blank, even when it holds only spaces, so it stays a child node.
    if (n.type() != pugi::node_pcdata) return false;
    for (const char* c = n.value(); *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    return true;
}

// Preorder walk below `top` without recursion, so deeply nested input cannot exhaust the stack.
template <class F>
void forEachBelow(pugi::xml_node top, F&& visit) {
    pugi::xml_node cur = top.first_child();
    while (cur) {
        visit(cur);
        // For <a><b>x</b><c/></a> with `top` at a, the visits are b, x, c: after x the walk climbs
        // to b, whose next sibling is c.
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur != top && !cur.next_sibling()) cur = cur.parent();
        // The climb ends at `top` itself, so its own siblings are never visited.
        if (cur == top) break;
        cur = cur.next_sibling();
    }
}

pugi::xml_attribute attributeAt(pugi::xml_node n, size_t i) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (i-- == 0) return a;
    // Past the end this is a null attribute, whose name and value read as empty strings.
    return {};
}

// What pugixml lets through and XML does not: an '&' that starts no predefined or numeric
// reference (a bare one, or an entity nothing here declares). Markup that holds no references
// (comments, CDATA, instructions, a document type) is stepped over. The offset of the first, or npos.
size_t strayAmpersand(std::string_view text, std::string* what) {
    auto skipTo = [&](size_t from, std::string_view end) {
        size_t at = text.find(end, from);
        // Markup that is never closed counts as reaching the end of the text, which ends the scan.
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '<') {
            std::string_view rest = text.substr(i);
            // The search for the end starts behind the opening mark, so the dashes of "<!--"
            // cannot also serve as those of "-->".
            if (rest.substr(0, 4) == "<!--") i = skipTo(i + 4, "-->");
            else if (rest.substr(0, 9) == "<![CDATA[") i = skipTo(i + 9, "]]>");
            else if (rest.substr(0, 2) == "<?") i = skipTo(i + 2, "?>");
            else if (rest.substr(0, 9) == "<!DOCTYPE") {
                // With a bracketed part, a '>' inside the brackets does not end the document type:
                // the scan goes to the first "]" and then to the next ">".
                size_t open = text.find_first_of("[>", i);
                i = open != std::string_view::npos && text[open] == '[' ? skipTo(skipTo(open, "]"), ">") : skipTo(i, ">");
            } else {
                // Only the '<' of an ordinary tag is stepped over, so ampersands in its attribute
                // values are checked too.
                ++i;
            }
            continue;
        }
        if (c != '&') {
            ++i;
            continue;
        }
        size_t semi = text.find(';', i);
        // At most 11 characters may stand between '&' and ';'. "&#x10FFFF;" has 8 and fits; with a
        // longer stretch `ref` stays empty and the '&' is reported as bare.
        std::string_view ref = semi == std::string_view::npos || semi - i > 12 ? std::string_view() : text.substr(i + 1, semi - i - 1);
        // "#65" and "#x41" pass; "#" and "#x" have no digits and do not.
        bool numeric = ref.size() > 1 && ref[0] == '#' &&
                       (ref[1] == 'x' ? ref.size() > 2 && ref.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos
                                      : ref.find_first_not_of("0123456789", 1) == std::string_view::npos);
        if (numeric || ref == "lt" || ref == "gt" || ref == "amp" || ref == "apos" || ref == "quot") {
            i = semi + 1;
            continue;
        }
        // "&nbsp;" is reported as an unknown entity, while in "a & b;" the text before the
        // semicolon holds a space, so the '&' counts as bare.
        bool named = !ref.empty() && ref.find_first_of(" \t\r\n<&\"'") == std::string_view::npos;
        *what = named ? "the entity &" + std::string(ref) +
                            "; is not one XML defines (write &lt; &gt; &amp; &apos; &quot; or a number); no other is read"
                      : "a bare '&': write &amp;";
        return i;
    }
    return std::string_view::npos;
}

// An element that gives one attribute twice, or null.
pugi::xml_node repeatedAttribute(pugi::xml_node top, std::string* name) {
    pugi::xml_node found;
    auto check = [&](pugi::xml_node n) {
        // The walk cannot be stopped early, so once something is found the remaining visits return
        // at once and the first element in document order is kept.
        if (found || n.type() != pugi::node_element) return;
        for (pugi::xml_attribute a = n.first_attribute(); a && !found; a = a.next_attribute())
            for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
                if (std::strcmp(a.name(), b.name()) == 0) {
                    found = n;
                    *name = a.name();
                    break;
                }
    };
    // forEachBelow() does not visit its starting node, so that one is checked here.
    check(top);
    forEachBelow(top, check);
    return found;
}

// Line and column (counted in characters, from 1) of a byte offset.
std::string where(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string XmlNode::name() const { return isElement() ? Access::node(*this).name() : std::string(); }

// The view points into the tree, so it must not be used after the last node or document sharing
// that tree is gone.
std::string_view XmlNode::nameView() const { return isElement() ? Access::node(*this).name() : std::string_view(); }

std::vector<XmlNode> XmlNode::children() const {
    std::vector<XmlNode> out;
    if (!valid()) return out;
    for (pugi::xml_node c : Access::node(*this).children()) {
        // Comments and instructions are left out here but kept by childNodes():
        // <a><!--x--><b/>y</a> has two children and three child nodes.
        if ((c.type() != pugi::node_element && !isText(c)) || isBlankText(c)) continue;
        out.push_back(Access::wrap(tree_, c));
    }
    return out;
}

std::vector<XmlNode> XmlNode::childNodes() const {
    std::vector<XmlNode> out;
    if (!valid()) return out;
    for (pugi::xml_node c : Access::node(*this).children()) {
        if (isBlankText(c)) continue;
        XmlNode child = Access::wrap(tree_, c);
        if (child.valid()) out.push_back(std::move(child));
    }
    return out;
}

void XmlNode::visitChildNodes(void (*visit)(void* context, const XmlNode& child), void* context) const {
    if (!valid()) return;
    // One node reused for every child: no reference count changes per child.
    XmlNode child;
    child.tree_ = tree_;
    // Sibling to sibling: the range's iterator costs a library call per step of its own.
    for (pugi::xml_node c = Access::node(*this).first_child(); c; c = c.next_sibling()) {
        child.kind_ = xml_detail::kindOf(c.type());
        if (child.kind_ == XmlKind::None || isBlankText(c)) continue;
        child.node_ = c.internal_object();
        // The same object is passed each time and then overwritten, so a visitor that wants to
        // keep a child must copy it.
        visit(context, child);
    }
}

size_t XmlNode::offset() const {
    if (!valid()) return std::string_view::npos;
    ptrdiff_t at = Access::node(*this).offset_debug();
    // pugixml gives a negative offset when it has none to offer.
    if (at < 0) return std::string_view::npos;
    // pugixml points past the markup that opens the node ("<", "<!--", "<?", "<![CDATA[").
    switch (Access::node(*this).type()) {
        case pugi::node_element:
            return static_cast<size_t>(at) - 1;
        case pugi::node_comment:
            return static_cast<size_t>(at) - 4;
        case pugi::node_pi:
            return static_cast<size_t>(at) - 2;
        case pugi::node_cdata:
            return static_cast<size_t>(at) - 9;
        default:
            return static_cast<size_t>(at);
    }
}

std::string XmlNode::text() const {
    if (!valid()) return {};
    pugi::xml_node n = Access::node(*this);
    if (n.type() != pugi::node_element) return n.value();
    // Most elements hold one piece of text or none.
    pugi::xml_node only = n.first_child();
    if (!only) return {};
    if (isText(only) && !only.next_sibling()) return only.value();
    // Text at any depth is joined in document order, without comments or instructions:
    // <a>b<c>d</c>e</a> gives "bde".
    std::string out;
    forEachBelow(n, [&](pugi::xml_node d) {
        if (isText(d)) out += d.value();
    });
    return out;
}

std::string_view XmlNode::textView(std::string& scratch) const {
    if (!valid()) return {};
    pugi::xml_node n = Access::node(*this);
    if (kind_ != XmlKind::Element) return n.value();
    pugi::xml_node only = n.first_child();
    if (!only) return {};
    if (isText(only) && !only.next_sibling()) return only.value();
    // `scratch` is filled only when the text has to be joined; otherwise the view points into the
    // tree. The caller must therefore keep `scratch` alive and unchanged while using the view.
    scratch.clear();
    forEachBelow(n, [&](pugi::xml_node d) {
        if (isText(d)) scratch += d.value();
    });
    return scratch;
}

size_t XmlNode::attributeCount() const {
    if (!valid()) return 0;
    size_t count = 0;
    for (pugi::xml_attribute a = Access::node(*this).first_attribute(); a; a = a.next_attribute()) ++count;
    return count;
}

std::string XmlNode::attributeName(size_t i) const {
    return valid() ? std::string(attributeAt(Access::node(*this), i).name()) : std::string();
}

std::string XmlNode::attributeValue(size_t i) const {
    return valid() ? std::string(attributeAt(Access::node(*this), i).value()) : std::string();
}

std::string_view XmlNode::attributeValueView(size_t i) const {
    return valid() ? std::string_view(attributeAt(Access::node(*this), i).value()) : std::string_view();
}

// The result is the number of attributes, not of values written: with five attributes and a `max`
// of 3, three are filled in and 5 is returned, so a caller can tell that some did not fit.
size_t XmlNode::attributeValues(std::string_view* values, size_t max) const {
    if (!valid()) return 0;
    size_t count = 0;
    for (pugi::xml_attribute a = Access::node(*this).first_attribute(); a; a = a.next_attribute(), ++count)
        if (count < max) values[count] = a.value();
    return count;
}

std::optional<XmlDocument> XmlDocument::parse(std::string_view text, std::string* error, size_t* errorOffset) {
    auto fail = [&](size_t at, const std::string& message) -> std::optional<XmlDocument> {
        // The message goes to the caller's string if there is one and to the log otherwise, never
        // to both.
        if (errorOffset) *errorOffset = std::min(at, text.size());
        if (error)
            *error = message;
        else
            Log::warning("XML refused: " + message);
        return std::nullopt;
    };
    try {
        auto tree = std::make_shared<xml_detail::Tree>();
        // As a fragment, text outside the root element is kept, so it can be refused below instead of
        // being dropped silently.
        // Comments and instructions are kept as nodes: a bank counts every child node of an element.
        pugi::xml_parse_result result = tree->document.load_buffer(
            text.data(), text.size(),
            pugi::parse_default | pugi::parse_fragment | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single,
            pugi::encoding_utf8);
        if (!result) {
            auto at = static_cast<size_t>(result.offset);
            return fail(at, where(text, at) + ": " + result.description());
        }
        pugi::xml_node rootElement;
        for (pugi::xml_node top : tree->document.children()) {
            if (isBlankText(top)) continue;
            if (isText(top)) {
                // Point at the stray text itself, past the whitespace it starts with.
                std::string_view value = top.value();
                // CDATA holding only white space gets this far, and the search then finds nothing;
                // the minimum turns npos into the length of the value.
                size_t lead = std::min(value.find_first_not_of(" \t\r\n"), value.size());
                size_t at = static_cast<size_t>(top.offset_debug()) + lead;
                return fail(at, where(text, at) + ": text outside the root element");
            }
            // Comments and instructions may stand beside the root element.
            if (top.type() != pugi::node_element) continue;
            if (rootElement) {
                auto at = static_cast<size_t>(top.offset_debug());
                return fail(at, where(text, at) + ": a second root element");
            }
            rootElement = top;
        }
        // Empty input parses without error as a fragment, so it is refused here.
        if (!rootElement) return fail(text.size(), where(text, text.size()) + ": no root element");
        std::string what;
        // This has to scan the original text: in the parsed tree "&amp;" has already become '&'
        // and looks the same as a bare one.
        if (size_t at = strayAmpersand(text, &what); at != std::string_view::npos) return fail(at, where(text, at) + ": " + what);
        if (pugi::xml_node n = repeatedAttribute(rootElement, &what)) {
            // The offset points at the element's name, so one less is its '<'.
            size_t at = static_cast<size_t>(std::max<ptrdiff_t>(n.offset_debug() - 1, 0));
            return fail(at, where(text, at) + ": the attribute '" + what + "' is given twice");
        }
        XmlDocument doc;
        doc.tree_ = std::move(tree);
        return doc;
    } catch (const std::exception& e) {
        // Exceptions, such as memory running out, become an ordinary refusal at offset 0.
        return fail(0, std::string("cannot parse: ") + e.what());
    }
}

XmlNode XmlDocument::root() const {
    if (!tree_) return {};
    // parse() has made sure there is exactly one element at the top level.
    return Access::wrap(tree_, tree_->document.document_element());
}

std::vector<XmlNode> XmlDocument::elementsByName(std::string_view name) const {
    // pugixml's own walk, iterative like forEachBelow but without a library call per step.
    struct Walker : pugi::xml_tree_walker {
        const std::shared_ptr<const xml_detail::Tree>* tree;
        std::string wanted;
        std::vector<XmlNode> found;
        bool for_each(pugi::xml_node& n) override {
            // Most names differ in their first letter: no call for those.
            const char* at = n.name();
            // `wanted` is not empty, so its first character can be read. The type is checked
            // because an instruction's target may equal the wanted name.
            if (at[0] == wanted[0] && std::strcmp(at, wanted.c_str()) == 0 && n.type() == pugi::node_element)
                found.push_back(Access::wrap(*tree, n));
            // Returning false would end the whole walk at the first match.
            return true;
        }
    };
    // strcmp stops at a null character, so a name containing one would match elements that bear
    // only its first part.
    if (!tree_ || name.empty() || name.find('\0') != std::string_view::npos) return {};
    Walker walker;
    walker.tree = &tree_;
    walker.wanted = std::string(name);
    // traverse() is not const in pugixml; this walker only reads, so the shared tree stays as it
    // was.
    const_cast<pugi::xml_document&>(tree_->document).traverse(walker);
    return std::move(walker.found);
}

}  // namespace zy
