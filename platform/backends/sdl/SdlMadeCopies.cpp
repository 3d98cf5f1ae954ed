#include "platform/backends/sdl/SdlRendererParts.h"

#include <algorithm>

// Software only: tinted and scaled copies made once at their drawn size and colour, and shade
// tiles for translucent fills, so that SDL copies instead of blending slowly.
namespace zy {
using namespace sdldraw;

namespace {

constexpr uint64_t kBakedKeepFrames = 120;  // as texts
constexpr size_t kBakedEntries = 256;
constexpr int kShadeTile = 256;
constexpr size_t kShadeTiles = 8;

}  // namespace

void SdlRenderer::prepareCopies() {
    shadeTiles_.reserve(kShadeTiles);
    baked_.reserve(kBakedEntries);
    superseded_.reserve(256);
}

void SdlRenderer::dropSuperseded() {
    for (uint64_t id : superseded_) {
        for (size_t i = 0; i < baked_.size(); ++i)
            if (baked_[i].tex.id == id) {
                if (baked_[i].tex.lastUsed < frame_) dropBaked(i);
                break;
            }
        for (size_t i = 0; i < sliced_.size(); ++i)
            if (sliced_[i].tex.id == id) {
                if (sliced_[i].tex.lastUsed < frame_) dropSliced(i);
                break;
            }
    }
    superseded_.clear();
}

// A new texture, cleared to transparent and drawn into from now on; null, with nothing changed,
// where that fails. The caller sets `before` back as the target when done.
SDL_Texture* SdlRenderer::beginTarget(Uint32 format, int w, int h, SDL_Texture*& before) {
    SDL_Texture* out = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    before = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, out) != 0) {
        SDL_DestroyTexture(out);
        return nullptr;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    return out;
}

void SdlRenderer::bake(Item& it, const Texture& source) {
    const bool tinted = !(it.color.r == 255 && it.color.g == 255 && it.color.b == 255 && it.color.a == 255);
    const bool upright = it.angle == 0 && it.flip == 0;
    // Cut to whole pixels as the software renderer cuts them; a turned copy keeps its turning and
    // only takes its colour from the made copy.
    const int w = upright ? static_cast<int>(it.dst.w) : it.src.w;
    const int h = upright ? static_cast<int>(it.dst.h) : it.src.h;
    if (w <= 0 || h <= 0 || (!tinted && w == it.src.w && h == it.src.h)) return;
    const Texture* b = bakedTexture(source, it.src, w, h, it.color);
    if (!b) return;
    it.madeFrom = it.textureId;
    it.texture = b->texture;
    it.textureId = b->id;
    it.wholeSource = true;
    it.src = {0, 0, w, h};
    it.color = {255, 255, 255, 255};
    if (!upright) return;
    const int x = static_cast<int>(it.dst.x), y = static_cast<int>(it.dst.y);
    it.dst = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    it.center = {0, 0};
    it.bounds = {x, y, w, h};
    it.exact = true;  // a copy at its own size now
    it.opaque = b->opaque;
    it.inner = it.opaque ? it.bounds : SDL_Rect{};
}

