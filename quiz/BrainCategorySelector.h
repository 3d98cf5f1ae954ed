#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/services/Assets.h"
#include "quiz/Category.h"

namespace zy {

class Image;
class SceneObject;
class Text;

// The quiz's category wheel: one slice per category, turned to the category to play next, whose
// questions it hands to the quiz controller. The order is fixed at start-up (shuffled or as the
// designer listed it); the wheel never picks by chance when it turns.
class BrainCategorySelector : public Component {
public:
    Ref<SceneObject> categoryWheelObject;
    Ref<SceneObject> wheelPointer;
    // The slice template.
    Ref<SceneObject> categoryObject;
    Ref<SceneObject> thisTransform;
    Ref<SceneObject> gameController;
    std::vector<Ref<Category>> categories;
    int32_t currentCategory = 0;
    Ref<SceneObject> currentCategoryObject;
    float sliceSize = 0;
    // A whole number of degrees, so with 7 categories the slices stand 51° apart while each fills 1/7.
    float sliceAngle = 0;
    int32_t categoriesToVictory = 3;
    Ref<SceneObject> victoryCanvas;
    std::shared_ptr<AudioClip> soundVictory;
    bool randomize = true;
    int32_t index = 0;

    // The wheel's child "WheelHolder/Wheel": it carries the slices and turns to a category.
    Ref<SceneObject> sliceHolder;
    // The parts of the slice template, found again on every slice.
    Part<Image> sliceFill;
    Part<Text> sliceLabel;
    Part<Image> sliceIcon;
    // The line that says what the wheel did: the topic just passed and the one it came to
    // ("動物過關！抽到：數字"), once it stands still.
    Ref<Text> messageText;

    // Does not change currentCategory.
    void SetCategory(int setValue);
    void StartGame();
    // In place, on the shared generator; returns the same list.
    std::vector<Ref<Category>>& ShuffleCategories(std::vector<Ref<Category>>& list);

    void onEnabled() override;
    void startUp() override;
    // Keeps every label and icon upright while the wheel turns.
    void frameUpdate() override;

private:
    // Null, after one logged error, when `at` is outside the categories or names no live one.
    Category* categoryAt(int at, std::string_view consequence) const;
    void buildWheel(SceneObject& wheel, SceneObject& holder, SceneObject& sliceTemplate);
    // False, after one logged error, when the controller's object is missing or nothing received it.
    bool request(std::string_view name, const std::any& argument = {});
    void takeOverVictory();
    Routine TellWhenStill();
    void keepUpright();
};

}  // namespace zy
