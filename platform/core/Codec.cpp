/*
 * Holds the decoding code that needs no template, and the wording of messages about unknown words
 * and limits. A colour is read on the spot, while an object reference is only cleared and then
 * filled by a deferred function once the scene's objects exist. Problems are reported through the
 * context with their source line.
 */
#include "platform/core/Codec.h"

#include <cctype>
#include <cstdio>

#include "platform/core/SceneObject.h"

namespace zy {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // tolower is undefined for negative values, which a plain char can hold, hence the unsigned
    // cast.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

namespace detail {

std::string wordList(std::span<const std::string_view> words) {
    std::string s;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) s += i + 1 == words.size() ? " or " : ", ";
        s += words[i];
    }
    return s;
}

std::string unknownWord(std::string_view what, std::string_view word, std::span<const std::string_view> words) {
    std::string s = "unknown " + std::string(what) + " '" + std::string(word) + "'";
    std::string hint = didYouMean(word, words);
    // The full list of words appears only when no near match is found.
    return s + (hint.empty() ? " (expected " + wordList(words) + ")" : hint);
}

}  // namespace detail

bool FieldCodec<Color>::decode(const Value& v, DecodeContext& ctx, Color& out) {
    if (v.kind == Value::Kind::String) {
        const std::string& s = v.text;
        if (s.size() == 7 || s.size() == 9) {
            if (s[0] == '#') {
                float c[4] = {1, 1, 1, 1};
                bool ok = true;
                // "#ff8000" fills 1, about 0.502 and 0 from the pairs at 1, 3 and 5, and alpha
                // keeps its 1. The lengths 7 and 9 guarantee that each pair is complete.
                for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                    int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
                    // The component computed from a bad digit is meaningless, but out is written
                    // only while ok holds.
                    if (hi < 0 || lo < 0) ok = false;
                    c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
                }
                if (ok) {
                    out = {c[0], c[1], c[2], c[3]};
                    return true;
                }
            }
        }
        ctx.error(v.line, "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], found \"" + s + "\"");
        return false;
    }
    float c[4] = {1, 1, 1, 1};
    if (!detail::numbers(v, ctx, c, 3, 4, "a colour [r, g, b] or [r, g, b, a] with components 0..1")) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool FieldCodec<Ref<SceneObject>>::decode(const Value& v, DecodeContext& ctx, Ref<SceneObject>& out) {
    out.reset();
    if (v.isNull()) return true;
    // The value is copied, but out is held by reference, so the field must not move before the
    // deferred call.
    ctx.defer([&out, v, &ctx] { out.reset(ctx.resolveObject(v)); });
    return true;
}

void FieldRemap<Ref<SceneObject>>::apply(Ref<SceneObject>& r, const ObjectRemap& m) {
    // An unset reference, or one whose object is gone, is left alone.
    if (SceneObject* o = r.get()) r.reset(m.map(o));
}

std::string detail::shownLimit(double limit) {
    char buf[32];
    // %g keeps six significant digits, so even the largest double with its sign and exponent fits
    // the buffer.
    std::snprintf(buf, sizeof buf, "%g", limit);
    return buf;
}

}  // namespace zy
