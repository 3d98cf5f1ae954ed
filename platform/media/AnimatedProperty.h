#pragma once
#include <string_view>

#include "platform/core/Codec.h"

namespace zy {

class SceneObject;

// The properties a clip's curve can drive.
enum class AnimatedProperty {
    PositionX, PositionY, PositionZ,
    ScaleX, ScaleY, ScaleZ,
    RotationZ,
    ColorR, ColorG, ColorB, ColorA,
    Fill,
    Unknown,
};

template <>
struct EnumNames<AnimatedProperty> {
    using P = AnimatedProperty;
    static constexpr std::string_view what = "property";
    static constexpr EnumName<P> names[] = {
        {P::PositionX, "position.x"}, {P::PositionY, "position.y"}, {P::PositionZ, "position.z"},
        {P::ScaleX, "scale.x"},       {P::ScaleY, "scale.y"},       {P::ScaleZ, "scale.z"},
        {P::RotationZ, "rotation.z"}, {P::ColorR, "color.r"},       {P::ColorG, "color.g"},
        {P::ColorB, "color.b"},       {P::ColorA, "color.a"},       {P::ColorA, "alpha"},
        {P::Fill, "fill"},
    };
};

// Unknown for a name outside the table.
inline AnimatedProperty animatedPropertyOf(std::string_view name) {
    return enumFromName<AnimatedProperty>(name).value_or(AnimatedProperty::Unknown);
}

// The curve's target: the object itself for "", else a child path below it; null when absent.
SceneObject* curveTarget(SceneObject& root, std::string_view path);

// False when the object has nothing that property drives (no colour holder, no Image for fill).
bool readProperty(const SceneObject& object, AnimatedProperty property, float& out);
// Writes every holder of the property on the object; nothing when it has none.
void writeProperty(SceneObject& object, AnimatedProperty property, float value);

}  // namespace zy
