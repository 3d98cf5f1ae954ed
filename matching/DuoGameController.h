#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "matching/PairTextText.h"
#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/services/Assets.h"
#include "shell/GameControllerCore.h"

namespace zy {

// Which board the level plays: set at start-up from the list that is filled.
enum class PairsType { None, ImageText, TextText };

// "ImageText", "TextText", or "" before any board, for messages and tests.
inline std::string_view pairsTypeName(PairsType t) {
    return t == PairsType::ImageText ? "ImageText" : t == PairsType::TextText ? "TextText" : "";
}
inline bool operator==(PairsType t, std::string_view name) { return pairsTypeName(t) == name; }
inline std::ostream& operator<<(std::ostream& out, PairsType t) { return out << pairsTypeName(t); }

// The one controller of a matching scene. Frame, pause, displays and endings are shared with the
// scrambled-word mode (shell/GameControllerCore); here: start-up and registration
// (DuoGameController.cpp), boards and shuffles (_Board.cpp), picks and the level-up (_Play.cpp).
class DuoGameController : public GameControllerCore {
public:
    PairsType pairsType = PairsType::None;
    std::vector<std::shared_ptr<Sprite>> pairs;
    std::vector<PairTextText> pairsTextText;
    Ref<SceneObject> defaultButton;
    Ref<SceneObject> firstGroup;
    Ref<SceneObject> secondGroup;
    bool randomizePairs = true;
    float bonusPerLevel = 0;
    std::vector<Ref<SceneObject>> pairsArray;
    int32_t currentPair = 0;
    int32_t pairsLeft = 0;
    int32_t pairsCount = 4;
    int32_t pairsIncrease = 2;
    int32_t pairsMaximum = 8;
    bool firstOfPair = true;
    Ref<SceneObject> firstObject;
    std::shared_ptr<AudioClip> soundSelect;
    std::shared_ptr<AudioClip> soundCorrect;
    std::shared_ptr<AudioClip> soundWrong;
    std::shared_ptr<AudioClip> soundTimeUp;
    std::shared_ptr<AudioClip> soundLevelUp;
    std::shared_ptr<AudioClip> soundGameOver;
    std::shared_ptr<AudioClip> soundVictory;
    std::shared_ptr<AudioClip> soundPronounce;
    // The card template's children, found again on every card.
    Part<Image> cardImage;
    Part<Text> cardText, cardText2;

    void startUp() override;

    void UpdateLevel();
    void UpdateLevelTextText();
    std::vector<std::shared_ptr<Sprite>>& ShuffleSpritePairs(std::vector<std::shared_ptr<Sprite>>& list);
    std::vector<PairTextText>& ShuffleTextTextPairs(std::vector<PairTextText>& list);

    void SelectObject(SceneObject* card);
    Routine LevelUp(float delay);

private:
    const std::shared_ptr<AudioClip>& timeUpSound() const override { return soundTimeUp; }
    const std::shared_ptr<AudioClip>& gameOverSound() const override { return soundGameOver; }
    const std::shared_ptr<AudioClip>& victorySound() const override { return soundVictory; }
    float timeRanOut() override { return 0.5f; }
    bool onBoard(const SceneObject& o) const override {
        return o.parent() && (o.parent() == firstGroup.get() || o.parent() == secondGroup.get());
    }

    // The common frame of both builders; fill(card, pairIndex, first) writes one card's contents.
    template <class List, class Fill>
    void buildBoard(const List& list, Fill fill);
    void reorderBoard();
    void fitBoardSize();
    int32_t firstBoardSize_ = 0;
};

}  // namespace zy
