#pragma once
#include <string_view>

#include "platform/core/Codec.h"

namespace zy {

// What is set beside a label's characters. `Setting`, every label's default, follows the player's
// choice in the settings panel; a label that names one keeps it whatever the choice (a level that
// asks for the reading must not show it).
enum class Annotation { Setting, None, Zhuyin, Pinyin };

// The settings panel's choices, stored as numbers: the annotation (None 1, Zhuyin 2, Pinyin 3;
// absent: none) and the text face.
inline constexpr const char* kAnnotationKey = "Annotation";
inline constexpr const char* kTextFaceKey = "TextFace";
enum class TextStyle { Hei = 0, Kai = 1 };

// Whether a text spells a reading itself: a zhuyin symbol or a pinyin vowel with its tone mark. A
// question whose text or answers do asks for the reading, and is shown without an annotation.
bool spellsReading(std::string_view text);

template <>
struct EnumNames<Annotation> {
    static constexpr std::string_view what = "annotation";
    static constexpr EnumName<Annotation> names[] = {
        {Annotation::Setting, "setting"}, {Annotation::None, "none"}, {Annotation::Zhuyin, "zhuyin"}, {Annotation::Pinyin, "pinyin"}};
};

}  // namespace zy
