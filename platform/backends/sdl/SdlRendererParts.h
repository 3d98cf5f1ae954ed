#pragma once
// Internal to the renderer's parts (SdlRenderer.cpp and the Sdl*.cpp files it is made of): the
// draw list's items and the little rect and colour helpers they all use.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/backends/sdl/SdlRenderer.h"

namespace zy {
namespace sdldraw {

// The entry drawn longest ago, not in the current frame; the size of the list when there is none.
template <class Entry>
inline size_t leastRecentlyDrawn(const std::vector<Entry>& entries, uint64_t frame) {
    size_t oldest = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tex.lastUsed < frame && (oldest == entries.size() || entries[i].tex.lastUsed < entries[oldest].tex.lastUsed))
            oldest = i;
    return oldest;
}

inline Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255)); }
inline SDL_Color sdlColor(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }

inline bool intersects(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline bool contains(const SDL_Rect& outer, const SDL_Rect& in) {
    return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
}
inline SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
inline SDL_Rect clipTo(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r{};
    if (!SDL_IntersectRect(&a, &b, &r)) return {};
    return r;
}
inline bool same(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Pixels a float rect may touch, and pixels it surely covers: the backend's rounding is not ours
// to know, so one pixel either way.
inline SDL_Rect outerPixels(float x0, float y0, float x1, float y1) {
    int a = static_cast<int>(std::floor(x0)) - 1, b = static_cast<int>(std::floor(y0)) - 1;
    int c = static_cast<int>(std::ceil(x1)) + 1, d = static_cast<int>(std::ceil(y1)) + 1;
    return {a, b, c - a, d - b};
}
inline SDL_Rect innerPixels(const SDL_FRect& f) {
    int a = static_cast<int>(std::ceil(f.x)) + 1, b = static_cast<int>(std::ceil(f.y)) + 1;
    int c = static_cast<int>(std::floor(f.x + f.w)) - 1, d = static_cast<int>(std::floor(f.y + f.h)) - 1;
    if (c <= a || d <= b) return {};
    return {a, b, c - a, d - b};
}

}  // namespace sdldraw

struct SdlRenderer::Placed {
    SDL_FRect dst{};
    SDL_FPoint center{};  // the pivot, relative to dst
    double angle = 0;  // degrees clockwise on screen
    bool flipX = false, flipY = false;
};

// One drawing call of a frame, as it will be made; two frames' items are compared to find what
// changed.
struct SdlRenderer::Item {
    enum class Kind : uint8_t { Fill, Copy, Geometry };
    Kind kind = Kind::Fill;
    bool wholeSource = true;
    // Drawn under a clip, the pixels inside it are those an unclipped drawing gives: true of fills
    // and of copies at their own size; a scaled or turned copy samples differently when cut.
    bool exact = true;
    bool opaque = false;  // covers `inner` with fully opaque pixels
    int flip = 0;
    SDL_Texture* texture = nullptr;
    uint64_t textureId = 0;
    uint64_t madeFrom = 0;  // a copy made in software: the texture it was made from
    SDL_Rect src{};
    SDL_FRect dst{};
    SDL_FPoint center{};
    double angle = 0;
    SDL_Color color{};
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    SDL_Rect bounds{};  // output pixels it may touch
    SDL_Rect inner{};

    bool sameDrawing(const Item& o, const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx,
                     const std::vector<SDL_Vertex>& oVerts, const std::vector<int>& oIdx) const {
        if (kind != o.kind || textureId != o.textureId || flip != o.flip || !sdldraw::same(color, o.color) || angle != o.angle ||
            wholeSource != o.wholeSource)
            return false;
        if (!wholeSource && (src.x != o.src.x || src.y != o.src.y || src.w != o.src.w || src.h != o.src.h)) return false;
        if (kind == Kind::Geometry) {
            if (vertexCount != o.vertexCount || indexCount != o.indexCount) return false;
            for (int i = 0; i < vertexCount; ++i) {
                const SDL_Vertex& a = verts[static_cast<size_t>(firstVertex + i)];
                const SDL_Vertex& b = oVerts[static_cast<size_t>(o.firstVertex + i)];
                if (a.position.x != b.position.x || a.position.y != b.position.y || !sdldraw::same(a.color, b.color) ||
                    a.tex_coord.x != b.tex_coord.x || a.tex_coord.y != b.tex_coord.y)
                    return false;
            }
            return std::equal(idx.begin() + firstIndex, idx.begin() + firstIndex + indexCount, oIdx.begin() + o.firstIndex);
        }
        return dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && center.x == o.center.x &&
               center.y == o.center.y;
    }
};

}  // namespace zy