// Drawn unblended into a texture of the source's own format: what SDL blends at the end of a
// tinted or scaled copy is then these very pixels.
const SdlRenderer::Texture* SdlRenderer::bakedTexture(const Texture& source, const SDL_Rect& src, int w, int h,
                                                              SDL_Color c) {
    const size_t n = baked_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (bakeHint_ + k) % n;
        Baked& e = baked_[i];
        if (e.source != source.id || e.w != w || e.h != h || !SDL_RectEquals(&e.src, &src) || !same(e.color, c)) continue;
        bakeHint_ = (i + 1) % n;
        e.tex.lastUsed = frame_;
        return &e.tex;
    }
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (bytes > bakedCacheLimit_ || !SDL_RenderTargetSupported(renderer_)) return nullptr;
    Uint32 format = 0;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (SDL_QueryTexture(source.texture, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    SDL_GetTextureScaleMode(source.texture, &scale);
    SDL_GetTextureBlendMode(source.texture, &mode);
    fitBakedCache(bytes);
    SDL_Texture* before = nullptr;
    SDL_Texture* out = beginTarget(format, w, h, before);
    if (!out) return nullptr;
    SDL_SetTextureBlendMode(source.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(source.texture, c.a);
    const SDL_Rect dst{0, 0, w, h};
    SDL_RenderCopy(renderer_, source.texture, &src, &dst);
    SDL_SetTextureBlendMode(source.texture, mode);
    SDL_SetRenderTarget(renderer_, before);
    SDL_SetTextureBlendMode(out, mode);
    SDL_SetTextureScaleMode(out, scale);
    ++stats_.bakes;
    Baked e;
    e.source = source.id;
    e.src = src;
    e.w = w, e.h = h;
    e.color = c;
    e.tex = Texture{out, w, h, frame_, nextTextureId_++, source.opaque && c.a == 255, {0, 0, w, h}};
    baked_.push_back(e);
    bakedBytes_ += bytes;
    return &baked_.back().tex;
}

void SdlRenderer::dropBaked(size_t index) {
    Baked& e = baked_[index];
    SDL_DestroyTexture(e.tex.texture);
    bakedBytes_ -= static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4;
    if (index + 1 != baked_.size()) std::swap(e, baked_.back());
    baked_.pop_back();
}

// As fitSlicedCache: those drawn this frame stay.
void SdlRenderer::fitBakedCache(size_t incoming) {
    while (bakedBytes_ + incoming > bakedCacheLimit_ || baked_.size() >= kBakedEntries) {
        const size_t oldest = leastRecentlyDrawn(baked_, frame_);
        if (oldest == baked_.size()) return;
        dropBaked(oldest);
    }
}

void SdlRenderer::evictBaked() {
    for (size_t i = baked_.size(); i-- > 0;)
        if (baked_[i].tex.lastUsed + kBakedKeepFrames < frame_) dropBaked(i);
}

// The tile's layout is the output's without alpha: SDL then blends with its routine for a
// surface faded as a whole.
SDL_Texture* SdlRenderer::shadeTile(SDL_Color c) {
    const Uint32 rgb = static_cast<Uint32>(c.r) << 16 | static_cast<Uint32>(c.g) << 8 | c.b;
    for (ShadeTile& t : shadeTiles_)
        if (t.rgb == rgb) {
            t.lastUsed = frame_;
            return t.texture;
        }
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    if (outputFormat_ == SDL_PIXELFORMAT_RGB888 || outputFormat_ == SDL_PIXELFORMAT_ARGB8888) format = SDL_PIXELFORMAT_RGB888;
    else if (outputFormat_ == SDL_PIXELFORMAT_BGR888 || outputFormat_ == SDL_PIXELFORMAT_ABGR8888) format = SDL_PIXELFORMAT_BGR888;
    if (format == SDL_PIXELFORMAT_UNKNOWN || !SDL_RenderTargetSupported(renderer_)) return nullptr;
    if (shadeTiles_.size() >= kShadeTiles) {
        auto oldest = std::min_element(shadeTiles_.begin(), shadeTiles_.end(),
                                       [](const ShadeTile& a, const ShadeTile& b) { return a.lastUsed < b.lastUsed; });
        SDL_DestroyTexture(oldest->texture);
        shadeTiles_.erase(oldest);
    }
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_Texture* before = nullptr;
    SDL_Texture* tex = beginTarget(format, kShadeTile, kShadeTile, before);
    if (!tex) return nullptr;
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderTarget(renderer_, before);
    SDL_RenderSetClipRect(renderer_, SDL_RectEmpty(&clip) ? nullptr : &clip);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    shadeTiles_.push_back({rgb, tex, frame_});
    return tex;
}

bool SdlRenderer::fillShaded(const Item& it) {
    SDL_Texture* tile = shadeTile(it.color);
    if (!tile) return false;
    // Cut to whole pixels as the renderer cuts a fill, and to the clip, so that no tile is queued
    // for nothing.
    SDL_Rect r{static_cast<int>(it.dst.x), static_cast<int>(it.dst.y), std::max(static_cast<int>(it.dst.w), 1),
               std::max(static_cast<int>(it.dst.h), 1)};
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    if (!SDL_RectEmpty(&clip) && !SDL_IntersectRect(&r, &clip, &r)) return true;
    SDL_SetTextureAlphaMod(tile, it.color.a);
    for (int y = r.y; y < r.y + r.h; y += kShadeTile)
        for (int x = r.x; x < r.x + r.w; x += kShadeTile) {
            const SDL_Rect d{x, y, std::min(kShadeTile, r.x + r.w - x), std::min(kShadeTile, r.y + r.h - y)};
            const SDL_Rect s{0, 0, d.w, d.h};
            SDL_RenderCopy(renderer_, tile, &s, &d);
        }
    return true;
}

}  // namespace zy
