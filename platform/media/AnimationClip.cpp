/*
 * Turns YAML text into an AnimationClip and works out curve values at a given time. parse runs the
 * readers from clip to curve to keys; each returns the first problem with its line, or nothing
 * when there is none. The problem travels back up to parse, which reports it and drops the
 * half-filled clip. evaluate relies on the key order that readKeys enforces, and apply writes the
 * evaluated values to the scene.
 */
#include "platform/media/AnimationClip.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/media/AnimatedProperty.h"
#include "platform/services/Resources.h"

namespace zy {
namespace {

// A problem found while reading, with its 1-based line.
struct ParseError {
    int line = 0;
    std::string message;
};

// yaml-cpp counts lines from 0.
int lineOf(const YAML::Node& n) { return n.Mark().line + 1; }

// The library's own guard against deep nesting (its DepthGuard in the document parser).
constexpr int kMaxDepth = 500;

std::string scalarText(const YAML::Node& n) { return n.IsScalar() ? n.Scalar() : std::string(); }

std::optional<float> number(const YAML::Node& n) {
    double d = 0;
    // The comparison is negated so that NaN fails it as well. It comes before the cast, as a value
    // such as 1e39 does not fit a float.
    if (!n.IsScalar() || !YAML::convert<double>::decode(n, d) || !(std::fabs(d) <= std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(d);
}

// Keys of all curves of one clip together: far more than any motion needs, few enough to keep a
// broken or hostile file from taking the memory of the game.
constexpr size_t kMaxKeys = 10000;

std::optional<ParseError> readKeys(const YAML::Node& node, std::vector<Keyframe>& keys, size_t& clipKeys) {
    if (!node.IsSequence() || node.size() == 0)
        return ParseError{lineOf(node), "keys must be a list of [time, value] pairs with at least one key"};
    // The count runs across all curves of the clip: 6,000 keys and then 5,000 make 11,000 and fail
    // at the second curve, before reserve claims memory for them.
    clipKeys += node.size();
    if (clipKeys > kMaxKeys)
        return ParseError{lineOf(node), "more than 10,000 keys in the clip (limit 10,000)"};
    keys.reserve(node.size());
    std::string previous;
    for (const YAML::Node& k : node) {
        if (!k.IsSequence() || k.size() != 2) return ParseError{lineOf(k), "a key must be a pair [time, value]"};
        auto t = number(k[0]), v = number(k[1]);
        if (!t) return ParseError{lineOf(k[0]), "key time must be a number, found '" + scalarText(k[0]) + "'"};
        if (!v) return ParseError{lineOf(k[1]), "key value must be a number, found '" + scalarText(k[1]) + "'"};
        if (*t < 0) return ParseError{lineOf(k[0]), "key time must not be negative"};
        // Equal times pass, which is how a curve jumps. The search in evaluate needs this order.
        if (!keys.empty() && *t < keys.back().time)
            return ParseError{lineOf(k[0]), "key times must not decrease (" + scalarText(k[0]) + " comes after " +
                                                previous + ")"};
        keys.push_back({*t, *v});
        previous = scalarText(k[0]);
    }
    return std::nullopt;
}

std::optional<ParseError> readCurve(const YAML::Node& node, Curve& curve, size_t& clipKeys) {
    if (!node.IsMap()) return ParseError{lineOf(node), "a curve must be a map with property and keys"};
    bool hasProperty = false, hasKeys = false, hasPath = false;
    for (const auto& entry : node) {
        const YAML::Node& name = entry.first;
        const YAML::Node& value = entry.second;
        std::string key = scalarText(name);
        // One pointer answers two questions: null means an unknown field, and a flag already true
        // means a repeated one. Fields may come in any order.
        bool* seen = key == "property" ? &hasProperty : key == "keys" ? &hasKeys : key == "path" ? &hasPath : nullptr;
        if (!seen)
            return ParseError{lineOf(name), "unknown curve field '" + key + "' (expected path, property or keys)"};
        if (*seen) return ParseError{lineOf(name), "curve field '" + key + "' given twice"};
        *seen = true;
        if (key == "path") {
            if (!value.IsNull() && !value.IsScalar()) return ParseError{lineOf(value), "path must be a text"};
            // A path with nothing after the colon counts as empty and means the object itself.
            curve.path = value.IsNull() ? std::string() : value.Scalar();
        } else if (key == "property") {
            curve.property = scalarText(value);
            if (animatedPropertyOf(curve.property) == AnimatedProperty::Unknown)
                return ParseError{lineOf(value), unknownEnumWord<AnimatedProperty>(curve.property)};
        } else if (auto e = readKeys(value, curve.keys, clipKeys)) {
            return e;
        }
    }
    if (!hasProperty) return ParseError{lineOf(node), "curve without a property"};
    if (!hasKeys) return ParseError{lineOf(node), "curve without keys"};
    return std::nullopt;
}

std::optional<ParseError> readClip(const YAML::Node& root, AnimationClip& clip) {
    if (!root.IsMap()) return ParseError{root.IsDefined() && !root.IsNull() ? lineOf(root) : 1,
                                         "an animation clip must be a map of length, wrap and curves"};
    bool hasLength = false, hasWrap = false, hasCurves = false;
    size_t keys = 0;
    for (const auto& entry : root) {
        const YAML::Node& name = entry.first;
        const YAML::Node& value = entry.second;
        std::string key = scalarText(name);
        bool* seen = key == "length" ? &hasLength : key == "wrap" ? &hasWrap : key == "curves" ? &hasCurves : nullptr;
        if (!seen) return ParseError{lineOf(name), "unknown field '" + key + "' (expected length, wrap or curves)"};
        if (*seen) return ParseError{lineOf(name), "field '" + key + "' given twice"};
        *seen = true;
        if (key == "length") {
            auto len = number(value);
            if (!len || *len < 0)
                return ParseError{lineOf(value), "length must be a number of seconds, found '" + scalarText(value) + "'"};
            clip.length = *len;
        } else if (key == "wrap") {
            if (!value.IsScalar())
                return ParseError{lineOf(value), "wrap must be one word (" + detail::wordList(enumWords<AnimationClip::Wrap>()) +
                                                     "), found " + (value.IsNull() ? "nothing" : "a list or map")};
            auto wrap = enumFromName<AnimationClip::Wrap>(value.Scalar());
            if (!wrap) return ParseError{lineOf(value), unknownEnumWord<AnimationClip::Wrap>(value.Scalar())};
            clip.wrap = *wrap;
        } else {
            // A curves field with nothing after it is accepted and leaves the clip without curves.
            if (value.IsNull()) continue;
            if (!value.IsSequence()) return ParseError{lineOf(value), "curves must be a list"};
            for (const YAML::Node& c : value) {
                Curve curve;
                if (auto e = readCurve(c, curve, keys)) return e;
                clip.curves.push_back(std::move(curve));
            }
        }
    }
    // Curves ending at 0.4 and 0.6 give a length of 0.6. Calling back() is valid because readCurve
    // rejects a curve without keys. An explicit length, 0 included, is kept.
    if (!hasLength)
        for (auto& c : clip.curves) clip.length = std::max(clip.length, c.keys.back().time);
    return std::nullopt;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::parse(std::string_view yamlText, std::string name, std::string* error) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    std::optional<ParseError> problem;
    // The handlers go from the narrowest type to the widest, since DeepRecursion is a
    // YAML::Exception and that is a std::exception; in another order the wider one would catch
    // first.
    try {
        YAML::Node root = YAML::Load(std::string(yamlText));
        problem = readClip(root, *clip);
    } catch (const YAML::DeepRecursion& e) {
        problem = ParseError{e.mark.line + 1, "nested too deep (limit " + std::to_string(kMaxDepth) + " levels)"};
    } catch (const YAML::Exception& e) {
        problem = ParseError{e.mark.line + 1, e.msg};
    } catch (const std::exception& e) {
        // Out of memory or the like: this clip is lost, the game goes on.
        problem = ParseError{1, std::string("cannot be read: ") + e.what()};
    }
    if (!problem) return clip;
    std::string text = "line " + std::to_string(problem->line) + ": " + problem->message;
    if (error)
        *error = std::move(text);
    else
        Log::error("animation '" + clip->name + "': " + text);
    return nullptr;
}

// Once and Clamp share the last line here and differ only in endsAtLength.
float AnimationClip::wrapTime(float t) const {
    // A length of 0 leaves nothing to repeat, and fmod by 0 would give NaN.
    if (!(length > 0)) return 0;
    if (wrap == Wrap::Loop) {
        // fmod keeps the sign of t, so with length 1 a time of -0.25 stays -0.25 and is then
        // shifted to 0.75.
        float r = std::fmod(t, length);
        return r < 0 ? r + length : r;
    }
    if (wrap == Wrap::PingPong) {
        float period = 2 * length;
        float r = std::fmod(t, period);
        if (r < 0) r += period;
        // With length 1 the period is 2, so t = 1.5 lies on the way back and gives 0.5.
        return r > length ? period - r : r;
    }
    return std::clamp(t, 0.0f, length);
}

float AnimationClip::evaluate(const Curve& curve, float t) const {
    const auto& keys = curve.keys;
    if (keys.empty()) return 0;
    float u = wrapTime(t);
    if (u <= keys.front().time) return keys.front().value;
    if (u >= keys.back().time) return keys.back().value;
    // u lies strictly between the first and last key times here, so next is neither begin nor end.
    // It is the first key later than u; where several keys share the time u, the last of them
    // becomes a, the value after the jump.
    auto next = std::upper_bound(keys.begin(), keys.end(), u, [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    // Between keys [0.2, 1.2] and [0.4, 1], u = 0.3 is halfway and gives 1.1.
    return span > 0 ? lerp(a.value, b.value, (u - a.time) / span) : b.value;
}

// Writes at full strength without blending, so of two curves on one property the later one stands.
void AnimationClip::apply(SceneObject& target, float t) const {
    for (const Curve& c : curves) {
        AnimatedProperty p = animatedPropertyOf(c.property);
        if (p == AnimatedProperty::Unknown || c.keys.empty()) continue;
        if (SceneObject* o = curveTarget(target, c.path)) writeProperty(*o, p, evaluate(c, t));
    }
}

std::shared_ptr<AnimationClip> loadAnimation(Resources& resources, std::string_view name, std::string* error) {
    // Passing &problem makes parse hand its message back instead of logging it.
    auto parse = [](const std::string& text, std::string stem, std::string& problem) -> std::shared_ptr<void> {
        return AnimationClip::parse(text, std::move(stem), &problem);
    };
    return std::static_pointer_cast<AnimationClip>(resources.parsed("animation", name, error, parse));
}

}  // namespace zy
