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

// What the voice says for a question instead of its text, so that a question about a word's
// reading does not say the answer: a text, or nothing at all (`given` with no text).
struct SpokenInstead {
    bool given = false;
    std::string text;
};

template <>
struct FieldCodec<SpokenInstead> {
    static std::string kind() { return "string"; }
    static bool decode(const Value& v, DecodeContext& ctx, SpokenInstead& out) {
        out.given = FieldCodec<std::string>::decode(v, ctx, out.text);
        return out.given;
    }
};

// One quiz question with its answers in bank order.
struct Question {
    std::string question;
    SpokenInstead speak;  // `speak` in a scene, `Speak` in a bank
    std::shared_ptr<Sprite> image;
    std::shared_ptr<AudioClip> audio;
    std::vector<Answer> answers;
    std::string followup;
    float bonus = 0;
    float time = 0;
    // What the voice is given for the question: its text, or what `speak` names instead.
    const std::string& spoken() const { return speak.given ? speak.text : question; }
};

template <>
struct RecordFields<Question> {
    static auto fields() {
        return std::make_tuple(recordField("question", &Question::question), recordField("image", &Question::image),
                               recordField("audio", &Question::audio), recordField("answers", &Question::answers),
                               recordField("followup", &Question::followup), recordField("bonus", &Question::bonus),
                               recordField("time", &Question::time), recordField("speak", &Question::speak));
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
