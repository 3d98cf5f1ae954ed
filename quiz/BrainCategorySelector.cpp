#include "quiz/BrainCategorySelector.h"

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/media/Animation.h"
#include "platform/services/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace zy {
namespace {

constexpr std::string_view kWheelPath = "CategoryWheel";
constexpr std::string_view kTemplatePath = "CategoryWheel/WheelHolder/Wheel/Category";
constexpr std::string_view kPointerPath = "CategoryWheel/Pointer";
constexpr std::string_view kWheelChild = "WheelHolder/Wheel";
constexpr std::string_view kControllerTag = "GameController";

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Turns the object about a point of the world, its own orientation included.
void rotateAround(SceneObject& o, Vec3 centre, float degrees) {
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
    Random& chance = Random::shared();
    for (size_t i = 0; i < list.size(); ++i) {
        int r = chance.range(static_cast<int>(i), static_cast<int>(list.size()));
        std::swap(list[i], list[static_cast<size_t>(r)]);
    }
    return list;
}

void BrainCategorySelector::onEnabled() { SetCategory(currentCategory); }

void BrainCategorySelector::startUp() {
    thisTransform.reset(&object());
    if (randomize) ShuffleCategories(categories);

    World& w = world();
    if (SceneObject* o = w.find(kWheelPath)) categoryWheelObject.reset(o);
    if (SceneObject* o = w.find(kTemplatePath)) categoryObject.reset(o);
    if (SceneObject* o = w.findWithTag(kControllerTag)) gameController.reset(o);
    if (SceneObject* o = w.find(kPointerPath)) wheelPointer.reset(o);

    if (categoryWheelObject && !categoryWheelObject->get<Animation>())
        Log::error("BrainCategorySelector on '" + object().path() + "': the wheel '" + categoryWheelObject->path() +
                   "' has no animation player to spin it");
    if (categoryWheelObject && categoryObject) buildWheel(*categoryWheelObject, *categoryObject);
    SetCategory(currentCategory);
}

SceneObject* BrainCategorySelector::wheel() const {
    SceneObject* w = categoryWheelObject ? categoryWheelObject->findChild(kWheelChild) : nullptr;
    if (!w)
        Log::error("BrainCategorySelector on '" + object().path() + "': the wheel has no child '" +
                   std::string(kWheelChild) + "'");
    return w;
}

void BrainCategorySelector::buildWheel(SceneObject& wheelObject, SceneObject& sliceTemplate) {
    int n = static_cast<int>(categories.size());
    sliceSize = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    sliceAngle = n > 0 ? static_cast<float>(360 / n) : 0.0f;

    SceneObject* holder = wheel();
    if (!holder) return;
    // A template without one of its parts still gets its slices, each without that part.
    auto check = [&](std::string_view part, bool hasWidget, std::string_view widget) {
        if (hasWidget) return;
        Log::error("BrainCategorySelector on '" + object().path() + "': the slice template '" + sliceTemplate.path() +
                   "' has no child '" + std::string(part) + "' with " + std::string(widget));
    };
    SceneObject* part = sliceTemplate.findChild("Slice");
    check("Slice", part && part->get<Image>(), "an image");
    part = sliceTemplate.findChild("Text");
    check("Text", part && part->get<Text>(), "a text label");
    part = sliceTemplate.findChild("Icon");
    check("Icon", part && part->get<Image>(), "an image");

    World& w = world();
    Vec3 centre = wheelObject.transform().position();
    for (index = 0; index < n; ++index) {
        Category* category = categoryAt(index, "build its slice");
        if (!category) continue;
        SceneObject* slice = w.clone(sliceTemplate, holder);
        Transform& t = slice->transform();
        t.setSize(sliceTemplate.transform().size());
        t.setPosition(sliceTemplate.transform().position());
        t.setLocalScale(sliceTemplate.transform().localScale());
        Vec3 rot = t.localRotation();
        rot.z = static_cast<float>(index) * sliceAngle - holder->transform().worldRotationZ();
        t.setLocalRotation(rot);

        if (SceneObject* part = slice->findChild("Slice"))
            if (auto* image = part->get<Image>()) {
                image->color = category->categoryColor;
                image->setFillAmount(sliceSize);
            }
        if (SceneObject* part = slice->findChild("Text"))
            if (auto* text = part->get<Text>()) text->text = category->categoryName;
        category->categoryObject.reset(slice);
        if (SceneObject* icon = slice->findChild("Icon")) {
            if (auto* image = icon->get<Image>()) image->sprite = category->categoryIcon;
            rotateAround(*icon, centre, sliceAngle * 0.5f);
        }
    }
    sliceTemplate.setActive(false);
}

void BrainCategorySelector::SetCategory(int setValue) {
    if (!categoryWheelObject) return;
    if (SceneObject* holder = wheel()) {
        Vec3 rot = holder->transform().localRotation();
        rot.z = -static_cast<float>(setValue) * sliceAngle;
        holder->transform().setLocalRotation(rot);
    }
    if (auto* spin = categoryWheelObject->get<Animation>()) spin->play();
    if (Category* category = categoryAt(setValue, "hand its questions to the controller"))
        request("SetQuestions", category->questions);
}

void BrainCategorySelector::StartGame() {
    request("StartGame");
    if (Category* category = categoryAt(currentCategory, "take it off the wheel")) {
        if (SceneObject* slice = category->categoryObject.get())
            slice->setActive(false);
        else
            Log::error("BrainCategorySelector on '" + object().path() + "': category " +
                       std::to_string(currentCategory) + " has no slice on the wheel to hide");
        category->alreadyUsed = true;
    }
    ++currentCategory;
    if (currentCategory >= categoriesToVictory) takeOverVictory();
}

Category* BrainCategorySelector::categoryAt(int at, std::string_view purpose) const {
    if (at >= 0 && static_cast<size_t>(at) < categories.size())
        if (Category* c = categories[static_cast<size_t>(at)].get()) return c;
    Log::error("BrainCategorySelector on '" + object().path() + "': no category " + std::to_string(at) + " among its " +
               std::to_string(categories.size()) + " to " + std::string(purpose));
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
    // TODO after merging the controller
}

ZY_REGISTER(BrainCategorySelector,
            field("categories", &BrainCategorySelector::categories),
            field("categoriesToVictory", &BrainCategorySelector::categoriesToVictory),
            field("victoryCanvas", &BrainCategorySelector::victoryCanvas),
            field("soundVictory", &BrainCategorySelector::soundVictory),
            field("randomize", &BrainCategorySelector::randomize),
            op("SetCategory", &BrainCategorySelector::SetCategory),
            op("StartGame", &BrainCategorySelector::StartGame))

}  // namespace zy
