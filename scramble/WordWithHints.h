#pragma once
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/services/Assets.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

// One entry of the scrambled-word game: a word, or a sentence of words split by single spaces.
// An empty `word` marks an entry already played.
struct WordWithHints {
    std::string word;
    std::string textHint;  // "" means none
    std::shared_ptr<Sprite> imageHint;
};

template <>
struct RecordFields<WordWithHints> {
    static auto fields() {
        return std::make_tuple(recordField("word", &WordWithHints::word),
                               recordField("textHint", &WordWithHints::textHint),
                               recordField("imageHint", &WordWithHints::imageHint));
    }
};

// The entry list is shared, not copied, between a holder and the controller, so that entries marked
// as played are marked in the holder too.
using WordList = std::shared_ptr<std::vector<WordWithHints>>;

template <>
struct FieldCodec<WordList> {
    static std::string kind() { return FieldCodec<std::vector<WordWithHints>>::kind(); }
    static bool decode(const Value& v, DecodeContext& ctx, WordList& out) {
        // A fresh list each time: a copied component must not see a later override of its original.
        auto list = std::make_shared<std::vector<WordWithHints>>();
        bool ok = FieldCodec<std::vector<WordWithHints>>::decode(v, ctx, *list);
        out = std::move(list);
        return ok;
    }
};

}  // namespace zy
