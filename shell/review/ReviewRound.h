#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/Catalogue.h"

namespace zy {

class Text;

// Which part of the daily review a scene plays.
enum class ReviewKind { Pairs, Pictures, Words, Questions };

template <>
struct EnumNames<ReviewKind> {
    static constexpr std::string_view what = "review kind";
    static constexpr EnumName<ReviewKind> names[] = {
        {ReviewKind::Pairs, "pairs"},
        {ReviewKind::Pictures, "pictures"},
        {ReviewKind::Words, "words"},
        {ReviewKind::Questions, "questions"}};
};

// The scenes of a round, in the order they play, and where a round ends.
struct ReviewScenes {
    std::string pairs = "LX_ReviewPairs";
    std::string pictures = "LX_ReviewPictures";
    std::string words = "LX_ReviewWords";
    std::string questions = "LX_ReviewQuiz";
    std::string done = "LX_Progress";
};

// The start menu's 今日複習 button: shows how many items are due on its label, and plans a round
// and opens its first scene when pressed. With nothing due it says so in a notice.
class ReviewStart : public Component {
public:
    Ref<Text> label;
    std::string labelText = N_("Review");  // an English key of the catalogues
    std::string nothingDueNotice = "今天沒有要複習的字，明天再來！";
    int32_t itemsPerPart = 6;
    float loadDelay = 0.3f;

    void startUp() override;
    // Shows the number due again (after a setting changed it).
    void Refresh();
    void Begin();
    void ExecuteBegin();

private:
    std::string first_;
};

// On the controller's object of a review scene, after the controller and its lists: hands the
// round's items of its kind to the controller, and points the scene's next loader at the round's
// next part (or its end). Opened with no round planned, it plans one.
class ReviewRound : public Component {
public:
    ReviewKind kind = ReviewKind::Pairs;
    Ref<SceneObject> nextLoader;
    int32_t itemsPerPart = 6;
    // The victory panel's next button, which says so when it ends the round.
    Ref<Text> nextLabel;
    std::string lastNextText = N_("See my progress");  // an English key of the catalogues

    void wake() override;
};

// The scene that plays after `kind` in a round of the given plan (the round's first part for an
// empty kind), or the end of the round.
struct ReviewRoundPlan;
std::string nextReviewScene(const ReviewRoundPlan& plan, const ReviewKind* after,
                                   const ReviewScenes& scenes = {});

}  // namespace zy
