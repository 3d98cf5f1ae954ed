/*
 * Runs the quiz's category wheel in a loaded scene and checks the slices it builds, the angle it
 * rests at and the requests it sends. The fixture loads the scene but runs no frame, so a test can
 * still change categories, names or tags; the first frames then build the slices and hand over the
 * first list. After that a start moves on to the next category, and switching the selector off and
 * on spins to it and hands its list over. A recording component notes the requests, and the
 * captured log shows the steps that could not be done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/media/Animation.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "quiz/BrainCategorySelector.h"
#include "quiz/BrainGameController.h"
#include "quiz/Category.h"

namespace zy {

// Sits next to the quiz controller and keeps every request the wheel sends it.
class WheelTestReceiver : public Component {
public:
    // Kept in order of arrival, so the size counts the hand-overs and the index tells which one it
    // was.
    std::vector<QuestionList> handed;
    int starts = 0;
    void SetQuestions(QuestionList setValue) { handed.push_back(std::move(setValue)); }
    void StartGame() { ++starts; }
};

// No test adds this component: it comes with the scene's data, so the type must be registered
// before the scene is loaded.
ZY_REGISTER(WheelTestReceiver, op("SetQuestions", &WheelTestReceiver::SetQuestions),
            op("StartGame", &WheelTestReceiver::StartGame))

namespace {

const std::filesystem::path kScenes = std::filesystem::path(ZIYOU_TEST_DATA) / "wheel";
constexpr float kDt = 0.1f;
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Plain rotation in the XY plane that leaves z alone; with 90 degrees the point (1, 0) about the
// origin goes to (0, 1).
Vec3 turned(Vec3 p, Vec3 centre, float degrees) {
    float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c, p.z};
}

// Compares x and y only. The hundredth of a unit leaves room for the float rounding of the sines
// and cosines in turned().
void expectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-2f) << what;
}

// The world rotation brought into (-180, 180], so a full turn reads as none.
float unwound(float degrees) {
    // fmod keeps the sign and stays within one turn, so a single correction is enough: 240 becomes
    // -120, and -180 becomes 180.
    float r = std::fmod(degrees, 360.0f);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
}

class Wheel : public ::testing::Test {
protected:
    // Declared ahead of the runtime, so it exists before the runtime is constructed and is
    // destroyed after it.
    LogCapture log;
    Runtime rt;
    SceneFileSource scenes{kScenes};

    void SetUp() override {
        rt.use<Resources>().setRoot(ZIYOU_CONTENT_DIR);
        // The world loads scenes by name, so it needs its source before the load below.
        rt.world().setSceneSource(&scenes);
        ASSERT_TRUE(rt.world().loadSceneNow("Wheel"));
        // A message of any level during the load fails the test. Clearing afterwards lets each
        // test count its errors from zero.
        for (auto& l : log.lines()) ADD_FAILURE() << l.message;
        log.clear();
    }

    World& w() { return rt.world(); }
    // These helpers search the current world on every call, so they still fit after a test loads
    // the scene again. A reference kept from before such a load does not.
    BrainCategorySelector& selector() { return *w().findComponent<BrainCategorySelector>(); }
    WheelTestReceiver& receiver() { return *w().findComponent<WheelTestReceiver>(); }
    BrainGameController& controller() { return *w().findComponent<BrainGameController>(); }
    Category& category(const std::string& name) { return *w().find("Categories/" + name)->get<Category>(); }
    SceneObject& wheelObject() { return *w().find("CategoryWheel"); }
    SceneObject& holder() { return *wheelObject().findChild("WheelHolder/Wheel"); }
    SceneObject* sliceTemplate() { return wheelObject().findChild("WheelHolder/Wheel/Category"); }

    // Runs until the spin has come to rest.
    void settle() {
        // Forty frames of 0.1 make four seconds, which covers start-up as well when no frame has
        // run yet. The assertion below leaves only this helper on failure, not the calling test.
        for (int i = 0; i < 40; ++i) rt.frame(kDt);
        ASSERT_FALSE(wheelObject().get<Animation>()->isPlaying());
    }

    // n categories of their own instead of the scene's three, before start-up.
    std::vector<Category*> replaceCategories(int n) {
        std::vector<Category*> made;
        selector().categories.clear();
        for (int i = 0; i < n; ++i) {
            auto* c = w().create("Extra" + std::to_string(i))->add<Category>();
            c->categoryName = "類" + std::to_string(i);
            c->categoryColor = {0.1f * static_cast<float>(i), 0.5f, 1, 1};
            c->categoryIcon = std::make_shared<Sprite>();
            c->categoryIcon->name = "圖" + std::to_string(i);
            selector().categories.emplace_back(c);
            made.push_back(c);
        }
        return made;
    }

    // Enabling the selector again is what asks for the next spin and hand-over. Both happen within
    // this call, so callers can check them without running a frame.
    void reenable() {
        SceneObject& o = selector().object();
        o.setActive(false);
        o.setActive(true);
    }
};

// Seven categories do not divide the circle evenly: 360 / 7 is 51.4, the step is cut to 51, and
// seven steps cover 357 degrees. The fill still is a true seventh. Eight give exactly 45.
TEST_F(Wheel, SlicesStandAWholeNumberOfDegreesApartEachFillingItsShareWithTheIconMidSlice) {
    struct Case {
        int categories;
        float angle;
    };
    for (Case c : {Case{7, 51}, Case{8, 45}}) {
        SCOPED_TRACE(c.categories);
        // A fresh scene each round, or the slices of the first round would be counted in the
        // second.
        ASSERT_TRUE(rt.world().loadSceneNow("Wheel"));
        std::vector<Category*> cats = replaceCategories(c.categories);

        SceneObject* tmpl = sliceTemplate();
        ASSERT_NE(tmpl, nullptr);
        // The template is measured before any frame runs, so the slices are compared with its
        // state before the build.
        Vec2 size = tmpl->transform().size();
        Vec3 position = tmpl->transform().position();
        Vec3 scale = tmpl->transform().localScale();
        Vec3 centre = wheelObject().transform().position();
        Vec3 icon = tmpl->findChild("Icon")->transform().position();
        ASSERT_NE(icon.y, centre.y) << "an icon at the centre would not show a turn";

        settle();
        EXPECT_EQ(selector().sliceAngle, c.angle);
        EXPECT_FLOAT_EQ(selector().sliceSize, 1.0f / static_cast<float>(c.categories));
        EXPECT_FALSE(tmpl->activeSelf());
        // The extra child is the template, which stays under the holder but is switched off.
        EXPECT_EQ(holder().childCount(), static_cast<size_t>(c.categories) + 1);
        for (int i = 0; i < c.categories; ++i) {
            SCOPED_TRACE(i);
            SceneObject* slice = cats[i]->categoryObject.get();
            ASSERT_NE(slice, nullptr);
            EXPECT_EQ(slice->parent(), &holder());
            EXPECT_TRUE(slice->activeInHierarchy());
            EXPECT_EQ(slice->transform().size(), size);
            expectNear(slice->transform().position(), position, "slice position");
            EXPECT_EQ(slice->transform().localScale(), scale);
            // The wheel rests unturned for the first category, so each slice still shows the angle
            // it was built at: with seven categories, slice 6 stands at 306, which unwound() reads
            // as -54.
            float at = static_cast<float>(i) * c.angle;
            EXPECT_NEAR(unwound(slice->transform().worldRotationZ()), unwound(at), 1e-3f);

            auto* fill = slice->findChild("Slice")->get<Image>();
            EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f / static_cast<float>(c.categories));
            EXPECT_EQ(fill->color, cats[i]->categoryColor);
            EXPECT_EQ(slice->findChild("Text")->get<Text>()->text, cats[i]->categoryName);
            SceneObject* sliceIcon = slice->findChild("Icon");
            EXPECT_EQ(sliceIcon->get<Image>()->sprite, cats[i]->categoryIcon);
            // The template's icon is turned about the wheel's centre by the slice's angle plus
            // half a step. With eight categories slice 2 stands at 90 and its icon at 112.5.
            expectNear(sliceIcon->transform().position(), turned(icon, centre, at + c.angle / 2), "icon position");
            // However the wheel stands, its words and pictures stand upright: none is read upside down.
            EXPECT_NEAR(unwound(sliceIcon->transform().worldRotationZ()), 0, 1e-3f);
            EXPECT_NEAR(unwound(slice->findChild("Text")->transform().worldRotationZ()), 0, 1e-3f);
        }
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(Wheel, InListedOrderTheWheelTurnsToEachCategoryInTurnAndHandsOverItsOwnList) {
    Category &a = category("A"), &b = category("B"), &c = category("C");
    EXPECT_TRUE(receiver().handed.empty()) << "the first enabling comes before anything is found";
    settle();
    ASSERT_EQ(selector().sliceAngle, 120);
    // Three categories share 360 degrees, so the step is 120. C's 240 is compared as -120 on both
    // sides.
    const std::pair<Category*, float> built[] = {{&a, 0}, {&b, 120}, {&c, 240}};
    for (auto [cat, angle] : built) {
        ASSERT_TRUE(cat->categoryObject);
        EXPECT_NEAR(unwound(cat->categoryObject->transform().worldRotationZ()), unwound(angle), 1e-3f);
        EXPECT_EQ(cat->categoryObject->findChild("Text")->get<Text>()->text, cat->categoryName);
    }
    ASSERT_EQ(receiver().handed.size(), 1u);
    EXPECT_EQ(receiver().handed[0], a.questions) << "the very list, not a copy";
    EXPECT_EQ(controller().questions, a.questions);
    EXPECT_EQ(receiver().starts, 0);
    EXPECT_EQ(controller().currentQuestion, -1) << "the controller waits for its start";

    w().find("Canvas/Selector/Start")->get<Button>()->click();
    EXPECT_EQ(receiver().starts, 1);
    // The receiver counts the click at once, but the controller's first question is checked only
    // after a frame has run.
    rt.frame(kDt);
    EXPECT_EQ(controller().currentQuestion, 0) << "the controller asks from A's list";
    EXPECT_EQ(controller().questions, a.questions);
    // A start uses up its category: the slice is hidden, the category is marked, and the index
    // moves on. The wheel itself turns only at the next enabling.
    EXPECT_FALSE(a.categoryObject->activeSelf());
    EXPECT_TRUE(a.alreadyUsed);
    EXPECT_FALSE(b.alreadyUsed);
    EXPECT_EQ(selector().currentCategory, 1);
    EXPECT_EQ(receiver().handed.size(), 1u) << "starting hands nothing over";

    reenable();
    EXPECT_TRUE(wheelObject().get<Animation>()->isPlaying());
    ASSERT_EQ(receiver().handed.size(), 2u);
    EXPECT_EQ(receiver().handed[1], b.questions);
    EXPECT_EQ(controller().questions, b.questions);
    settle();
    // The holder turns back by the angle the slice was built at: B was built at 120, so the holder
    // goes to -120 and B ends at 0.
    EXPECT_NEAR(unwound(holder().transform().localRotation().z), -120, 1e-3f);
    EXPECT_NEAR(unwound(b.categoryObject->transform().worldRotationZ()), 0, 1e-3f) << "B stands where A was built";
    EXPECT_TRUE(b.categoryObject->activeInHierarchy());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Wheel, ReenablingWithoutAStartSpinsToTheSameCategoryAndHandsItsQuestionsAgain) {
    settle();
    reenable();
    reenable();
    // One hand-over at start-up and one for each enabling. No start comes between them, so the
    // index stays at A.
    ASSERT_EQ(receiver().handed.size(), 3u);
    for (auto& list : receiver().handed) EXPECT_EQ(list, category("A").questions);
    EXPECT_EQ(selector().currentCategory, 0);
    EXPECT_EQ(receiver().starts, 0);
    EXPECT_TRUE(wheelObject().get<Animation>()->isPlaying());
    settle();
    EXPECT_NEAR(unwound(category("A").categoryObject->transform().worldRotationZ()), 0, 1e-3f);
}

TEST_F(Wheel, FromTheStartOfItsLastCategoryTheWheelsVictoryPanelAndSoundEndTheQuiz) {
    // With 1 the very first start is also the last; with 3 the first two starts must leave the
    // controller's panel and sound alone.
    for (int toVictory : {1, 3}) {
        SCOPED_TRACE(toVictory);
        ASSERT_TRUE(w().loadSceneNow("Wheel"));
        selector().categoriesToVictory = toVictory;
        settle();
        // The controller's own panel and sound are kept from before the first start, since the
        // last start replaces both.
        SceneObject* own = controller().victoryCanvas.get();
        std::shared_ptr<AudioClip> ownSound = controller().soundVictory;
        SceneObject* wheels = selector().victoryCanvas.get();
        ASSERT_TRUE(own && wheels && ownSound && selector().soundVictory);
        // If the two panels or sounds were the same object, the checks below could not tell a swap
        // from none.
        ASSERT_NE(own, wheels);
        ASSERT_NE(ownSound, selector().soundVictory);

        for (int start = 1; start <= toVictory; ++start) {
            SCOPED_TRACE(start);
            selector().StartGame();
            bool last = start == toVictory;
            EXPECT_EQ(controller().victoryCanvas.get(), last ? wheels : own);
            EXPECT_EQ(controller().soundVictory, last ? selector().soundVictory : ownSound);
            if (!last) reenable();
        }
        // The victory runs as a routine, so a frame passes before the panels are looked at.
        controller().startRoutine(controller().Victory(0));
        rt.frame(kDt);
        EXPECT_TRUE(wheels->activeSelf());
        EXPECT_FALSE(own->activeSelf());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(Wheel, ShuffledAtStartUpOnTheSharedGeneratorAndBuiltInThatOrder) {
    selector().randomize = true;
    std::vector<Ref<Category>> listed = selector().categories;
    rt.use<Random>().seed(41);
    // The test shuffles a copy to learn the order, which uses up numbers from the shared
    // generator. Seeding it again with 41 lets the wheel draw the same ones. Any other draw before
    // the wheel's shuffle would break the match.
    std::vector<Ref<Category>> expected = listed;
    rt.use<Random>().shuffle(expected);
    ASSERT_NE(expected[0].get(), listed[0].get()) << "a seed that keeps the first category shows no shuffle";
    rt.use<Random>().seed(41);
    settle();

    ASSERT_EQ(selector().categories.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        Category* cat = selector().categories[i].get();
        EXPECT_EQ(cat, expected[i].get());
        // The angle follows the place in the shuffled list, not the place in the scene's list.
        EXPECT_NEAR(unwound(cat->categoryObject->transform().worldRotationZ()), unwound(120.0f * static_cast<float>(i)),
                    1e-3f);
    }
    ASSERT_EQ(receiver().handed.size(), 1u);
    EXPECT_EQ(receiver().handed[0], selector().categories[0]->questions);
}

TEST_F(Wheel, WithoutCategoriesNothingIsBuiltAndEveryLookupLogsOneErrorInsteadOfFailing) {
    selector().categories.clear();
    rt.frame(kDt);
    EXPECT_FALSE(sliceTemplate()->activeSelf());
    // The one child is the template, switched off as it would be after a normal build.
    EXPECT_EQ(holder().childCount(), 1u);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("Canvas/Selector"));
    EXPECT_TRUE(receiver().handed.empty()) << "the controller keeps its own questions";

    log.clear();
    selector().StartGame();
    // The start request does not depend on a category, so it still goes out; the category step is
    // what logs the error.
    EXPECT_EQ(receiver().starts, 1);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

TEST_F(Wheel, MoreStartsThanCategoriesLogAndSkipOnlyTheStepsThatNeedOne) {
    // Five is more than the four starts made here, so the change to the wheel's victory panel
    // stays out of this test.
    selector().categoriesToVictory = 5;
    settle();
    // The third pass starts C and moves the index to 3, past the end of a list of three, so its
    // enabling hands nothing over.
    for (int i = 0; i < 3; ++i) {
        selector().StartGame();
        reenable();
    }
    EXPECT_EQ(receiver().handed.size(), 3u) << "A at start-up, then B and C";
    EXPECT_EQ(log.count(LogLevel::Error), 1) << "the fourth category that is not there";
    log.clear();

    selector().StartGame();
    EXPECT_EQ(receiver().starts, 4);
    // The index moves on even when no category was there to start.
    EXPECT_EQ(selector().currentCategory, 4);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("Canvas/Selector"));
}

TEST_F(Wheel, WithoutTheTemplateOrTheWheelNoSliceIsBuiltAndAStartedCategoryIsStillMarkedWithOneError) {
    struct Case {
        const char* renamed;  // under "CategoryWheel"; empty: the wheel itself
        bool turnsAndHandsOver;
    };
    for (Case c : {Case{"WheelHolder/Wheel/Category", true}, Case{"", false}}) {
        SCOPED_TRACE(c.renamed);
        ASSERT_TRUE(w().loadSceneNow("Wheel"));
        QuestionList own = controller().questions;
        // Taken before the renaming, since wheelObject() searches by name and would no longer find
        // the wheel.
        SceneObject& wheel = wheelObject();
        (*c.renamed ? wheel.findChild(c.renamed) : &wheel)->setName("Renamed");
        // The same run as settle(), written out because settle() looks the wheel up by its name.
        for (int i = 0; i < 40; ++i) rt.frame(kDt);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(wheel.findChild("WheelHolder/Wheel")->childCount(), 1u) << "nothing but the template";
        // Without the template the wheel can still turn and hand over A's list. Without the wheel
        // neither happens, and the controller keeps its own questions.
        EXPECT_EQ(receiver().handed.size(), c.turnsAndHandsOver ? 1u : 0u);
        EXPECT_EQ(controller().questions, c.turnsAndHandsOver ? category("A").questions : own);

        selector().StartGame();
        EXPECT_EQ(receiver().starts, 1);
        EXPECT_TRUE(category("A").alreadyUsed);
        EXPECT_EQ(selector().currentCategory, 1);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("slice"));
        log.clear();
    }
}

TEST_F(Wheel, ATemplateWithoutItsIconStillGivesEachCategoryItsSliceWithOneError) {
    // The slices take their children from the template, so each has a "Picture" where the wheel
    // looks for "Icon".
    sliceTemplate()->findChild("Icon")->setName("Picture");
    settle();
    // One error for the whole wheel, not one for each of the three slices.
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("Icon"));
    for (const char* name : {"A", "B", "C"}) {
        SceneObject* slice = category(name).categoryObject.get();
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(slice->findChild("Text")->get<Text>()->text, category(name).categoryName);
        EXPECT_EQ(slice->findChild("Picture")->get<Image>()->sprite, nullptr);
    }
}

TEST_F(Wheel, WithoutAControllerObjectTheRequestsAreLoggedNotSent) {
    // The component is still in the scene; without its tag the wheel no longer reaches it.
    w().find("Controller")->setTag("");
    settle();
    selector().StartGame();
    EXPECT_TRUE(receiver().handed.empty());
    EXPECT_EQ(receiver().starts, 0);
    // The first request is the hand-over at start-up, the second the start. Marking the category
    // does not depend on either.
    EXPECT_EQ(log.count(LogLevel::Error), 2) << "one for each request";
    EXPECT_TRUE(category("A").alreadyUsed);
}

}  // namespace
}  // namespace zy
