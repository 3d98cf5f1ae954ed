/*
 * Drives a quiz of several topics from a wheel: start-up settles the order of the categories and
 * builds their slices, SetCategory turns the wheel and hands a category's questions to the
 * controller, and StartGame starts the quiz and moves currentCategory on. Enabling the object
 * again therefore turns the wheel to the next topic. A slice's angle is its index times
 * sliceAngle, so the list must not be reordered once the slices exist. The controller is reached
 * by named requests, except at the last topic, when its victory panel and sound are replaced
 * directly.
 */
#include "quiz/BrainCategorySelector.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/media/Animation.h"
#include "platform/services/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "quiz/BrainGameController.h"

namespace zy {
namespace {

constexpr std::string_view kControllerTag = "GameController";

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Turns the object about a point of the world, its own orientation included.
void rotateAround(SceneObject& o, Vec3 centre, float degrees) {
    // Rotates the offset from the centre counter-clockwise and adds the same angle to the object's
    // own rotation: about (0, 0), 90 degrees take (0, 100) to (-100, 0). The z position is kept.
    Transform& t = o.transform();
    Vec3 p = t.position();
    float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    float dx = p.x - centre.x, dy = p.y - centre.y;
    Vec3 rot = t.localRotation();
    rot.z += degrees;
    t.setLocalRotation(rot);
    t.setPosition({centre.x + dx * c - dy * s, centre.y + dx * s + dy * c, p.z});
}

}  // namespace

std::vector<Ref<Category>>& BrainCategorySelector::ShuffleCategories(std::vector<Ref<Category>>& list) {
    Random& chance = runtime().use<Random>();
    // Fisher-Yates shuffle: each place swaps with one drawn from itself onward. The drawn number
    // indexes the list unchecked, so the upper bound passed to range has to be exclusive.
    for (size_t i = 0; i < list.size(); ++i) {
        int r = chance.range(static_cast<int>(i), static_cast<int>(list.size()));
        std::swap(list[i], list[static_cast<size_t>(r)]);
    }
    return list;
}

void BrainCategorySelector::onEnabled() {
    SetCategory(currentCategory);
    // Before start-up the wheel has no slices yet; start-up tells then.
    if (sliceAngle > 0) startRoutine(TellWhenStill());
}

// A topic comes back to the wheel only when it was won (a lost one ends the quiz), so the one
// before the current was passed.
Routine BrainCategorySelector::TellWhenStill() {
    Text* line = messageText.get();
    if (!line) co_return;
    // currentCategory may equal the size here, so that the last category can still be named as
    // passed: with 3 categories and currentCategory 3, index 2 is read. At 0 nothing has been
    // passed.
    const Category* passed = currentCategory > 0 && static_cast<size_t>(currentCategory) <= categories.size()
                                 ? categories[static_cast<size_t>(currentCategory - 1)].get()
                                 : nullptr;
    const std::string before = passed ? passed->categoryName + "過關！" : std::string();
    line->text = before;
    // SetCategory has to start the animation before this routine runs, or the loop ends at once
    // and the next topic is named too early.
    Animation* spin = categoryWheelObject ? categoryWheelObject->get<Animation>() : nullptr;
    while (spin && spin->isPlaying()) co_await waitSeconds(0);
    const Category* next = currentCategory >= 0 && static_cast<size_t>(currentCategory) < categories.size()
                               ? categories[static_cast<size_t>(currentCategory)].get()
                               : nullptr;
    // Once currentCategory reaches categoriesToVictory no draw is announced, even if the wheel
    // holds more categories; the line keeps only the passed topic.
    if (next && currentCategory < categoriesToVictory) line->text = before + "抽到：" + next->categoryName;
}

void BrainCategorySelector::frameUpdate() { keepUpright(); }

void BrainCategorySelector::keepUpright() {
    for (const Ref<Category>& c : categories) {
        const Category* category = c.get();
        SceneObject* slice = category ? category->categoryObject.get() : nullptr;
        if (!slice || !slice->activeSelf()) continue;
        // The parts inherit the slice's turn, so the opposite local angle cancels it: a slice at
        // 120° gives its label -120°, which adds up to 0 in the world.
        const float turned = slice->transform().worldRotationZ();
        for (Component* part : {static_cast<Component*>(sliceLabel.in(*slice)), static_cast<Component*>(sliceIcon.in(*slice))}) {
            if (!part) continue;
            Transform& t = part->object().transform();
            Vec3 rot = t.localRotation();
            rot.z = -turned;
            t.setLocalRotation(rot);
        }
    }
}

void BrainCategorySelector::startUp() {
    thisTransform.reset(&object());
    // Shuffling comes first because the slices take their angles from the order of the list;
    // SetCategory below in turn needs the sliceAngle that buildWheel works out.
    if (randomize) ShuffleCategories(categories);

    // The wheel and its parts are declared with the registration and already found.
    if (categoryWheelObject && !categoryWheelObject->get<Animation>())
        Log::error("BrainCategorySelector on '" + object().path() + "': the wheel '" + categoryWheelObject->path() +
                   "' has no animation player to spin it");
    if (categoryWheelObject && sliceHolder && categoryObject)
        buildWheel(*categoryWheelObject, *sliceHolder, *categoryObject);
    SetCategory(currentCategory);
    keepUpright();
    startRoutine(TellWhenStill());
}

void BrainCategorySelector::buildWheel(SceneObject& wheelObject, SceneObject& holder, SceneObject& sliceTemplate) {
    int n = static_cast<int>(categories.size());
    // Four categories give a size of 0.25 and an angle of 90°. An empty list gives 0 for both,
    // which onEnabled takes as a wheel not yet built.
    sliceSize = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    sliceAngle = n > 0 ? static_cast<float>(360 / n) : 0.0f;

    // A template without one of its parts still gets its slices, each without that part.
    const char* without = "the slices are built without it";
    sliceFill.need(sliceTemplate, *this, without);
    sliceLabel.need(sliceTemplate, *this, without);
    sliceIcon.need(sliceTemplate, *this, without);

    World& w = world();
    Vec3 centre = wheelObject.transform().position();
    for (index = 0; index < n; ++index) {
        // A missing category leaves a gap: the other slices keep the angle of their own index, as
        // SetCategory expects.
        Category* category = categoryAt(index, "no slice is built for it");
        if (!category) continue;
        SceneObject* slice = w.clone(sliceTemplate, &holder);
        Transform& t = slice->transform();
        t.setSize(sliceTemplate.transform().size());
        t.setPosition(sliceTemplate.transform().position());
        t.setLocalScale(sliceTemplate.transform().localScale());
        Vec3 rot = t.localRotation();
        // Taking off the holder's turn makes index times sliceAngle the slice's angle in the
        // world, whichever way the holder stands at start-up.
        rot.z = static_cast<float>(index) * sliceAngle - holder.transform().worldRotationZ();
        t.setLocalRotation(rot);

        if (Image* fill = sliceFill.in(*slice)) {
            fill->color = category->categoryColor;
            fill->setFillAmount(sliceSize);
        }
        if (Text* label = sliceLabel.in(*slice)) label->text = category->categoryName;
        category->categoryObject.reset(slice);
        if (Image* icon = sliceIcon.in(*slice)) {
            icon->sprite = category->categoryIcon;
            // Moves the icon half a slice round the wheel, 45° with 4 categories. keepUpright
            // later replaces the icon's own turn, but its new place stays.
            rotateAround(icon->object(), centre, sliceAngle * 0.5f);
        }
    }
    sliceTemplate.setActive(false);
}

void BrainCategorySelector::SetCategory(int setValue) {
    if (!categoryWheelObject) return;
    if (SceneObject* holder = sliceHolder.get()) {
        Vec3 rot = holder->transform().localRotation();
        // The opposite of the slice's own angle, which brings that slice to 0: with 4 categories,
        // slice 1 stands at 90° and the holder turns to -90°. The holder takes this angle at once;
        // the animation plays on the wheel object above it.
        rot.z = -static_cast<float>(setValue) * sliceAngle;
        holder->transform().setLocalRotation(rot);
    }
    if (auto* spin = categoryWheelObject->get<Animation>()) spin->play();
    if (Category* category = categoryAt(setValue, "the controller keeps its questions"))
        request("SetQuestions", category->questions);
}

void BrainCategorySelector::StartGame() {
    request("StartGame");
    if (Category* category = categoryAt(currentCategory, "no slice leaves the wheel")) {
        if (SceneObject* slice = category->categoryObject.get())
            slice->setActive(false);
        else
            Log::error("BrainCategorySelector on '" + object().path() + "': category " +
                       std::to_string(currentCategory) + " has no slice on the wheel to hide");
        category->alreadyUsed = true;
    }
    // Moved on as the quiz starts, so that the next enabling turns to the next category. With
    // categoriesToVictory 3, the third start takes it from 2 to 3 and the controller gets the
    // wheel's own victory panel.
    ++currentCategory;
    if (currentCategory >= categoriesToVictory) takeOverVictory();
}

Category* BrainCategorySelector::categoryAt(int at, std::string_view consequence) const {
    // The sign is tested before the cast, since a negative index would become a huge size_t. An
    // index out of range and a dead reference share the error below.
    if (at >= 0 && static_cast<size_t>(at) < categories.size())
        if (Category* c = categories[static_cast<size_t>(at)].get()) return c;
    Log::error("BrainCategorySelector on '" + object().path() + "': no category " + std::to_string(at) + " (it has " +
               std::to_string(categories.size()) + "); " + std::string(consequence));
    return nullptr;
}

bool BrainCategorySelector::request(std::string_view name, const std::any& argument) {
    if (!gameController) {
        Log::error("BrainCategorySelector on '" + object().path() + "': no object tagged '" +
                   std::string(kControllerTag) + "' to send \"" + std::string(name) + "\" to");
        return false;
    }
    if (sendRequest(*gameController, name, argument) > 0) return true;
    Log::error("BrainCategorySelector on '" + object().path() + "': nothing on '" + gameController->path() +
               "' received \"" + std::string(name) + "\"");
    return false;
}

void BrainCategorySelector::takeOverVictory() {
    auto* controller = gameController ? gameController->get<BrainGameController>() : nullptr;
    if (!controller) {
        Log::error("BrainCategorySelector on '" + object().path() + "': no BrainGameController on an object tagged '" +
                   std::string(kControllerTag) + "' to end the quiz with the wheel's victory panel and sound");
        return;
    }
    controller->victoryCanvas = victoryCanvas;
    controller->soundVictory = soundVictory;
}

// request() sends "SetQuestions" and "StartGame", which BrainGameController registers as ops; a
// rename has to be made on both sides.
ZY_REGISTER(BrainCategorySelector,
            field("categories", &BrainCategorySelector::categories),
            field("categoriesToVictory", &BrainCategorySelector::categoriesToVictory),
            field("victoryCanvas", &BrainCategorySelector::victoryCanvas),
            field("soundVictory", &BrainCategorySelector::soundVictory),
            field("randomize", &BrainCategorySelector::randomize),
            op("SetCategory", &BrainCategorySelector::SetCategory),
            op("StartGame", &BrainCategorySelector::StartGame),
            tagged(std::string(kControllerTag), &BrainCategorySelector::gameController),
            lookup("CategoryWheel", &BrainCategorySelector::categoryWheelObject).carrying<Animation>(),
            child(&BrainCategorySelector::categoryWheelObject, "WheelHolder/Wheel", &BrainCategorySelector::sliceHolder)
                .required("the wheel neither turns nor gets its slices"),
            lookup("CategoryWheel/WheelHolder/Wheel/Category", &BrainCategorySelector::categoryObject),
            child(&BrainCategorySelector::categoryObject, "Slice", &BrainCategorySelector::sliceFill).required(),
            child(&BrainCategorySelector::categoryObject, "Text", &BrainCategorySelector::sliceLabel).required(),
            child(&BrainCategorySelector::categoryObject, "Icon", &BrainCategorySelector::sliceIcon).required(),
            lookup("CategoryWheel/Pointer", &BrainCategorySelector::wheelPointer),
            field("messageText", &BrainCategorySelector::messageText))

}  // namespace zy
