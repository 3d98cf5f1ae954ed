/*
 * Checks how a category gets its questions: from the fields of a scene file, from bank text passed
 * by a button, and from direct calls of LoadXml. Each route ends in the shared list behind the
 * component's questions pointer, so the tests compare pointers as well as contents. A load that
 * works puts a new list there, while text that can't be parsed leaves the old one. The last test
 * looks at the registry entry that lets scene files name the fields and the operation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "quiz/Category.h"

namespace zy {
namespace {

const std::filesystem::path kContent = std::filesystem::path(ZIYOU_TEST_DATA) / "quiz" / "content";

TEST(QuizCategory, ASceneDeclaresItsQuestionsAndItsButtonsFillThemFromBankText) {
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(kContent);
    SceneFileSource scenes(kContent);
    rt.world().setSceneSource(&scenes);
    ASSERT_TRUE(rt.world().loadSceneNow("QuizCategory"));
    // Any line at all fails the test, warnings included, because each one would mean that part of
    // the scene was not understood.
    for (auto& l : log.lines()) ADD_FAILURE() << l.message;

    World& w = rt.world();
    auto* c = w.findComponent<Category>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->categoryName, "動物");
    ASSERT_NE(c->categoryIcon, nullptr);
    EXPECT_EQ(c->categoryIcon->name, "狗");
    EXPECT_EQ(c->categoryColor, (Color{1, 128 / 255.0f, 0, 1}));
    ASSERT_NE(c->questions, nullptr);
    ASSERT_EQ(c->questions->size(), 1u);
    const Question& q = c->questions->front();
    EXPECT_EQ(q.question, "哪一個是狗？");
    ASSERT_NE(q.image, nullptr);
    EXPECT_EQ(q.image->name, "狗");
    ASSERT_NE(q.audio, nullptr);
    EXPECT_EQ(q.followup, "狗會汪汪叫。");
    EXPECT_EQ(q.bonus, 100);
    EXPECT_EQ(q.time, 15);
    ASSERT_EQ(q.answers.size(), 2u);
    EXPECT_TRUE(q.answers[0].isCorrect);
    EXPECT_NE(q.answers[0].audio, nullptr);
    EXPECT_FALSE(q.answers[1].isCorrect);
    EXPECT_EQ(q.answers[1].audio, nullptr);

    // Text that is not well-formed keeps the very same list.
    QuestionList designer = c->questions;
    w.find("LoadBroken")->get<Button>()->click();
    EXPECT_EQ(c->questions, designer);
    EXPECT_EQ(log.count(LogLevel::Error), 1);

    w.find("Load")->get<Button>()->click();
    ASSERT_NE(c->questions, designer);
    ASSERT_EQ(c->questions->size(), 1u);
    const Question& loaded = c->questions->front();
    EXPECT_EQ(loaded.question, "貓怎麼叫？");
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.image->name, "貓");
    ASSERT_EQ(loaded.answers.size(), 2u);
    EXPECT_EQ(loaded.answers[0].answer, "喵");
    EXPECT_TRUE(loaded.answers[0].isCorrect);
    ASSERT_NE(loaded.answers[0].audio, nullptr);
    EXPECT_EQ(loaded.answers[0].audio->name, "click");
    EXPECT_EQ(c->index, 1);
    EXPECT_TRUE(c->xmlRecords.empty());
    EXPECT_EQ(designer->size(), 1u) << "the designer's list itself is not touched";
}

TEST(QuizCategory, APartLoadReplacesTheListAndAnEmptyBankEmptiesIt) {
    LogCapture log;
    Runtime rt;
    rt.use<Resources>().setRoot(kContent);
    Category* c = rt.world().create("Slice")->add<Category>();
    ASSERT_NE(c->questions, nullptr);
    EXPECT_TRUE(c->questions->empty());

    // Three records give three questions: a plain one, one whose time is no number, and an empty
    // one. The bad time costs one error but not its record.
    c->LoadXml("<b><record><Question>一</Question></record><record><Time>很久</Time></record><record/></b>");
    ASSERT_EQ(c->questions->size(), 3u);
    EXPECT_EQ((*c->questions)[0].question, "一");
    EXPECT_EQ(c->index, 1);
    EXPECT_EQ(log.count(LogLevel::Error), 1);

    c->LoadXml("<b/>");
    ASSERT_NE(c->questions, nullptr);
    EXPECT_TRUE(c->questions->empty());
    // The index is 1 after a load that brought questions, be it one or three, and 0 after an empty
    // bank.
    EXPECT_EQ(c->index, 0);
}

TEST(QuizCategory, IsDeclaredForSceneFiles) {
    const TypeInfo* info = Registry::find("Category");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> fields;
    for (auto& f : info->fields) fields.push_back(f.name);
    // Compares the whole list in order, so adding, removing or moving a declared field means
    // changing this line too.
    EXPECT_EQ(fields, (std::vector<std::string>{"categoryName", "categoryIcon", "categoryColor", "questions"}));
    ASSERT_NE(info->op("LoadXml"), nullptr);
    EXPECT_TRUE(info->op("LoadXml")->param.present);
}

}  // namespace
}  // namespace zy
