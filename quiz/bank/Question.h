#pragma once
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/services/Assets.h"
#include "platform/ui/AssetCodecs.h"
#include "quiz/bank/Answer.h"

namespace zy {

// One quiz question with its answers in bank order.
struct Question {
    std::string question;
    std::shared_ptr<Sprite> image;
    std::shared_ptr<AudioClip> audio;
    std::vector<Answer> answers;
    std::string followup;
    float bonus = 0;
    float time = 0;
};

template <>
struct RecordFields<Question> {
    static auto fields() {
        return std::make_tuple(recordField("question", &Question::question), recordField("image", &Question::image),
                               recordField("audio", &Question::audio), recordField("answers", &Question::answers),
                               recordField("followup", &Question::followup), recordField("bonus", &Question::bonus),
                               recordField("time", &Question::time));
    }
};

// A question list is shared, not copied: a category, the shared web bank and the controller may hold
// the very same list, and reordering it in one place reorders it for every holder.
using QuestionList = std::shared_ptr<std::vector<Question>>;

template <>
struct FieldCodec<QuestionList> {
    static std::string kind() { return FieldCodec<std::vector<Question>>::kind(); }
    static bool decode(const Value& v, DecodeContext& ctx, QuestionList& out) {
        // A fresh list each time: a copied component must not see a later override of its original.
        auto list = std::make_shared<std::vector<Question>>();
        bool ok = FieldCodec<std::vector<Question>>::decode(v, ctx, *list);
        out = std::move(list);
        return ok;
    }
};

}  // namespace zy
