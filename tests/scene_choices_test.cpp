/*
 * Checks the fields that take one word out of a fixed set, from the YAML text to the component and
 * to the written documentation. One table of expected lines serves two tests: the content check
 * has to print those lines, and a game load of the same scene has to log them and build nothing. A
 * scene with valid words shows that they arrive as the right enum values. A small enum made for
 * the test then exercises the codec directly, and the last test compares the registry with the
 * Markdown table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/media/Animation.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

using namespace zy;
namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(ZIYOU_TEST_DATA) / "scenes" / "choices" / "content";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// By scene, the check's lines for what that scene builds; a template's line stands for every copy.
const std::map<std::string, std::vector<std::string>> kBadWords = {
    {"Clip",
     {"content/scenes/Clip.scene.yaml:4: Sign: Animation.clip: Animations/Bounce.anim.yaml, line 2: unknown wrap mode "
      "'pingpng' (did you mean 'pingpong'?)"}},
    {"Words",
     {"content/scenes/Words.scene.yaml:5: Label: Text.align: unknown alignment 'lefft' (did you mean 'left'?)",
      "content/scenes/Words.scene.yaml:5: Label: Text.valign: unknown vertical alignment 'centre' (expected top, middle "
      "or bottom)",
      "content/scenes/Words.scene.yaml:6: Label: Image.fillMethod: unknown fill method 'Radial' (did you mean 'radial'?)",
      "content/scenes/Words.scene.yaml:8: Grid: rect.anchor: unknown anchor 'strech' (did you mean 'stretch'?)",
      "content/scenes/Words.scene.yaml:11: Grid: GridLayout.constraint: unknown constraint 'colums' (did you mean "
      "'columns'?)",
      "content/scenes/Words.scene.yaml:12: Grid: GridLayout.childAlign: unknown child alignment 'top-left' (expected "
      "upper-left, upper-center, upper-right, middle-left, middle-center, middle-right, lower-left, lower-center or "
      "lower-right)",
      "content/scenes/Words.scene.yaml:15: Sign: TextMesh.align: expected the alignment as one word (left, center or "
      "right), found a list"}},
    {"Badges",
     {"content/templates/Badge.template.yaml:4: Canvas/First: Text.align: unknown alignment 'rigth' (did you mean "
      "'right'?)"}},
};

TEST(SceneChoices, CheckNamesEachUnknownWordAtItsLineWithTheNearestWord) {
    LogCapture quiet;
    std::ostringstream out;
    EXPECT_EQ(runCheck(kContent, out), 1);
    std::vector<std::string> got = lines(out.str());
    ASSERT_FALSE(got.empty());
    // Clip gives 1 line, Words 7 and the template 1, which makes 9. The three files are the two
    // scenes and the template, since the animation's bad word is reported at the scene line that
    // uses it.
    EXPECT_EQ(got.back(), "9 problems in 3 files");
    got.pop_back();
    std::vector<std::string> expected;
    for (auto& [scene, list] : kBadWords)
        if (scene != "Badges") expected.insert(expected.end(), list.begin(), list.end());
    // Checked alone first, the template reports its line once, under its own root.
    expected.push_back("content/templates/Badge.template.yaml:4: Badge: Text.align: unknown alignment 'rigth' (did you "
                       "mean 'right'?)");
    // Both sides are sorted because the order between files is not under test here; the load test
    // below does compare the order.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST(SceneChoices, TheGameRefusesTheSceneWithTheCheckLines) {
    for (auto& [scene, expected] : kBadWords) {
        SCOPED_TRACE(scene);
        LogCapture log;
        Runtime rt;
        SceneFileSource scenes(kContent);
        rt.world().setSceneSource(&scenes);
        EXPECT_FALSE(rt.world().loadSceneNow(scene));
        EXPECT_TRUE(rt.world().roots().empty());
        std::vector<std::string> logged;
        for (auto& l : log.lines())
            if (l.level == LogLevel::Error) logged.push_back(l.message);
        std::vector<std::string> want = expected;
        want.push_back("scene '" + scene + "' was not loaded");
        EXPECT_EQ(logged, want);
    }
}

TEST(SceneChoices, EveryWordReachesItsComponentAsItsValue) {
    LogCapture log;
    Runtime rt;
    SceneFileSource scenes(kContent);
    rt.world().setSceneSource(&scenes);
    ASSERT_TRUE(rt.world().loadSceneNow("Clean"));
    rt.frame(1 / 60.0f);
    EXPECT_EQ(log.count(LogLevel::Error) + log.count(LogLevel::Warning), 0);
    SceneObject* label = rt.world().find("Label");
    SceneObject* grid = rt.world().find("Grid");
    SceneObject* sign = rt.world().find("Sign");
    ASSERT_TRUE(label && grid && sign);
    EXPECT_EQ(label->get<Text>()->align, HAlign::Right);
    EXPECT_EQ(label->get<Text>()->valign, VAlign::Top);
    EXPECT_EQ(label->get<Image>()->fillMethod, Image::Fill::Radial);
    EXPECT_EQ(grid->get<GridLayout>()->constraint, GridLayout::Constraint::Rows);
    EXPECT_EQ(grid->get<GridLayout>()->childAlign, GridLayout::Corner::LowerCenter);
    EXPECT_EQ(sign->get<TextMesh>()->align, HAlign::Left);
    // The wrap word stands in the animation file, so it arrives by way of the loaded clip rather
    // than the scene's own fields.
    ASSERT_NE(sign->get<Animation>()->clip, nullptr);
    EXPECT_EQ(sign->get<Animation>()->clip->wrap, AnimationClip::Wrap::PingPong);
}

// A choice type of the test's own, with a second word for one value.
enum class Speed { Slow, Fast };

}  // namespace

// An explicit specialization of a zy template cannot stand inside the unnamed namespace, so that
// namespace is closed above and opened again below.
template <>
struct zy::EnumNames<Speed> {
    static constexpr std::string_view what = "speed";
    // Order matters: messages list the words in this order, and the first word of a value is the
    // one enumName() returns, so "fast" has to come before "quick".
    static constexpr EnumName<Speed> names[] = {{Speed::Slow, "slow"}, {Speed::Fast, "fast"}, {Speed::Fast, "quick"}};
};

namespace {

// A decode context without a scene behind it: it keeps errors as "line: message", runs deferred
// work at once, and finds no objects or assets, which a choice field does not need.
class Collect : public DecodeContext {
public:
    void error(int line, const std::string& message) override { errors.push_back(std::to_string(line) + ": " + message); }
    void defer(std::function<void()> fn) override { fn(); }
    SceneObject* resolveObject(const Value&) override { return nullptr; }
    std::shared_ptr<void> loadAsset(std::string_view, const Value&) override { return nullptr; }
    std::vector<std::string> errors;
};

// As the scene file reader makes it: a number keeps its text.
Value number(double n, int line) {
    Value v = Value::makeNumber(n, line);
    // A refused number is quoted in the message, so its text must be filled in: 2.0 gives '2'. The
    // cast drops a fraction, so whole numbers are expected here.
    v.text = std::to_string(static_cast<int>(n));
    return v;
}

TEST(EnumCodec, DecodesWordsAndAliasesAndNamesWhatItRefuses) {
    struct Case {
        Value value;
        bool ok;
        Speed decoded;
        const char* error;
    };
    // A near miss such as 'slwo' gets one suggestion; words with no near match get the full list;
    // null and a list are refused as not being a word at all. A number or boolean is treated as
    // the word it was written as.
    const Case cases[] = {
        {Value::makeString("fast", 3), true, Speed::Fast, ""},
        {Value::makeString("quick", 3), true, Speed::Fast, ""},
        {Value::makeString("slwo", 4), false, Speed::Slow, "4: unknown speed 'slwo' (did you mean 'slow'?)"},
        {Value::makeString("", 5), false, Speed::Slow, "5: unknown speed '' (expected slow, fast or quick)"},
        {number(2, 6), false, Speed::Slow, "6: unknown speed '2' (expected slow, fast or quick)"},
        {Value::makeBool(true, 7), false, Speed::Slow, "7: unknown speed 'true' (expected slow, fast or quick)"},
        {Value::makeNull(8), false, Speed::Slow, "8: expected the speed as one word (slow, fast or quick), found nothing"},
        {Value::makeList({}, 9), false, Speed::Slow, "9: expected the speed as one word (slow, fast or quick), found a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.text);
        Collect ctx;
        // The accepted words in the table all mean Fast, so starting from Slow shows that decode()
        // wrote the value, and refused ones have to leave Slow in place.
        Speed s = Speed::Slow;
        EXPECT_EQ(FieldCodec<Speed>::decode(c.value, ctx, s), c.ok);
        EXPECT_EQ(s, c.decoded) << "a refused word leaves the value as it was";
        if (c.ok)
            EXPECT_TRUE(ctx.errors.empty());
        else
            EXPECT_EQ(ctx.errors, std::vector<std::string>{c.error});
    }
    EXPECT_EQ(enumName(Speed::Fast), "fast") << "the first word of a value is its name";
    EXPECT_EQ(FieldCodec<Speed>::kind(), "speed (slow, fast or quick)");
}

// The words docs/scene-format.md lists under "Choice fields", by "Type.field".
std::map<std::string, std::vector<std::string>> documentedChoices() {
    // The docs folder is looked for two levels above the test data. A file that cannot be opened
    // gives an empty map, which the calling test refuses.
    std::ifstream in(fs::path(ZIYOU_TEST_DATA).parent_path().parent_path() / "docs" / "scene-format.md");
    std::map<std::string, std::vector<std::string>> out;
    bool inSection = false;
    const std::regex ticked("`([^`]+)`");
    for (std::string l; std::getline(in, l);) {
        // A heading of whatever level closes the section unless it is the wanted one.
        if (l.rfind("#", 0) == 0) inSection = l == "### Choice fields";
        if (!inSection || l.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream row(l.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (cells.size() < 2) continue;
        std::vector<std::string> words;
        for (std::sregex_iterator it(cells[1].begin(), cells[1].end(), ticked), end; it != end; ++it)
            words.push_back((*it)[1]);
        // Several fields can share a row: each name in the first cell gets the words of the
        // second, in their written order.
        for (std::sregex_iterator it(cells[0].begin(), cells[0].end(), ticked), end; it != end; ++it)
            out[(*it)[1]] = words;
    }
    return out;
}

TEST(SceneChoices, TheSceneFormatListsEveryChoiceFieldWithItsWords) {
    std::map<std::string, std::vector<std::string>> documented = documentedChoices();
    ASSERT_FALSE(documented.empty());
    std::map<std::string, std::vector<std::string>> registered;
    for (const TypeInfo* t : Registry::all())
        for (const FieldInfo& f : t->fields)
            if (!f.choices.empty()) registered[t->name + "." + f.name] = f.choices;
    // Equality works both ways: a field left out of the document fails, and so does a documented
    // one that no type registers. The order of the words counts too.
    EXPECT_EQ(documented, registered);
}

}  // namespace
