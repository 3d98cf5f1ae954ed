#include "platform/backends/sdl/SdlRendererParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/World.h"

// The draw list: a frame as the drawing calls it makes, and what changed since the last one.
namespace zy {
using namespace sdldraw;

void SdlRenderer::prepareDrawList() {
    // Room for a busy frame, so that steady frames find their buffers grown already.
    for (auto* v : {&items_, &drawn_}) v->reserve(512);
    overlay_.reserve(32);
    for (auto* v : {&verts_, &drawnVerts_}) v->reserve(1024);
    for (auto* v : {&indices_, &drawnIndices_}) v->reserve(3072);
    steps_.reserve(128);
    damage_.reserve(64);
    overlayDamage_.reserve(8);
}

// The object's local rect (relative to its pivot) on the output, before rotation about the pivot.
SdlRenderer::Placed SdlRenderer::place(const Transform& t, Rect local) const {
    Vec3 pos = t.position();
    Vec3 s = t.lossyScale();
    Vec2 pivot = box_.toOutput(pos.xy());
    float k = box_.scale;
    float x0 = local.x * s.x, x1 = (local.x + local.w) * s.x;
    float y0 = local.y * s.y, y1 = (local.y + local.h) * s.y;
    Placed p;
    p.flipX = x0 > x1;
    p.flipY = y0 > y1;
    if (p.flipX) std::swap(x0, x1);
    if (p.flipY) std::swap(y0, y1);
    p.dst = {pivot.x + x0 * k, pivot.y - y1 * k, (x1 - x0) * k, (y1 - y0) * k};
    p.center = {pivot.x - p.dst.x, pivot.y - p.dst.y};
    p.angle = -t.worldRotationZ();
    return p;
}

void SdlRenderer::push(const Item& item) {
    if (item.bounds.w <= 0 || item.bounds.h <= 0) return;
    (toOverlay_ ? overlay_ : items_).push_back(item);
}

void SdlRenderer::copy(const Texture& tex, const SDL_Rect* src, const Placed& p0, Color c, bool flipX, bool flipY) {
    if (!tex.texture || c.a <= 0 || p0.dst.w <= 0 || p0.dst.h <= 0) return;
    Placed p = p0;
    SDL_Rect trimmed;
    // A whole texture copied at its own size: its fully transparent margins would blend to what is
    // there already, so only the ink is copied (a tinted text's blending is slow in software).
    if (!src && p.angle == 0 && p.flipX == flipX && p.flipY == flipY && p.dst.w == static_cast<float>(tex.w) &&
        p.dst.h == static_cast<float>(tex.h) && (tex.ink.w != tex.w || tex.ink.h != tex.h)) {
        if (tex.ink.w <= 0 || tex.ink.h <= 0) return;
        trimmed = tex.ink;
        src = &trimmed;
        p.dst = {p.dst.x + static_cast<float>(tex.ink.x), p.dst.y + static_cast<float>(tex.ink.y), static_cast<float>(tex.ink.w),
                 static_cast<float>(tex.ink.h)};
        p.center = {p.center.x - static_cast<float>(tex.ink.x), p.center.y - static_cast<float>(tex.ink.y)};
    }
    Item it;
    it.kind = Item::Kind::Copy;
    it.texture = tex.texture;
    it.textureId = tex.id;
    it.color = sdlColor(c);
    it.wholeSource = src == nullptr;
    it.src = src ? *src : SDL_Rect{0, 0, tex.w, tex.h};
    it.dst = p.dst;
    it.center = p.center;
    it.angle = p.angle;
    it.flip = ((p.flipX != flipX) ? SDL_FLIP_HORIZONTAL : 0) | ((p.flipY != flipY) ? SDL_FLIP_VERTICAL : 0);
    if (it.angle == 0) {
        it.bounds = outerPixels(p.dst.x, p.dst.y, p.dst.x + p.dst.w, p.dst.y + p.dst.h);
        bool whole = std::floor(p.dst.x) == p.dst.x && std::floor(p.dst.y) == p.dst.y;
        it.exact = it.flip == 0 && whole && static_cast<int>(p.dst.w) == it.src.w && static_cast<int>(p.dst.h) == it.src.h &&
                   p.dst.w == std::floor(p.dst.w) && p.dst.h == std::floor(p.dst.h);
        it.opaque = tex.opaque && it.color.a == 255;
        if (it.opaque) it.inner = innerPixels(p.dst);
    } else {
        // The corners turned about the pivot.
        double rad = it.angle * std::numbers::pi / 180, cs = std::cos(rad), sn = std::sin(rad);
        float px = p.dst.x + p.center.x, py = p.dst.y + p.center.y;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (float cx : {p.dst.x, p.dst.x + p.dst.w})
            for (float cy : {p.dst.y, p.dst.y + p.dst.h}) {
                float dx = cx - px, dy = cy - py;
                float x = px + static_cast<float>(dx * cs - dy * sn), y = py + static_cast<float>(dx * sn + dy * cs);
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        it.bounds = outerPixels(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        it.exact = false;
    }
    if (makingCopies()) bake(it, tex);
    // What the drawing in this place used last frame and no longer does is, most likely, an
    // earlier step of an animation (a panel growing, a colour fading): let it go at the end of
    // the frame unless something else drew with it, instead of filling the caches.
    if (software_ && !toOverlay_ && items_.size() < drawn_.size() && superseded_.size() < superseded_.capacity()) {
        const Item& was = drawn_[items_.size()];
        if (was.kind == Item::Kind::Copy && was.textureId != it.textureId) superseded_.push_back(was.textureId);
        if (was.madeFrom && was.madeFrom != it.madeFrom && superseded_.size() < superseded_.capacity())
            superseded_.push_back(was.madeFrom);
    }
    push(it);
}

void SdlRenderer::fillRect(const Placed& p, Color c) {
    if (c.a <= 0) return;
    if (p.angle != 0) return copy(white_, nullptr, p, c);
    if (p.dst.w <= 0 || p.dst.h <= 0) return;
    Item it;
    it.kind = Item::Kind::Fill;
    it.color = sdlColor(c);
    it.dst = p.dst;
    it.bounds = outerPixels(p.dst.x, p.dst.y, p.dst.x + p.dst.w, p.dst.y + p.dst.h);
    it.opaque = it.color.a == 255;
    if (it.opaque) it.inner = innerPixels(p.dst);
    push(it);
}

void SdlRenderer::fillReference(Rect r, Color c) {
    Vec2 a = box_.toOutput({r.x, r.y + r.h});
    Placed p;
    p.dst = {a.x, a.y, r.w * box_.scale, r.h * box_.scale};
    fillRect(p, c);
}

void SdlRenderer::drawItem(const Item& it) {
    switch (it.kind) {
        case Item::Kind::Fill:
            if (makingCopies() && it.color.a < 255 && fillShaded(it)) break;
            // Opaque fills copy instead of blending: several times faster in software.
            SDL_SetRenderDrawBlendMode(renderer_, it.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, it.color.r, it.color.g, it.color.b, it.color.a);
            SDL_RenderFillRectF(renderer_, &it.dst);
            break;
        case Item::Kind::Copy: {
            SDL_SetTextureColorMod(it.texture, it.color.r, it.color.g, it.color.b);
            SDL_SetTextureAlphaMod(it.texture, it.color.a);
            const SDL_Rect* src = it.wholeSource ? nullptr : &it.src;
            if (it.angle == 0 && it.flip == 0)
                SDL_RenderCopyF(renderer_, it.texture, src, &it.dst);
            else
                SDL_RenderCopyExF(renderer_, it.texture, src, &it.dst, it.angle, &it.center, static_cast<SDL_RendererFlip>(it.flip));
            break;
        }
        case Item::Kind::Geometry: {
            SDL_SetTextureColorMod(it.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(it.texture, 255);
            SDL_RenderGeometry(renderer_, it.texture, verts_.data() + it.firstVertex, it.vertexCount, indices_.data() + it.firstIndex,
                               it.indexCount);
            break;
        }
    }
}

void SdlRenderer::addDamage(SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    damage_.push_back(r);
    // Many changes at once (a new board, a scene): one rect round them all is cheaper to handle.
    if (damage_.size() > 48) {
        SDL_Rect all = damage_[0];
        for (const SDL_Rect& d : damage_) all = unite(all, d);
        damage_.clear();
        damage_.push_back(all);
    }
}

// What differs between the frame drawn last and this one, as rects that do not overlap (an overlap
// drawn twice would blend twice) and that no scaled or turned drawing crosses.
void SdlRenderer::findDamage(const SDL_Rect& area, bool full) {
    damage_.clear();
    if (full) {
        damage_.push_back(area);
        overlayDamage_.clear();
        return;
    }
    size_t n = std::max(items_.size(), drawn_.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= drawn_.size()) addDamage(items_[i].bounds);
        else if (i >= items_.size()) addDamage(drawn_[i].bounds);
        else if (!items_[i].sameDrawing(drawn_[i], verts_, indices_, drawnVerts_, drawnIndices_)) {
            addDamage(items_[i].bounds);
            addDamage(drawn_[i].bounds);
        }
    }
    for (const SDL_Rect& r : overlayDamage_) addDamage(r);
    overlayDamage_.clear();
    for (SDL_Rect& d : damage_) d = clipTo(d, area);
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < damage_.size(); ++i) {
            if (damage_[i].w <= 0) continue;
            for (size_t j = i + 1; j < damage_.size(); ++j)
                if (damage_[j].w > 0 && intersects(damage_[i], damage_[j])) {
                    damage_[i] = unite(damage_[i], damage_[j]);
                    damage_[j] = {};
                    again = true;
                }
            for (const Item& it : items_) {
                if (it.exact) continue;
                SDL_Rect b = clipTo(it.bounds, area);
                if (b.w > 0 && intersects(b, damage_[i]) && !contains(damage_[i], b)) {
                    damage_[i] = unite(damage_[i], b);
                    again = true;
                }
            }
        }
    }
    damage_.erase(std::remove_if(damage_.begin(), damage_.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
                  damage_.end());
}

// Everything that reaches into the clip, from the topmost drawing that hides all below it there.
void SdlRenderer::rasterise(const std::vector<Item>& items, const SDL_Rect& clip, size_t from) {
    if (clip.w <= 0 || clip.h <= 0) return;
    for (size_t i = items.size(); i-- > from;)
        if (items[i].opaque && contains(items[i].inner, clip)) {
            from = i;
            break;
        }
    SDL_RenderSetClipRect(renderer_, &clip);
    for (size_t i = from; i < items.size(); ++i) {
        const Item& it = items[i];
        if (!intersects(it.bounds, clip)) continue;
        if (it.kind == Item::Kind::Fill) {
            fillVisible(items, i, clip);
            continue;
        }
        drawItem(it);
        SDL_Rect r = clipTo(it.bounds, clip);
        uint64_t n = static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
        bool white = it.color.r == 255 && it.color.g == 255 && it.color.b == 255 && it.color.a == 255;
        if (it.kind == Item::Kind::Copy && it.angle == 0 && it.flip == 0) (white ? stats_.copyPixels : stats_.tintedCopyPixels) += n;
        else stats_.otherPixels += n;
    }
}

// A fill only where nothing opaque drawn later covers it: panels over a background would otherwise
// fill most pixels two or three times. Fills are exact under a clip, so the pieces add up to the
// same pixels.
void SdlRenderer::fillVisible(const std::vector<Item>& items, size_t index, const SDL_Rect& clip) {
    constexpr int kMaxPieces = 32;
    SDL_Rect pieces[kMaxPieces];
    int count = 1;
    pieces[0] = clipTo(items[index].bounds, clip);
    for (size_t j = index + 1; j < items.size() && count > 0; ++j) {
        if (!items[j].opaque) continue;
        const SDL_Rect& o = items[j].inner;
        if (o.w <= 0 || o.h <= 0) continue;
        for (int k = 0; k < count;) {
            const SDL_Rect p = pieces[k];
            if (!intersects(p, o)) {
                ++k;
                continue;
            }
            if (count + 3 > kMaxPieces) return fillPieces(items[index], pieces, count, clip);
            // What is left of p around o: the bands above and below, then left and right.
            SDL_Rect rest[4];
            int n = 0;
            int top = std::max(p.y, o.y), bottom = std::min(p.y + p.h, o.y + o.h);
            if (o.y > p.y) rest[n++] = {p.x, p.y, p.w, o.y - p.y};
            if (o.y + o.h < p.y + p.h) rest[n++] = {p.x, o.y + o.h, p.w, p.y + p.h - o.y - o.h};
            if (o.x > p.x) rest[n++] = {p.x, top, o.x - p.x, bottom - top};
            if (o.x + o.w < p.x + p.w) rest[n++] = {o.x + o.w, top, p.x + p.w - o.x - o.w, bottom - top};
            pieces[k] = pieces[--count];
            for (int m = 0; m < n; ++m) pieces[count++] = rest[m];
        }
    }
    fillPieces(items[index], pieces, count, clip);
}

void SdlRenderer::fillPieces(const Item& it, const SDL_Rect* pieces, int count, const SDL_Rect& clip) {
    for (int k = 0; k < count; ++k) {
        SDL_RenderSetClipRect(renderer_, &pieces[k]);
        drawItem(it);
        uint64_t n = static_cast<uint64_t>(pieces[k].w) * static_cast<uint64_t>(pieces[k].h);
        (it.color.a == 255 ? stats_.opaqueFillPixels : stats_.blendedFillPixels) += n;
    }
    SDL_RenderSetClipRect(renderer_, &clip);
}

}  // namespace zy
