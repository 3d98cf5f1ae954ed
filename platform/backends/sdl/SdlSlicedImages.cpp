#include "platform/backends/sdl/SdlRendererParts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/services/Assets.h"
#include "platform/ui/Image.h"

// Sliced images: laid out once at their output size, then copied; the cache of those.
namespace zy {
using namespace sdldraw;

namespace {

constexpr uint64_t kSlicedKeepFrames = 600;  // as pictures
constexpr size_t kSlicedEntries = 64;

// Whether every texel of the rect has the same colour, and which; false without texels.
bool oneColour(const SDL_Surface* pixels, const SDL_Rect& r, SDL_Color& out) {
    if (!pixels || r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > pixels->w || r.y + r.h > pixels->h) return false;
    const auto* row0 = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels->pixels) + r.y * pixels->pitch) + r.x;
    const Uint32 first = row0[0];
    for (int y = 0; y < r.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(row0) + y * pixels->pitch);
        for (int x = 0; x < r.w; ++x)
            if (row[x] != first) return false;
    }
    out = {static_cast<Uint8>(first >> 16), static_cast<Uint8>(first >> 8), static_cast<Uint8>(first), static_cast<Uint8>(first >> 24)};
    return true;
}

}  // namespace

// Nine pieces: the corners keep the sprite's own size (times borderScale, shrunk evenly when the
// rect is smaller than two corners), the edges stretch along their side, the middle both ways.
void SdlRenderer::drawSliced(const Image& img, const Transform& t, Rect r, Color c) {
    const Sprite& sp = *img.sprite;
    if (sp.width <= 0 || sp.height <= 0) return;
    const float sw = static_cast<float>(sp.width), sh = static_cast<float>(sp.height);
    const float k = std::max(std::fabs(img.borderScale), 1e-3f);
    Vec3 s = t.lossyScale();
    float sharp = box_.scale * k * std::max(std::fabs(s.x), std::fabs(s.y));
    const Texture* tex = picture(sp, sw * sharp, sh * sharp, makingCopies());
    if (!tex) return;
    const ImageBorder& b = img.border;
    float left = b.left * k, right = b.right * k, bottom = b.bottom * k, top = b.top * k;
    if (float fx = left + right; fx > r.w) left *= r.w / fx, right *= r.w / fx;
    if (float fy = bottom + top; fy > r.h) bottom *= r.h / fy, top *= r.h / fy;
    const float xs[4] = {r.x, r.x + left, r.x + r.w - right, r.x + r.w};
    const float ys[4] = {r.y, r.y + bottom, r.y + r.h - top, r.y + r.h};  // y up
    const float tx = static_cast<float>(tex->w) / sw, ty = static_cast<float>(tex->h) / sh;
    const float tw = static_cast<float>(tex->w), th = static_cast<float>(tex->h);
    // Inner edges on whole texels, towards the middle: a texel half of a corner is not stretched.
    const float us[4] = {0, std::ceil(b.left * tx), std::floor(tw - b.right * tx), tw};
    const float vs[4] = {th, std::floor(th - b.bottom * ty), std::ceil(b.top * ty), 0};  // rows run down
    if (t.worldRotationZ() == 0) {
        // Upright and not mirrored: drawn once at its output size, then one copy at its own size,
        // which a clip cannot change (so a changed neighbour does not redraw it all) and which is
        // cheaper than nine.
        Placed whole = place(t, r);
        if (!whole.flipX && !whole.flipY) {
            const float X0 = std::round(whole.dst.x), Y0 = std::round(whole.dst.y);
            const int w = static_cast<int>(std::round(whole.dst.x + whole.dst.w) - X0);
            const int h = static_cast<int>(std::round(whole.dst.y + whole.dst.h) - Y0);
            const float ox = box_.scale * std::fabs(s.x), oy = box_.scale * std::fabs(s.y);
            const int L = std::clamp(static_cast<int>(std::lround(left * ox)), 0, w);
            const int R = std::clamp(static_cast<int>(std::lround(right * ox)), 0, w - L);
            const int T = std::clamp(static_cast<int>(std::lround(top * oy)), 0, h);
            const int B = std::clamp(static_cast<int>(std::lround(bottom * oy)), 0, h - T);
            const int xe[4] = {0, L, w - R, w}, ye[4] = {0, T, h - B, h};  // rows run down
            const int ue[4] = {0, static_cast<int>(us[1]), static_cast<int>(us[2]), tex->w};
            const int ve[4] = {0, static_cast<int>(vs[2]), static_cast<int>(vs[1]), tex->h};
            SDL_Rect pieces[9];
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    SDL_Rect& q = pieces[j * 3 + i];
                    q = {ue[i], ve[j], ue[i + 1] - ue[i], ve[j + 1] - ve[j]};
                    // A piece with no output or no texels is left out.
                    if (xe[i + 1] <= xe[i] || ye[j + 1] <= ye[j]) q.w = 0;
                }
            const int edges[4] = {L, R, T, B};
            if (w > 0 && h > 0) {
                // In software the colour goes in while the pieces are laid: one pass instead of
                // a tinted copy made of the result (the same pixels).
                const bool tintIn = makingCopies();
                const SDL_Color tint = tintIn ? sdlColor(c) : SDL_Color{255, 255, 255, 255};
                if (const Texture* done = slicedTexture(*tex, sp.path, w, h, edges, pieces, tint)) {
                    Placed p;
                    p.dst = {X0, Y0, static_cast<float>(w), static_cast<float>(h)};
                    p.center = {whole.dst.x + whole.center.x - X0, whole.dst.y + whole.center.y - Y0};
                    copy(*done, nullptr, p, tintIn ? Color{1, 1, 1, 1} : c);
                    return;
                }
            }
        }
        // Otherwise nine copies on whole output pixels, each edge shared by both neighbours (copies
        // are several times cheaper than triangles in software).
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                Rect part{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
                const int sx = static_cast<int>(us[i]), sy = static_cast<int>(vs[j + 1]);
                SDL_Rect src{sx, sy, static_cast<int>(us[i + 1]) - sx, static_cast<int>(vs[j]) - sy};
                if (part.w <= 0 || part.h <= 0 || src.w <= 0 || src.h <= 0) continue;
                Placed piece = place(t, part);
                const float x0 = std::round(piece.dst.x), y0 = std::round(piece.dst.y);
                piece.dst = {x0, y0, std::round(piece.dst.x + piece.dst.w) - x0, std::round(piece.dst.y + piece.dst.h) - y0};
                copy(*tex, &src, piece, c);
            }
        return;
    }
    // Turned: one grid of 4 × 4 shared corners, so that neighbouring pieces meet exactly.
    const SDL_Color tint = sdlColor(c);
    Item it;
    it.kind = Item::Kind::Geometry;
    it.exact = false;
    it.texture = tex->texture;
    it.textureId = tex->id;
    it.color = tint;
    it.firstVertex = static_cast<int>(verts_.size());
    it.firstIndex = static_cast<int>(indices_.size());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vec2 out = box_.toOutput(t.localToWorld({xs[i], ys[j], 0}).xy());
            verts_.push_back(SDL_Vertex{{out.x, out.y}, tint, {us[i] / tw, vs[j] / th}});
            x0 = std::min(x0, out.x), y0 = std::min(y0, out.y), x1 = std::max(x1, out.x), y1 = std::max(y1, out.y);
        }
    it.vertexCount = 16;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            const int q = j * 4 + i;  // counted from the item's first vertex
            for (int v : {q, q + 1, q + 5, q, q + 5, q + 4}) indices_.push_back(v);
        }
    it.indexCount = static_cast<int>(indices_.size()) - it.firstIndex;
    it.bounds = outerPixels(x0, y0, x1, y1);
    if (it.indexCount > 0) push(it);
}

