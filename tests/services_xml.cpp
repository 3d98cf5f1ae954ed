/*
 * Checks the XML reader: parsing text into a document, walking its nodes, and refusing malformed
 * input with a position and a reason. Most tests parse a literal, take nodes from the root or from
 * a search by name, and compare text, attributes and offsets. One small question bank serves many
 * of them, so a change to it shifts the counts and strings expected in several tests. Nodes are
 * plain values that outlive the document object they came from, and an invalid node gives empty
 * answers instead of failing. The parse tests then pin where each error points, that entities are
 * not expanded, and that great depth is survivable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Xml.h"

namespace zy {
namespace {

// The second question carries the awkward cases: an element inside running text, predefined
// entities in an attribute, and a CDATA section holding characters that would otherwise be markup.
const char* kBank = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a small question bank -->
<bank lang="zh-Hant" version="2">
  <question id="q1" level="1">
    <prompt>哪一個是「狗」？</prompt>
    <answer correct="true">狗</answer>
    <answer>貓</answer>
  </question>
  <question id="q2">
    <prompt>Which means <b>cat</b>?</prompt>
    <answer correct="true" note="&quot;miāo&quot; &amp; more">貓</answer>
    <answer><![CDATA[<not a tag> & raw]]></answer>
  </question>
</bank>
)";

// A failed parse is recorded with its error text but does not stop the caller, which gets an empty
// document. Its root is then invalid and its searches find nothing.
XmlDocument parseOrFail(const std::string& text) {
    std::string error;
    auto doc = XmlDocument::parse(text, &error);
    EXPECT_TRUE(doc.has_value()) << error;
    return doc ? *doc : XmlDocument();
}

// Joining each pair as name=value lets one vector comparison check names, values, order and count
// together.
std::vector<std::string> attributes(const XmlNode& n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n.attributeCount(); ++i) out.push_back(n.attributeName(i) + "=" + n.attributeValue(i));
    return out;
}

TEST(XmlDocument, RootAndAttributesInOrder) {
    XmlDocument doc = parseOrFail(kBank);
    XmlNode root = doc.root();
    ASSERT_TRUE(root.valid());
    EXPECT_TRUE(root.isElement());
    EXPECT_EQ(root.name(), "bank");
    EXPECT_EQ(attributes(root), (std::vector<std::string>{"lang=zh-Hant", "version=2"}));
}

TEST(XmlDocument, ElementsByNameInDocumentOrderAtAnyDepth) {
    XmlDocument doc = parseOrFail(kBank);
    auto questions = doc.elementsByName("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(attributes(questions[0]), (std::vector<std::string>{"id=q1", "level=1"}));
    EXPECT_EQ(attributes(questions[1]), (std::vector<std::string>{"id=q2"}));

    // The last answer is CDATA, so its angle brackets and ampersand come back as written, without
    // entity decoding.
    std::vector<std::string> answers;
    for (auto& a : doc.elementsByName("answer")) answers.push_back(a.text());
    EXPECT_EQ(answers, (std::vector<std::string>{"狗", "貓", "貓", "<not a tag> & raw"}));

    // The search includes the root itself, reaches the b nested inside a prompt, and is
    // case-sensitive.
    EXPECT_EQ(doc.elementsByName("bank").size(), 1u);
    EXPECT_EQ(doc.elementsByName("b").size(), 1u);
    EXPECT_TRUE(doc.elementsByName("Question").empty());
    // Text nodes report an empty name, so a plain comparison of names could match them here; an
    // empty search must still find nothing.
    EXPECT_TRUE(doc.elementsByName("").empty());
}

TEST(XmlDocument, EntitiesInAttributesAreDecoded) {
    XmlDocument doc = parseOrFail(kBank);
    auto answers = doc.elementsByName("answer");
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(attributes(answers[2]), (std::vector<std::string>{"correct=true", "note=\"miāo\" & more"}));
}

TEST(XmlNode, ChildrenAreElementsAndTextInOrder) {
    XmlDocument doc = parseOrFail(kBank);
    auto prompts = doc.elementsByName("prompt");
    ASSERT_EQ(prompts.size(), 2u);
    // The text is split around the b element, and the space at the end of the first piece
    // survives. Without it the joined text would read "Which meanscat?".
    auto parts = prompts[1].children();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_FALSE(parts[0].isElement());
    EXPECT_EQ(parts[0].text(), "Which means ");
    EXPECT_EQ(parts[0].name(), "");
    EXPECT_TRUE(parts[1].isElement());
    EXPECT_EQ(parts[1].name(), "b");
    EXPECT_EQ(parts[1].text(), "cat");
    EXPECT_EQ(parts[2].text(), "?");
    EXPECT_EQ(prompts[1].text(), "Which means cat?");

    // Layout whitespace between elements is not a child.
    std::vector<std::string> names;
    for (auto& c : doc.root().children()) names.push_back(c.isElement() ? c.name() : "#text");
    EXPECT_EQ(names, (std::vector<std::string>{"question", "question"}));
}

TEST(XmlNode, ChildNodesKeepCommentsAndInstructionsWhereTheyStand) {
    const std::string text = "<a>\n  <b/>\n  <!-- 註解 -->\n  字<?note x?><![CDATA[<c>]]>\n</a>";
    XmlDocument doc = parseOrFail(text);
    std::vector<std::string> seen;
    for (const XmlNode& n : doc.root().childNodes()) {
        // Indexed by the numeric value of the node's kind, so this list must stay in the order of
        // the XmlKind enumerators.
        static const char* kinds[] = {"none", "element", "text", "comment", "instruction"};
        std::string s = kinds[static_cast<int>(n.kind())];
        s += ":" + (n.isElement() ? n.name() : n.text());
        // Each node's offset points at the markup that opens it.
        ASSERT_LT(n.offset(), text.size());
        s += "@" + text.substr(n.offset(), 2);
        seen.push_back(s);
    }
    // The whitespace runs around b and the one before the end tag are dropped, but the newline and
    // spaces before 字 stay because they share a text run with a visible character. That is why
    // this text node's offset lands on the newline.
    EXPECT_EQ(seen, (std::vector<std::string>{"element:b@<b", "comment: 註解 @<!", "text:\n  字@\n ", "instruction:x@<?",
                                              "text:<c>@<!"}));
    // The visit without a list sees the same nodes, and a copy taken during it stays good.
    std::vector<size_t> listed, visited;
    std::vector<XmlNode> kept;
    for (const XmlNode& n : doc.root().childNodes()) listed.push_back(n.offset());
    doc.root().forEachChildNode([&](const XmlNode& n) {
        visited.push_back(n.offset());
        kept.push_back(n);
    });
    EXPECT_EQ(visited, listed);
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[1].text(), " 註解 ");
    // children() still leaves comments and instructions out; the text of an element skips them.
    EXPECT_EQ(doc.root().children().size(), 3u);
    EXPECT_EQ(doc.root().text(), "\n  字<c>");
    EXPECT_EQ(doc.root().offset(), 0u);
    // Offset 0 is a real position, the root's here, so a node without a document needs npos to be
    // told apart from it.
    EXPECT_EQ(XmlNode().offset(), std::string::npos);
    EXPECT_EQ(XmlNode().kind(), XmlKind::None);
    EXPECT_TRUE(XmlNode().childNodes().empty());
}

TEST(XmlParse, TheFaultsOffsetIsReportedWhenAsked) {
    const std::string text = "<bank>\n  <a></b>\n</bank>";
    std::string error;
    size_t offset = 0;
    EXPECT_FALSE(XmlDocument::parse(text, &error, &offset).has_value());
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    ASSERT_LT(offset, text.size());
    // One newline before the offset puts it on the second line, agreeing with the line named in
    // the message.
    EXPECT_EQ(std::count(text.begin(), text.begin() + long(offset), '\n'), 1);
    // Cleared so that the value left by the first parse cannot pass for the second's.
    offset = 0;
    EXPECT_FALSE(XmlDocument::parse("<a/>\n<b/>", &error, &offset).has_value());
    // The first root and the newline fill bytes 0 to 4 and the second '<' is byte 5, so 6 is the
    // name after it.
    EXPECT_EQ(offset, 6u);
}

TEST(XmlNode, TextGathersAllDescendantsInOrder) {
    XmlDocument doc = parseOrFail("<p>一<b>二<i>三</i></b>四<br/><![CDATA[五]]></p>");
    EXPECT_EQ(doc.root().text(), "一二三四五");
    auto b = doc.elementsByName("b");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text(), "二三");
    EXPECT_EQ(doc.elementsByName("br")[0].text(), "");
}

// The bank reader looks at names, texts and attributes without copying them; what it sees must be
// what the copies say, for text in one piece and in several, and for every kind of node.
TEST(XmlNode, ViewsReadWhatTheCopiesRead) {
    for (const char* text : {kBank, "<p>一<b>二<i>三</i></b>四<br/><![CDATA[五]]><!--x-->六<?pi y?></p>"}) {
        XmlDocument doc = parseOrFail(text);
        // The list grows while it is walked: each node appends its children, so the loop covers
        // the whole tree from the root, plus one invalid node.
        std::vector<XmlNode> nodes{doc.root(), XmlNode()};
        // Starts with unrelated content to show that what the buffer held before does not leak
        // into the view.
        std::string scratch = "left over";
        for (size_t i = 0; i < nodes.size(); ++i) {
            // Taken by value because the push_back below may reallocate the vector, which would
            // leave a reference dangling.
            const XmlNode n = nodes[i];
            SCOPED_TRACE(n.name() + " " + n.text());
            EXPECT_EQ(n.nameView(), n.name());
            EXPECT_EQ(n.textView(scratch), n.text());
            // The return value is the full attribute count even when max is smaller; only the
            // first max values are compared. For the bank's root, max 1 still returns 2 and one
            // view is checked.
            for (size_t max : {0u, 1u, 3u}) {
                std::string_view values[3];
                ASSERT_EQ(n.attributeValues(values, max), n.attributeCount());
                for (size_t a = 0; a < std::min(max, n.attributeCount()); ++a) {
                    EXPECT_EQ(values[a], n.attributeValue(a));
                    EXPECT_EQ(n.attributeValueView(a), n.attributeValue(a));
                }
            }
            for (const XmlNode& c : n.childNodes()) nodes.push_back(c);
        }
        // Guards against a walk that ends early and passes by comparing almost nothing.
        EXPECT_GT(nodes.size(), 8u);
    }
}

TEST(XmlNode, OutOfRangeAndInvalidNodesAnswerEmpty) {
    XmlDocument doc = parseOrFail(kBank);
    XmlNode root = doc.root();
    EXPECT_EQ(root.attributeName(2), "");
    EXPECT_EQ(root.attributeValue(2), "");
    // The largest index checks that the bounds test does not wrap around, as one computing index +
    // 1 would.
    EXPECT_EQ(root.attributeName(size_t(-1)), "");
    XmlNode text = doc.elementsByName("prompt")[0].children()[0];
    EXPECT_EQ(text.attributeCount(), 0u);
    EXPECT_EQ(text.attributeName(0), "");
    EXPECT_TRUE(text.children().empty());

    XmlNode none;
    EXPECT_FALSE(none.valid());
    EXPECT_FALSE(none.isElement());
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none.children().empty());
    EXPECT_EQ(none.attributeCount(), 0u);
    EXPECT_EQ(none.attributeValue(0), "");

    XmlDocument empty;
    EXPECT_FALSE(empty.root().valid());
    EXPECT_TRUE(empty.elementsByName("bank").empty());
}

// The document goes out of scope before its nodes are read, so the nodes themselves must hold on
// to the parsed data.
TEST(XmlNode, NodesKeepTheirDocumentAlive) {
    std::vector<XmlNode> answers;
    {
        auto doc = XmlDocument::parse(kBank, nullptr);
        ASSERT_TRUE(doc.has_value());
        answers = doc->elementsByName("answer");
    }
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].text(), "狗");
    EXPECT_EQ(answers[0].attributeValue(0), "true");
}

TEST(XmlParse, MalformedInputIsRefusedWithWhereAndWhy) {
    struct Case {
        std::string name;
        std::string text;
        // Looked for anywhere in the message. Some rows give only the line, others add the column
        // or the start of the reason.
        std::string where;
    };
    const std::vector<Case> cases = {
        {"empty", "", "line 1, column 1"},
        {"only text", "hello", "line 1, column 1"},
        // Pointing at the name in the offending end tag.
        {"mismatched end tag", "<bank>\n  <question></bank>", "line 2, column 15"},
        {"unclosed", "<bank>\n<question>", "line 2"},
        {"unquoted attribute", "<a b=1/>", "line 1"},
        {"stray less-than", "<a>x < y</a>", "line 1"},
        {"two roots", "<a/>\n<b/>", "line 2, column 2"},
        {"text after the root", "<a/>\n  trailing", "line 2, column 3"},
        // Counted in bytes, the column would be 17.
        {"columns count characters", "<題目>狗狗</題>", "line 1, column 9"},
        // What pugixml alone would let through.
        {"a bare ampersand", "<a>\n  魚 & 薯條</a>", "line 2, column 5: a bare '&'"},
        {"a bare ampersand in an attribute", "<a b=\"x&y\"/>", "line 1, column 8: a bare '&'"},
        {"an undeclared entity", "<a>\n&nbsp;</a>", "line 2, column 1: the entity &nbsp; is not one XML defines"},
        {"a repeated attribute", "<a>\n  <Answer correct=\"False\" correct=\"True\">x</Answer></a>",
         "line 2, column 3: the attribute 'correct'"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto doc = XmlDocument::parse(c.text, &error);
        EXPECT_FALSE(doc.has_value());
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        // Position plus a description.
        EXPECT_GT(error.size(), c.where.size() + 4) << error;
    }
}

TEST(XmlParse, WithoutAnErrorSlotTheReasonIsLogged) {
    // Must exist before the parse, so that the warning is captured.
    LogCapture log;
    EXPECT_FALSE(XmlDocument::parse("<a><b></a>", nullptr).has_value());
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("line 1"));
}

// Neither fetched nor expanded, nor passed on as written: a reference to any entity but XML's own
// refuses the document, at the reference.
TEST(XmlParse, EntitiesAreNeverFetchedOrExpanded) {
    auto refused = [](const std::string& text, const std::string& where) {
        std::string error;
        EXPECT_FALSE(XmlDocument::parse(text, &error).has_value());
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the position.
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    };
    refused("<!DOCTYPE q [<!ENTITY leak SYSTEM \"file:///etc/passwd\">]><q>before &leak; after</q>",
            "line 1, column 68: the entity &leak;");

    // Nine levels of tenfold references: a billion "ha"s if expanded.
    std::string laughs = "<!DOCTYPE l [<!ENTITY a \"ha\">";
    // Each entity is ten references to the one before it: b is ten of a, c ten of b, up to j.
    for (char c = 'b'; c <= 'j'; ++c) {
        std::string ten;
        for (int i = 0; i < 10; ++i) ten += std::string("&") + char(c - 1) + ";";
        laughs += std::string("<!ENTITY ") + c + " \"" + ten + "\">";
    }
    laughs += "]><l>&j;</l>";
    // The prologue takes 29 characters, the nine declarations 44 each, and "]><l>" five more, so
    // the reference stands at 431. References inside the declarations are not what gets reported.
    refused(laughs, "line 1, column 431: the entity &j;");
    // The declarations alone, and XML's own references, are fine.
    EXPECT_EQ(parseOrFail("<!DOCTYPE q [<!ENTITY a \"&#97;\">]><q>&lt;&#x72D7;&amp;&#29399;&gt;</q>").root().text(), "<狗&狗>");
}

TEST(XmlParse, DeepNestingIsWalkedWithoutRecursion) {
    std::string deep;
    // Deep enough that one stack frame per level would risk overflowing the stack, in parsing, in
    // gathering text or in searching by name.
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i) deep += "<d>";
    deep += "底";
    for (int i = 0; i < kDepth; ++i) deep += "</d>";
    std::string error;
    auto doc = XmlDocument::parse(deep, &error);
    ASSERT_TRUE(doc.has_value()) << error;
    EXPECT_EQ(doc->root().text(), "底");
    EXPECT_EQ(doc->elementsByName("d").size(), size_t(kDepth));
}

}  // namespace
}  // namespace zy
