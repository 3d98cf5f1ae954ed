#pragma once
#include <memory>
#include <string>
#include <tuple>

#include "platform/core/Codec.h"
#include "platform/services/Assets.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

// One text-text pair of a matching board; both cards carry firstText as the key they are matched by,
// and firstText is spoken when the pair is found. With `firstImage` the first card shows that picture
// instead of its text (ㄅ and a picture of 白飯); with `hearFirst` it also says firstText each time
// it is picked (hear a syllable, choose its tone).
struct PairTextText {
    std::string firstText;
    std::string secondText;
    std::shared_ptr<Sprite> firstImage{};
    bool hearFirst = false;
};

template <>
struct RecordFields<PairTextText> {
    static auto fields() {
        return std::make_tuple(recordField("firstText", &PairTextText::firstText),
                               recordField("secondText", &PairTextText::secondText),
                               recordField("firstImage", &PairTextText::firstImage), recordField("hearFirst", &PairTextText::hearFirst));
    }
};

}  // namespace zy