// The nine pieces laid out by drawSliced, drawn unblended so that the picture's own pixels land
// in the texture; null where render targets are missing (the caller draws the pieces instead).
const SdlRenderer::Texture* SdlRenderer::slicedTexture(const Texture& picture, const std::string& path, int w, int h,
                                                               const int edges[4], const SDL_Rect src[9], SDL_Color tint) {
    for (Sliced& e : sliced_) {
        if (e.w != w || e.h != h || e.texW != picture.w || e.texH != picture.h || e.left != edges[0] || e.right != edges[1] ||
            e.top != edges[2] || e.bottom != edges[3] || !same(e.tint, tint) || e.path != path)
            continue;
        bool same = true;
        for (int i = 0; i < 9 && same; ++i) same = SDL_RectEquals(&src[i], &e.src[i]) || (src[i].w == 0 && e.src[i].w == 0);
        if (!same) continue;
        e.tex.lastUsed = frame_;
        return &e.tex;
    }
    if (!SDL_RenderTargetSupported(renderer_)) return nullptr;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    fitSlicedCache(bytes);
    SDL_Texture* before = nullptr;
    SDL_Texture* out = beginTarget(SDL_PIXELFORMAT_ARGB8888, w, h, before);
    if (!out) return nullptr;
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(picture.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(picture.texture, tint.a);
    const int xe[4] = {0, edges[0], w - edges[1], w}, ye[4] = {0, edges[2], h - edges[3], h};
    bool covered = true;  // no piece left out where it has room: then an opaque picture stays opaque
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const SDL_Rect& q = src[j * 3 + i];
            SDL_Rect dst{xe[i], ye[j], xe[i + 1] - xe[i], ye[j + 1] - ye[j]};
            if (q.w <= 0 || q.h <= 0) {
                if (dst.w > 0 && dst.h > 0) covered = false;
                continue;
            }
            // A middle of one colour (a panel's, a card's) stretches to that colour exactly: a fill,
            // many times cheaper than stretching.
            if (SDL_Color one; i == 1 && j == 1 && oneColour(picture.pixels, q, one)) {
                SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(one.r * tint.r / 255), static_cast<Uint8>(one.g * tint.g / 255),
                                       static_cast<Uint8>(one.b * tint.b / 255), static_cast<Uint8>(one.a * tint.a / 255));
                SDL_RenderFillRect(renderer_, &dst);
                continue;
            }
            SDL_RenderCopy(renderer_, picture.texture, &q, &dst);
        }
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(picture.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(picture.texture, 255);
    SDL_SetRenderTarget(renderer_, before);
    SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(out, SDL_ScaleModeLinear);
    if (sliced_.capacity() == 0) {
        // Entries made ready at once, and dropped ones reused: a new card or a new size in play
        // costs no allocation.
        sliced_.reserve(kSlicedEntries);
        spareSliced_.resize(kSlicedEntries);
        for (Sliced& spare : spareSliced_) spare.path.reserve(256);
    }
    if (spareSliced_.empty()) spareSliced_.emplace_back();
    Sliced e = std::move(spareSliced_.back());
    spareSliced_.pop_back();
    e.path.assign(path);
    e.texW = picture.w, e.texH = picture.h, e.w = w, e.h = h;
    e.left = edges[0], e.right = edges[1], e.top = edges[2], e.bottom = edges[3];
    e.tint = tint;
    std::copy(src, src + 9, e.src);
    e.tex = Texture{out, w, h, frame_, nextTextureId_++, picture.opaque && covered && tint.a == 255, {0, 0, w, h}};
    sliced_.push_back(std::move(e));
    slicedBytes_ += bytes;
    return &sliced_.back().tex;
}

void SdlRenderer::dropSliced(size_t index) {
    Sliced& e = sliced_[index];
    SDL_DestroyTexture(e.tex.texture);
    slicedBytes_ -= static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4;
    if (index + 1 != sliced_.size()) std::swap(e, sliced_.back());
    if (spareSliced_.size() < spareSliced_.capacity()) spareSliced_.push_back(std::move(sliced_.back()));
    sliced_.pop_back();
}

// As fitTextCache: those drawn this frame stay. Bounded in number too, so that an image changing
// size every frame reuses entries instead of adding them.
void SdlRenderer::fitSlicedCache(size_t incoming) {
    while (slicedBytes_ + incoming > slicedCacheLimit_ || sliced_.size() >= kSlicedEntries) {
        const size_t oldest = leastRecentlyDrawn(sliced_, frame_);
        if (oldest == sliced_.size()) return;
        dropSliced(oldest);
    }
}

void SdlRenderer::evictSliced() {
    for (size_t i = sliced_.size(); i-- > 0;)
        if (sliced_[i].tex.lastUsed + kSlicedKeepFrames < frame_) dropSliced(i);
}

}  // namespace zy
