#pragma once
// Keyframe animation clips. Content keeps one clip per file, "Animations/PairCorrect.anim.yaml":
//
//   length: 0.4          # seconds; defaults to the time of the last key of any curve
//   wrap: once           # once | loop | pingpong | clamp
//   curves:
//     - property: scale.x
//       keys: [[0, 1], [0.2, 1.2], [0.4, 1]]   # [time, value]; times never decrease
//     - path: Label      # child path from the animated object ("A/B"); absent = the object itself
//       property: alpha
//       keys: [[0, 1], [0.4, 0]]
//
// Values are linear between keys and held before the first and after the last. Two keys at the same
// time make a jump. Properties: position.x|y|z (anchored position on rect objects), scale.x|y|z,
// rotation.z (degrees), color.r|g|b|a and alpha (every colour holder on the object: Image, Text,
// TextMesh, SpriteRenderer), fill (Image fill amount).
//
// wrap: once ends at the length with the final pose; clamp holds the final pose and keeps playing;
// loop starts over; pingpong runs back and forth.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Codec.h"

namespace zy {

class Resources;
class SceneObject;

struct Keyframe {
    float time = 0;
    float value = 0;
};

struct Curve {
    std::string path;
    std::string property;
    std::vector<Keyframe> keys;
};

struct AnimationClip {
    enum class Wrap { Once, Loop, PingPong, Clamp };

    std::string name;
    float length = 0;
    Wrap wrap = Wrap::Once;
    std::vector<Curve> curves;

    // Null on a problem, with *error = "line N: message" (logged instead when error is null).
    static std::shared_ptr<AnimationClip> parse(std::string_view yamlText, std::string name, std::string* error);

    // The curve's value at t seconds after the start, wrap applied.
    float evaluate(const Curve& curve, float t) const;
    // t seconds after the start, mapped into [0, length] by the wrap mode.
    float wrapTime(float t) const;
    bool endsAtLength() const { return wrap == Wrap::Once; }
    // Poses target (and the children the curves name) as at t seconds after the start.
    void apply(SceneObject& target, float t) const;
};

// The clip at name under the content root ("Animations/PairCorrect"), read once and kept by
// resources. Null on a problem, described in *error (logged instead when error is null).
std::shared_ptr<AnimationClip> loadAnimation(Resources& resources, std::string_view name, std::string* error = nullptr);

template <>
struct EnumNames<AnimationClip::Wrap> {
    using W = AnimationClip::Wrap;
    static constexpr std::string_view what = "wrap mode";
    static constexpr EnumName<W> names[] = {{W::Once, "once"}, {W::Loop, "loop"}, {W::PingPong, "pingpong"}, {W::Clamp, "clamp"}};
};

// A designer field holding a clip by name ("Animations/PairCorrect").
template <>
struct FieldCodec<std::shared_ptr<AnimationClip>> {
    static std::string kind() { return "animation"; }
    static bool decode(const Value& v, DecodeContext& ctx, std::shared_ptr<AnimationClip>& out) {
        out.reset();
        if (v.isNull()) return true;
        // The loader has reported a null already.
        out = std::static_pointer_cast<AnimationClip>(ctx.loadAsset("animation", v));
        return out != nullptr;
    }
};

}  // namespace zy
