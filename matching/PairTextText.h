#pragma once
#include <string>
#include <tuple>

#include "platform/core/Codec.h"

namespace zy {

// One text-text pair of a matching board; both cards carry firstText as the key they are matched by.
struct PairTextText {
    std::string firstText;
    std::string secondText;
};

template <>
struct RecordFields<PairTextText> {
    static auto fields() {
        return std::make_tuple(recordField("firstText", &PairTextText::firstText),
                               recordField("secondText", &PairTextText::secondText));
    }
};

}  // namespace zy
