#pragma once
#include <string_view>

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

// "alpha" is color.a.
AnimatedProperty animatedPropertyOf(std::string_view name);
// The accepted names, for messages.
const char* animatedPropertyNames();

// The curve's target: the object itself for "", else a child path below it; null when absent.
SceneObject* curveTarget(SceneObject& root, std::string_view path);

// False when the object has nothing that property drives (no colour holder, no Image for fill).
bool readProperty(const SceneObject& object, AnimatedProperty property, float& out);
// Writes every holder of the property on the object; nothing when it has none.
void writeProperty(SceneObject& object, AnimatedProperty property, float value);

}  // namespace zy
