/*
 * Holds one quiz answer as plain data, with the table that ties each member to its field name.
 */
#pragma once
#include <memory>
#include <string>
#include <tuple>

#include "platform/core/Codec.h"
#include "platform/services/Assets.h"
#include "platform/ui/AssetCodecs.h"

namespace zy {

// One answer of a quiz question, in bank order.
struct Answer {
    std::string answer;
    // Null when the bank names no sound or the named one could not be loaded.
    std::shared_ptr<AudioClip> audio;
    bool isCorrect = false;
};

template <>
struct RecordFields<Answer> {
    static auto fields() {
        return std::make_tuple(recordField("answer", &Answer::answer), recordField("audio", &Answer::audio),
                               recordField("isCorrect", &Answer::isCorrect));
    }
};

}  // namespace zy
