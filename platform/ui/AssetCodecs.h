#pragma once
#include <memory>
#include <string>

#include "platform/core/Codec.h"
#include "platform/services/Assets.h"

namespace zy {

namespace detail {
// The loader reports a missing asset itself, so a null result only needs to fail the field.
template <class T>
bool decodeAsset(const char* kind, const Value& v, DecodeContext& ctx, std::shared_ptr<T>& out) {
    out.reset();
    if (v.isNull()) return true;
    std::shared_ptr<void> loaded = ctx.loadAsset(kind, v);
    if (!loaded) return false;
    out = std::static_pointer_cast<T>(loaded);
    return true;
}
}  // namespace detail

// A picture by name under the content root; null (or no value) leaves none.
template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static std::string kind() { return "sprite"; }
    static bool decode(const Value& v, DecodeContext& ctx, std::shared_ptr<Sprite>& out) {
        return detail::decodeAsset("sprite", v, ctx, out);
    }
};

// A sound by name under the content root; null (or no value) leaves none.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    static std::string kind() { return "sound"; }
    static bool decode(const Value& v, DecodeContext& ctx, std::shared_ptr<AudioClip>& out) {
        return detail::decodeAsset("sound", v, ctx, out);
    }
};

}  // namespace zy
