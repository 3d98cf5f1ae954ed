#pragma once
#include <string_view>

#include "platform/core/Codec.h"

namespace zy {

// Where text sits across its rect, and up and down it.
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// 0 = left / bottom edge, 1 = right / top edge (y grows upwards).
constexpr float alignFraction(HAlign a) { return a == HAlign::Left ? 0.0f : a == HAlign::Right ? 1.0f : 0.5f; }
constexpr float alignFraction(VAlign a) { return a == VAlign::Bottom ? 0.0f : a == VAlign::Top ? 1.0f : 0.5f; }

template <>
struct EnumNames<HAlign> {
    static constexpr std::string_view what = "alignment";
    static constexpr EnumName<HAlign> names[] = {{HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};
};

template <>
struct EnumNames<VAlign> {
    static constexpr std::string_view what = "vertical alignment";
    static constexpr EnumName<VAlign> names[] = {{VAlign::Top, "top"}, {VAlign::Middle, "middle"}, {VAlign::Bottom, "bottom"}};
};

}  // namespace zy
