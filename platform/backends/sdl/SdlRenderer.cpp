#include "platform/backends/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/backends/sdl/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

namespace zy {
namespace {

constexpr uint64_t kTextKeepFrames = 120;
constexpr uint64_t kPictureKeepFrames = 600;
constexpr size_t kSlicedEntries = 64;
constexpr size_t kBakedEntries = 256;
constexpr int kShadeTile = 256;
constexpr size_t kShadeTiles = 8;
constexpr int kMaxPixelSize = 1024;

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

// The entry drawn longest ago, not in the current frame; the size of the list when there is none.
template <class Entry>
size_t leastRecentlyDrawn(const std::vector<Entry>& entries, uint64_t frame) {
    size_t oldest = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tex.lastUsed < frame && (oldest == entries.size() || entries[i].tex.lastUsed < entries[oldest].tex.lastUsed))
            oldest = i;
    return oldest;
}

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255)); }
SDL_Color sdlColor(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }

bool isSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".svg";
}

bool intersects(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool contains(const SDL_Rect& outer, const SDL_Rect& in) {
    return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
}
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
SDL_Rect clipTo(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r{};
    if (!SDL_IntersectRect(&a, &b, &r)) return {};
    return r;
}
bool same(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Pixels a float rect may touch, and pixels it surely covers: the backend's rounding is not ours
// to know, so one pixel either way.
SDL_Rect outerPixels(float x0, float y0, float x1, float y1) {
    int a = static_cast<int>(std::floor(x0)) - 1, b = static_cast<int>(std::floor(y0)) - 1;
    int c = static_cast<int>(std::ceil(x1)) + 1, d = static_cast<int>(std::ceil(y1)) + 1;
    return {a, b, c - a, d - b};
}
SDL_Rect innerPixels(const SDL_FRect& f) {
    int a = static_cast<int>(std::ceil(f.x)) + 1, b = static_cast<int>(std::ceil(f.y)) + 1;
    int c = static_cast<int>(std::floor(f.x + f.w)) - 1, d = static_cast<int>(std::floor(f.y + f.h)) - 1;
    if (c <= a || d <= b) return {};
    return {a, b, c - a, d - b};
}

// The smallest rect holding every pixel with some alpha; empty when there is none.
SDL_Rect inkRect(SDL_Surface* s) {
    if (!s || !s->format->Amask || s->format->BytesPerPixel != 4) return {0, 0, s ? s->w : 0, s ? s->h : 0};
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return {0, 0, s->w, s->h};
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    const Uint32 mask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] & mask) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool surfaceOpaque(SDL_Surface* s) {
    if (!s || !s->format->Amask) return s != nullptr;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    const SDL_PixelFormat* f = s->format;
    for (int y = 0; y < s->h && opaque; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 px = 0;
            std::memcpy(&px, row + x * f->BytesPerPixel, std::min<int>(4, f->BytesPerPixel));
            if ((px & f->Amask) != f->Amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

int wrappedAlign(float alignX) {
    if (alignX < 0.25f) return TTF_WRAPPED_ALIGN_LEFT;
    if (alignX > 0.75f) return TTF_WRAPPED_ALIGN_RIGHT;
    return TTF_WRAPPED_ALIGN_CENTER;
}

// Checks the face inside a collection by its family name, and looks for the right one when
// fontconfig's index does not lead there (index 0 of the CJK collection draws Japanese shapes).
// Returns the face opened (at 16 px), to be kept: a CJK face is slow to open.
TTF_Font* confirmFace(FontFace& face) {
    TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), 16, face.index);
    if (!f) {
        Log::warning("cannot open " + face.path + " face " + std::to_string(face.index) + ": " + TTF_GetError());
        face = {};
        return nullptr;
    }
    const char* name = TTF_FontFaceFamilyName(f);
    std::string fam = name ? name : "";
    long faces = TTF_FontFaces(f);
    if (face.family == fam) return f;
    TTF_CloseFont(f);
    for (long i = 0; i < faces; ++i) {
        TTF_Font* g = TTF_OpenFontIndex(face.path.c_str(), 16, i);
        if (!g) continue;
        const char* name = TTF_FontFaceFamilyName(g);
        bool same = name && face.family == name;
        if (same) {
            Log::warning("face " + std::to_string(face.index) + " of " + face.path + " is not " + face.family + "; using face " + std::to_string(i));
            face.index = static_cast<int>(i);
            return g;
        }
        TTF_CloseFont(g);
    }
    return nullptr;
}

}  // namespace

Letterbox Letterbox::fit(Vec2 reference, int outputW, int outputH) {
    Letterbox b;
    b.reference = reference;
    b.outputW = outputW;
    b.outputH = outputH;
    if (reference.x <= 0 || reference.y <= 0 || outputW <= 0 || outputH <= 0) return b;
    b.scale = std::min(static_cast<float>(outputW) / reference.x, static_cast<float>(outputH) / reference.y);
    b.offsetX = (static_cast<float>(outputW) - reference.x * b.scale) / 2;
    b.offsetY = (static_cast<float>(outputH) - reference.y * b.scale) / 2;
    return b;
}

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
        if (kind != o.kind || textureId != o.textureId || flip != o.flip || !same(color, o.color) || angle != o.angle ||
            wholeSource != o.wholeSource)
            return false;
        if (!wholeSource && (src.x != o.src.x || src.y != o.src.y || src.w != o.src.w || src.h != o.src.h)) return false;
        if (kind == Kind::Geometry) {
            if (vertexCount != o.vertexCount || indexCount != o.indexCount) return false;
            for (int i = 0; i < vertexCount; ++i) {
                const SDL_Vertex& a = verts[static_cast<size_t>(firstVertex + i)];
                const SDL_Vertex& b = oVerts[static_cast<size_t>(o.firstVertex + i)];
                if (a.position.x != b.position.x || a.position.y != b.position.y || !same(a.color, b.color) ||
                    a.tex_coord.x != b.tex_coord.x || a.tex_coord.y != b.tex_coord.y)
                    return false;
            }
            return std::equal(idx.begin() + firstIndex, idx.begin() + firstIndex + indexCount, oIdx.begin() + o.firstIndex);
        }
        return dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && center.x == o.center.x &&
               center.y == o.center.y;
    }
};

size_t SdlRenderer::TextKeyHash::operator()(const TextKeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    for (int v : {k.px, k.wrap, k.align * 2 + (k.bold ? 1 : 0)}) h = (h ^ static_cast<size_t>(v)) * 1099511628211ull;
    return h;
}

size_t SdlRenderer::PictureKeyHash::operator()(const PictureKeyView& k) const {
    return (std::hash<std::string_view>{}(k.path) ^ static_cast<size_t>(k.bucket)) * 1099511628211ull;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : SdlRenderer(renderer, findTextFaces()) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, TextFaces faces) : renderer_(renderer) {
    white_.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (white_.texture) {
        const Uint32 px = 0xffffffffu;
        SDL_UpdateTexture(white_.texture, nullptr, &px, 4);
        SDL_SetTextureBlendMode(white_.texture, SDL_BLENDMODE_BLEND);
    }
    white_.w = white_.h = 1;
    white_.id = nextTextureId_++;
    white_.opaque = true;
    white_.ink = {0, 0, 1, 1};
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::string_view(info.name) == "software";
    if (SDL_Window* window = software_ ? SDL_RenderGetWindow(renderer_) : nullptr) outputFormat_ = SDL_GetWindowPixelFormat(window);
    shadeTiles_.reserve(kShadeTiles);
    // Room for a busy frame, so that steady frames find their buffers grown already.
    for (auto* v : {&items_, &drawn_}) v->reserve(512);
    overlay_.reserve(32);
    for (auto* v : {&verts_, &drawnVerts_}) v->reserve(1024);
    for (auto* v : {&indices_, &drawnIndices_}) v->reserve(3072);
    steps_.reserve(128);
    baked_.reserve(kBakedEntries);
    superseded_.reserve(256);
    damage_.reserve(64);
    overlayDamage_.reserve(8);
    // Spare entries for texts that change every frame (a score counting up).
    texts_.reserve(1024);
    spareTexts_.reserve(256);
    for (int i = 0; i < 128; ++i) {
        TextKey k;
        k.px = -1 - i;
        k.text.reserve(256);
        texts_.emplace(std::move(k), Texture{});
    }
    while (!texts_.empty()) spareTexts_.push_back(texts_.extract(texts_.begin()));
    pictures_.reserve(512);
    sparePictures_.reserve(128);
    for (int i = 0; i < 64; ++i) {
        PictureKey k;
        k.bucket = -1 - i;
        k.path.reserve(256);
        pictures_.emplace(std::move(k), Texture{});
    }
    while (!pictures_.empty()) sparePictures_.push_back(pictures_.extract(pictures_.begin()));
    adoptFaces(std::move(faces));
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    box_ = Letterbox::fit({720, 1280}, w, h);
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : pictures_) {
        SDL_DestroyTexture(t.texture);
        SDL_FreeSurface(t.pixels);
    }
    for (Sliced& e : sliced_) SDL_DestroyTexture(e.tex.texture);
    for (Baked& e : baked_) SDL_DestroyTexture(e.tex.texture);
    for (ShadeTile& t : shadeTiles_) SDL_DestroyTexture(t.texture);
    if (boldFont_ && boldFont_ != regularFont_) TTF_CloseFont(boldFont_);
    if (regularFont_) TTF_CloseFont(regularFont_);
    if (white_.texture) SDL_DestroyTexture(white_.texture);
    if (canvas_) SDL_DestroyTexture(canvas_);
    if (ttfStarted_) TTF_Quit();
}

SdlRenderer::TextFaces::~TextFaces() {
    if (boldFont) TTF_CloseFont(boldFont);
    if (regularFont) TTF_CloseFont(regularFont);
    if (engine) TTF_Quit();
}

SdlRenderer::TextFaces::TextFaces(TextFaces&& o) noexcept
    : regular(std::move(o.regular)), bold(std::move(o.bold)), regularFont(o.regularFont), boldFont(o.boldFont), engine(o.engine) {
    o.regularFont = o.boldFont = nullptr;
    o.engine = false;
}

SdlRenderer::TextFaces SdlRenderer::findTextFaces() {
    TextFaces out;
    if (TTF_Init() != 0) {
        Log::error(std::string("the font engine did not start: ") + TTF_GetError() + "; no text is drawn");
        return out;
    }
    out.engine = true;
    FontLookups lookups;
    if (auto face = findFontFace(kTextFamily, kTextLanguage, false)) {
        out.regular = *face;
        out.regularFont = confirmFace(out.regular);
    }
    if (out.regular.path.empty()) {
        Log::error(std::string("no font draws Traditional Chinese; install fonts-noto-cjk. No text is drawn"));
        return out;
    }
    out.bold = out.regular;
    out.bold.bold = false;
    if (auto face = findFontFace(kTextFamily, kTextLanguage, true); face && face->bold) {
        TTF_Font* f = confirmFace(*face);
        if (!face->path.empty()) {
            out.bold = *face;
            out.boldFont = f;
        } else if (f) {
            TTF_CloseFont(f);
        }
    }
    Log::info("text face: " + out.regular.family + " (" + out.regular.path + " #" + std::to_string(out.regular.index) + "), bold " +
              (out.bold.bold ? out.bold.path + " #" + std::to_string(out.bold.index) : std::string("synthesised")));
    return out;
}

void SdlRenderer::adoptFaces(TextFaces faces) {
    regular_ = faces.regular;
    bold_ = faces.bold;
    regularFont_ = faces.regularFont;
    boldFont_ = faces.boldFont;
    regularPx_ = boldPx_ = 16;
    ttfStarted_ = faces.engine;
    faces.regularFont = faces.boldFont = nullptr;
    faces.engine = false;
}

TTF_Font* SdlRenderer::font(int px, bool bold) {
    // Without a bold face of its own, bold is the regular face emboldened: the same font.
    const bool own = bold && bold_.bold;
    const FontFace& face = own ? bold_ : regular_;
    TTF_Font*& slot = own ? boldFont_ : regularFont_;
    int& size = own ? boldPx_ : regularPx_;
    if (!slot) {
        slot = TTF_OpenFontIndex(face.path.c_str(), px, face.index);
        if (!slot) {
            Log::error("cannot open " + face.path + " at " + std::to_string(px) + " px: " + TTF_GetError());
            return nullptr;
        }
        size = px;
    } else if (size != px) {
        if (TTF_SetFontSize(slot, px) != 0) {
            Log::error("cannot size " + face.path + " to " + std::to_string(px) + " px: " + TTF_GetError());
            return nullptr;
        }
        size = px;
    }
    if (!own) {
        int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
        if (TTF_GetFontStyle(slot) != style) TTF_SetFontStyle(slot, style);
    }
    return slot;
}

int SdlRenderer::svgBucket(float px) {
    if (!(px > 16)) return 16;
    int k = static_cast<int>(std::ceil(4 * std::log2(px / 16) - 1e-4));
    return std::min(4096, static_cast<int>(std::lround(16 * std::exp2(k / 4.0))));
}

const SdlRenderer::Texture* SdlRenderer::picture(const Sprite& sprite, float drawnW, float drawnH, bool keepPixels) {
    bool svg = isSvg(sprite.path);
    int bucket = svg ? svgBucket(std::max(std::fabs(drawnW), std::fabs(drawnH))) : 0;
    if (auto it = pictures_.find(PictureKeyView{sprite.path, bucket}); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    if (failedPictures_.count(sprite.path)) return nullptr;
    SDL_Surface* surface = nullptr;
    if (svg) {
        // The longer side gets the bucket; the other follows the picture's own proportions.
        float aspect = sprite.width > 0 && sprite.height > 0 ? static_cast<float>(sprite.width) / static_cast<float>(sprite.height)
                                                             : (drawnH != 0 ? std::fabs(drawnW / drawnH) : 1.0f);
        int w = aspect >= 1 ? bucket : std::max(1, static_cast<int>(std::lround(bucket * aspect)));
        int h = aspect >= 1 ? std::max(1, static_cast<int>(std::lround(bucket / aspect))) : bucket;
        if (SDL_RWops* rw = SDL_RWFromFile(sprite.path.c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(rw, w, h);
            SDL_RWclose(rw);
        }
    } else {
        surface = IMG_Load(sprite.path.c_str());
    }
    SDL_Texture* tex = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    if (!tex) {
        Log::error("cannot draw the picture " + sprite.path + ": " + IMG_GetError());
        failedPictures_[sprite.path] = true;
        if (surface) SDL_FreeSurface(surface);
        return nullptr;
    }
    ++stats_.spriteLoads;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    Texture value{tex, surface->w, surface->h, frame_, nextTextureId_++, surfaceOpaque(surface), {0, 0, surface->w, surface->h}};
    if (keepPixels) value.pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    PictureCache::iterator it;
    if (!sparePictures_.empty()) {
        PictureCache::node_type node = std::move(sparePictures_.back());
        sparePictures_.pop_back();
        node.key().path.assign(sprite.path);
        node.key().bucket = bucket;
        node.mapped() = value;
        it = pictures_.insert(std::move(node)).position;
    } else {
        it = pictures_.emplace(PictureKey{sprite.path, bucket}, value).first;
    }
    return &it->second;
}

const SdlRenderer::Texture* SdlRenderer::text(std::string_view s, int px, int wrap, bool bold, float alignX) {
    s = drawnText(s);
    if (s.empty() || !textReady()) return nullptr;
    px = std::clamp(px, 1, kMaxPixelSize);
    int align = wrappedAlign(alignX);
    // Rendered in white and tinted when drawn: a fading or recoloured label keeps its texture.
    TextKeyView key{px, wrap, align, bold, s};
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px, bold);
    if (!f) return nullptr;
    TTF_SetFontWrappedAlign(f, align);
    // The font engine wants a terminated string; labels hand over std::strings, which are.
    SDL_Surface* surface = s.data()[s.size()] == '\0'
                               ? TTF_RenderUTF8_Blended_Wrapped(f, s.data(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap))
                               : TTF_RenderUTF8_Blended_Wrapped(f, std::string(s).c_str(), SDL_Color{255, 255, 255, 255},
                                                                static_cast<Uint32>(wrap));
    ++stats_.textRenders;
    if (!surface) {
        Log::error("cannot render the text \"" + std::string(s) + "\": " + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    int w = surface->w, h = surface->h;
    SDL_Rect ink = inkRect(surface);
    SDL_FreeSurface(surface);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    fitTextCache(bytes);
    Texture value{tex, w, h, frame_, nextTextureId_++, false, ink};
    TextCache::iterator it;
    if (!spareTexts_.empty()) {
        TextCache::node_type node = std::move(spareTexts_.back());
        spareTexts_.pop_back();
        node.key().px = px;
        node.key().wrap = wrap;
        node.key().align = align;
        node.key().bold = bold;
        node.key().text.assign(s);
        node.mapped() = value;
        it = texts_.insert(std::move(node)).position;
    } else {
        it = texts_.emplace(TextKey{px, wrap, align, bold, std::string(s)}, value).first;
    }
    textBytes_ += bytes;
    return &it->second;
}

void SdlRenderer::dropText(TextCache::iterator it) {
    SDL_DestroyTexture(it->second.texture);
    textBytes_ -= static_cast<size_t>(it->second.w) * static_cast<size_t>(it->second.h) * 4;
    TextCache::node_type node = texts_.extract(it);
    if (spareTexts_.size() < spareTexts_.capacity()) spareTexts_.push_back(std::move(node));
}

// The least recently drawn texts go until the new one fits; those of this frame stay, whatever
// they weigh, since they are on the screen.
void SdlRenderer::fitTextCache(size_t incoming) {
    while (textBytes_ + incoming > textCacheLimit_) {
        auto oldest = texts_.end();
        for (auto it = texts_.begin(); it != texts_.end(); ++it)
            if (it->second.lastUsed < frame_ && (oldest == texts_.end() || it->second.lastUsed < oldest->second.lastUsed)) oldest = it;
        if (oldest == texts_.end()) return;
        dropText(oldest);
    }
}

void SdlRenderer::evict() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        auto next = std::next(it);
        if (it->second.lastUsed + kTextKeepFrames < frame_) dropText(it);
        it = next;
    }
    for (size_t i = sliced_.size(); i-- > 0;)
        if (sliced_[i].tex.lastUsed + kPictureKeepFrames < frame_) dropSliced(i);
    for (size_t i = baked_.size(); i-- > 0;)
        if (baked_[i].tex.lastUsed + kTextKeepFrames < frame_) dropBaked(i);
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        auto next = std::next(it);
        if (it->second.lastUsed + kPictureKeepFrames < frame_) {
            SDL_DestroyTexture(it->second.texture);
            SDL_FreeSurface(it->second.pixels);
            PictureCache::node_type node = pictures_.extract(it);
            if (sparePictures_.size() < sparePictures_.capacity()) sparePictures_.push_back(std::move(node));
        }
        it = next;
    }
}

SdlRenderer::Stats SdlRenderer::stats() const {
    Stats s = stats_;
    s.cachedTexts = texts_.size();
    s.cachedPictures = pictures_.size();
    s.cachedTextBytes = textBytes_;
    s.cachedSlicedBytes = slicedBytes_;
    s.cachedBakedBytes = bakedBytes_;
    return s;
}

Letterbox SdlRenderer::letterboxFor(Vec2 reference) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Letterbox::fit(reference, w, h);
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

void SdlRenderer::fillReference(Rect r, Color c) {
    Vec2 a = box_.toOutput({r.x, r.y + r.h});
    Placed p;
    p.dst = {a.x, a.y, r.w * box_.scale, r.h * box_.scale};
    fillRect(p, c);
}

// A pie of the rect around its centre: a triangle fan from the centre to points on the rect's edge,
// with the corners inserted so that the edges stay straight.
void SdlRenderer::drawRadial(const Transform& t, Rect r, const Texture* tex, Color c, float amount, int origin,
                                 bool clockwise) {
    if (amount <= 0 || c.a <= 0) return;
    constexpr float kPi = std::numbers::pi_v<float>;
    const float start[] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
    float a0 = start[std::clamp(origin, 0, 3)];
    float dir = clockwise ? -1.0f : 1.0f;  // y up: clockwise turns towards negative angles
    float sweep = amount * 2 * kPi;
    Vec2 centre = r.center();
    float hw = r.w / 2, hh = r.h / 2;

    std::vector<float>& steps = steps_;
    steps.clear();
    int n = std::max(2, static_cast<int>(std::ceil(sweep / (kPi / 36))));
    for (int i = 0; i <= n; ++i) steps.push_back(sweep * static_cast<float>(i) / static_cast<float>(n));
    for (float cx : {hw, -hw})
        for (float cy : {hh, -hh}) {
            float off = std::fmod(dir * (std::atan2(cy, cx) - a0) + 4 * kPi, 2 * kPi);
            if (off > 0 && off < sweep) steps.push_back(off);
        }
    std::sort(steps.begin(), steps.end());

    SDL_Color k = sdlColor(c);
    auto vertex = [&](Vec2 local) {
        Vec2 out = box_.toOutput(t.localToWorld({local.x, local.y, 0}).xy());
        float u = (local.x - r.x) / r.w, v = 1 - (local.y - r.y) / r.h;
        return SDL_Vertex{{out.x, out.y}, k, {u, v}};
    };
    Item it;
    it.kind = Item::Kind::Geometry;
    it.exact = false;
    const Texture& texture = tex ? *tex : white_;
    it.texture = texture.texture;
    it.textureId = texture.id;
    it.color = k;
    it.firstVertex = static_cast<int>(verts_.size());
    it.firstIndex = static_cast<int>(indices_.size());
    verts_.push_back(vertex(centre));
    for (float off : steps) {
        float a = a0 + dir * off;
        float dx = std::cos(a), dy = std::sin(a);
        float reach = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        verts_.push_back(vertex({centre.x + dx * reach, centre.y + dy * reach}));
    }
    it.vertexCount = static_cast<int>(verts_.size()) - it.firstVertex;
    for (int i = 1; i + 1 < it.vertexCount; ++i)
        for (int j : {0, i, i + 1}) indices_.push_back(j);  // counted from the item's first vertex
    it.indexCount = static_cast<int>(indices_.size()) - it.firstIndex;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = it.firstVertex; i < it.firstVertex + it.vertexCount; ++i) {
        const SDL_FPoint& q = verts_[static_cast<size_t>(i)].position;
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    it.bounds = outerPixels(x0, y0, x1, y1);
    if (!texture.texture) return;
    push(it);
}

void SdlRenderer::drawImage(const Image& img, const Transform& t) {
    Rect r = t.rect();
    Color c = img.drawColor();
    if (!(r.w > 0 && r.h > 0) || c.a <= 0) return;
    if (img.sprite && img.border.any() && img.fillMethod == Image::Fill::None) return drawSliced(img, t, r, c);
    const Texture* tex = nullptr;
    if (img.sprite) {
        const Sprite& sp = *img.sprite;
        if (img.preserveAspect && sp.width > 0 && sp.height > 0) {
            float fit = std::min(r.w / static_cast<float>(sp.width), r.h / static_cast<float>(sp.height));
            float w = sp.width * fit, h = sp.height * fit;
            r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
        }
        Placed whole = place(t, r);
        tex = picture(sp, whole.dst.w, whole.dst.h);
        if (!tex) return;
    }
    Image::Fill fill = img.fillMethod;
    float a = img.fillAmount();
    if (fill != Image::Fill::None && a <= 0) return;
    if (fill == Image::Fill::Radial && a < 1) return drawRadial(t, r, tex, c, a, img.fillOrigin, img.fillClockwise);

    int tw = tex ? tex->w : 1, th = tex ? tex->h : 1;
    SDL_Rect src{0, 0, tw, th};
    Rect part = r;
    bool far = img.fillOrigin == 1;  // right for horizontal, top for vertical
    if (fill == Image::Fill::Horizontal && a < 1) {
        part.w = r.w * a;
        if (far) part.x = r.x + r.w - part.w;
        src.w = std::max(1, static_cast<int>(std::lround(tw * a)));
        if (far) src.x = tw - src.w;
    } else if (fill == Image::Fill::Vertical && a < 1) {
        part.h = r.h * a;
        if (far) part.y = r.y + r.h - part.h;
        src.h = std::max(1, static_cast<int>(std::lround(th * a)));
        if (!far) src.y = th - src.h;  // texture rows run downwards
    }
    Placed p = place(t, part);
    if (tex) copy(*tex, &src, p, c);
    else fillRect(p, c);
}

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

void SdlRenderer::drawText(const Text& txt, const Transform& t) {
    if (txt.text.empty() || txt.color.a <= 0) return;
    Rect r = t.rect();
    if (!(r.w > 0 && r.h > 0)) return;
    Placed area = place(t, r);
    int px = static_cast<int>(std::lround(txt.fontSize * box_.scale * std::fabs(t.lossyScale().y)));
    if (px < 1) return;
    int wrap = txt.wrap ? std::max(1, static_cast<int>(std::floor(area.dst.w))) : 0;
    float ax = txt.alignX(), ay = txt.alignY();
    const Texture* tex = text(txt.text, px, wrap, txt.bold, ax);
    if (!tex) return;
    SDL_FPoint pivot{area.dst.x + area.center.x, area.dst.y + area.center.y};
    Placed p;
    // Whole pixels: glyphs sampled between pixels would blur.
    p.dst = {std::round(area.dst.x + (area.dst.w - static_cast<float>(tex->w)) * ax),
             std::round(area.dst.y + (area.dst.h - static_cast<float>(tex->h)) * (1 - ay)), static_cast<float>(tex->w),
             static_cast<float>(tex->h)};
    p.center = {pivot.x - p.dst.x, pivot.y - p.dst.y};
    p.angle = area.angle;
    copy(*tex, nullptr, p, txt.color);
}

void SdlRenderer::drawTextMesh(const TextMesh& mesh, const Transform& t) {
    if (mesh.text.empty() || mesh.color.a <= 0) return;
    int px = static_cast<int>(std::lround(mesh.fontSize * box_.scale * std::fabs(t.lossyScale().y)));
    if (px < 1) return;
    float ax = mesh.anchorX();
    const Texture* tex = text(mesh.text, px, 0, false, ax);
    if (!tex) return;
    Vec2 at = box_.toOutput(t.position().xy());
    Placed p;
    p.dst = {std::round(at.x - static_cast<float>(tex->w) * ax), std::round(at.y - static_cast<float>(tex->h) / 2),
             static_cast<float>(tex->w), static_cast<float>(tex->h)};
    p.center = {at.x - p.dst.x, at.y - p.dst.y};
    p.angle = -t.worldRotationZ();
    copy(*tex, nullptr, p, mesh.color);
}

void SdlRenderer::drawSprite(const SpriteRenderer& sr, const Transform& t) {
    if (!sr.sprite || sr.color.a <= 0) return;
    Placed p = place(t, {-sr.size.x / 2, -sr.size.y / 2, sr.size.x, sr.size.y});
    const Texture* tex = picture(*sr.sprite, p.dst.w, p.dst.h);
    if (tex) copy(*tex, nullptr, p, sr.color, sr.flipX, sr.flipY);
}

void SdlRenderer::drawObject(SceneObject& o) {
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    const Transform& t = o.transform();
    for (auto& c : o.components()) {
        Component* comp = c.get();
        if (!comp->activeAndEnabled() || comp->destroying()) continue;
        if (auto* img = dynamic_cast<Image*>(comp)) drawImage(*img, t);
        else if (auto* txt = dynamic_cast<Text*>(comp)) drawText(*txt, t);
        else if (auto* mesh = dynamic_cast<TextMesh*>(comp)) drawTextMesh(*mesh, t);
        else if (auto* sr = dynamic_cast<SpriteRenderer*>(comp)) drawSprite(*sr, t);
    }
    for (SceneObject* child : o.children()) drawObject(*child);
}

void SdlRenderer::textIn(std::string_view s, Rect r, float refSize, float ax, float ay, bool bold, Color c) {
    int px = static_cast<int>(std::lround(refSize * box_.scale));
    const Texture* tex = text(s, px, std::max(1, static_cast<int>(r.w * box_.scale)), bold, ax);
    if (!tex) return;
    Vec2 a = box_.toOutput({r.x, r.y + r.h});
    float w = r.w * box_.scale, h = r.h * box_.scale;
    Placed p;
    p.dst = {std::round(a.x + (w - static_cast<float>(tex->w)) * ax), std::round(a.y + (h - static_cast<float>(tex->h)) * (1 - ay)),
             static_cast<float>(tex->w), static_cast<float>(tex->h)};
    copy(*tex, nullptr, p, c);
}

void SdlRenderer::drawAds() {
    const Color white{1, 1, 1, 1}, ink{0.1f, 0.1f, 0.12f, 1};
    auto badge = [&](const std::string& rating, Rect r) {
        fillReference(r, white);
        textIn(rating, r, r.h * 0.6f, 0.5f, 0.5f, true, ink);
    };
    ads_->shownBanners(banners_);
    for (auto& b : banners_) {
        Rect r = b.rect;
        fillReference(r, b.creative->color);
        textIn("字遊推薦", {r.x + 20, r.y + r.h - 30, 200, 26}, 18, 0, 0.5f, false, white.withAlpha(0.8f));
        textIn(b.creative->title, {r.x + 20, r.y + r.h * 0.32f, r.w - 140, r.h * 0.4f}, 32, 0, 0.5f, true, white);
        textIn(b.creative->text, {r.x + 20, r.y + 4, r.w - 140, r.h * 0.32f}, 22, 0, 0.5f, false, white);
        badge(b.creative->rating, {r.x + r.w - 90, r.y + (r.h - 60) / 2, 60, 60});
    }
    const HouseCreative* ad = ads_->overlayCreative();
    if (!ad) return;
    Vec2 screen = ads_->screen();
    fillReference({0, 0, screen.x, screen.y}, {0, 0, 0, 0.78f});
    Rect card = ads_->overlayCard();
    fillReference(card, ad->color);
    textIn("字遊推薦", {card.x + 30, card.y + card.h - 70, card.w - 60, 50}, 26, 0, 0.5f, false, white.withAlpha(0.85f));
    textIn(ad->title, {card.x + 30, card.y + card.h * 0.55f, card.w - 60, card.h * 0.25f}, 64, 0.5f, 0.5f, true, white);
    textIn(ad->text, {card.x + 40, card.y + card.h * 0.3f, card.w - 80, card.h * 0.25f}, 36, 0.5f, 1, false, white);
    Rect cta{card.x + card.w / 2 - 170, card.y + 60, 340, 100};
    fillReference(cta, white);
    textIn("立即前往", cta, 40, 0.5f, 0.5f, true, ad->color);
    badge(ad->rating, {card.x + card.w - 100, card.y + card.h - 100, 70, 70});
    Rect close = ads_->closeButton();
    fillReference(close, white);
    textIn("關閉", close, 36, 0.5f, 0.5f, true, ink);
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

void SdlRenderer::drawScene(World& world) {
    ++frame_;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    box_ = Letterbox::fit(world.referenceSize(), w, h);
    Vec2 ref = world.referenceSize();
    SDL_Rect area{static_cast<int>(std::lround(box_.offsetX)), static_cast<int>(std::lround(box_.offsetY)),
                  static_cast<int>(std::lround(ref.x * box_.scale)), static_cast<int>(std::lround(ref.y * box_.scale))};
    SDL_Color bg = sdlColor(clearColor);
    bg.a = 255;
    bool full = fullNext_ || w != lastW_ || h != lastH_ || !SDL_RectEquals(&area, &lastArea_) || !same(bg, lastClear_);
    if (!software_ && keepsOutput_ && (!canvas_ || canvasW_ != w || canvasH_ != h)) {
        if (canvas_) SDL_DestroyTexture(canvas_);
        canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(1, w), std::max(1, h));
        if (canvas_) SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
        canvasW_ = w, canvasH_ = h;
        full = true;
    }
    // Without a canvas the output is not kept from one present to the next.
    if ((!software_ && !canvas_) || !keepsOutput_) full = true;

    items_.clear();
    verts_.clear();
    indices_.clear();
    Item base;
    base.kind = Item::Kind::Fill;
    base.color = bg;
    base.dst = {static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.w), static_cast<float>(area.h)};
    base.bounds = base.inner = area;
    base.opaque = true;
    items_.push_back(base);
    for (SceneObject* root : world.roots()) drawObject(*root);
    if (ads_) drawAds();
    findDamage(area, full);
    stats_.opaqueFillPixels = stats_.blendedFillPixels = stats_.copyPixels = stats_.tintedCopyPixels = stats_.otherPixels = 0;

    if (canvas_) SDL_SetRenderTarget(renderer_, canvas_);
    if (full) {
        // The bars; the screen's colour is the first item.
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const SDL_Rect bars[] = {{0, 0, w, area.y},
                                 {0, area.y + area.h, w, h - area.y - area.h},
                                 {0, area.y, area.x, area.h},
                                 {area.x + area.w, area.y, w - area.x - area.w, area.h}};
        for (const SDL_Rect& b : bars)
            if (b.w > 0 && b.h > 0) SDL_RenderFillRect(renderer_, &b);
    }
    for (const SDL_Rect& d : damage_) rasterise(items_, d, 0);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (canvas_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
    }
    changed_ = !damage_.empty() || full;
    dropSuperseded();
    std::swap(items_, drawn_);
    std::swap(verts_, drawnVerts_);
    std::swap(indices_, drawnIndices_);
    fullNext_ = false;
    lastW_ = w, lastH_ = h;
    lastArea_ = area;
    lastClear_ = bg;
    if (frame_ % 60 == 0) evict();
}

// Notices and toasts: drawn at once over the frame, and mended by the next frame where it keeps
// what it drew.
void SdlRenderer::drawOverlay(const SDL_Rect& area) {
    if (overlay_.empty()) return;
    SDL_Rect clip{0, 0, lastW_, lastH_};
    SDL_RenderSetClipRect(renderer_, &clip);
    for (const Item& it : overlay_) {
        drawItem(it);
        if (!software_) continue;
        if (!contains(area, it.bounds)) fullNext_ = true;
        overlayDamage_.push_back(it.bounds);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    overlay_.clear();
}

bool SdlRenderer::overlayShowing() const {
    uint64_t now = SDL_GetTicks64();
    return (!notice_.empty() && now < noticeUntil_) || (!toast_.empty() && now < toastUntil_);
}

void SdlRenderer::showNotice(std::string text, float seconds) {
    notice_ = std::move(text);
    noticeUntil_ = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0.0f, seconds) * 1000);
}

void SdlRenderer::drawNotice() {
    if (notice_.empty() || SDL_GetTicks64() >= noticeUntil_) return;
    Rect r{30, 130, box_.reference.x - 60, 170};
    toOverlay_ = true;
    fillReference(r, {0, 0, 0, 0.82f});
    textIn(notice_, {r.x + 20, r.y + 10, r.w - 40, r.h - 20}, 26, 0.5f, 0.5f, false, {1, 1, 1, 1});
    toOverlay_ = false;
    drawOverlay(lastArea_);
}

namespace {
constexpr float kToastBottom = 112, kToastHeight = 56, kToastTextSize = 26, kToastPadding = 28;
}  // namespace

void SdlRenderer::showToast(std::string text, float seconds) {
    toast_ = std::move(text);
    toastUntil_ = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0.0f, seconds) * 1000);
}

Rect SdlRenderer::toastRect() {
    if (toast_.empty() || SDL_GetTicks64() >= toastUntil_) return {};
    int px = static_cast<int>(std::lround(kToastTextSize * box_.scale));
    const Texture* tex = text(toast_, px, 0, false, 0.5f);
    if (!tex || box_.scale <= 0) return {};
    float w = std::min(static_cast<float>(tex->w) / box_.scale + 2 * kToastPadding, box_.reference.x - 40);
    return {(box_.reference.x - w) / 2, kToastBottom, w, kToastHeight};
}

void SdlRenderer::drawToast() {
    Rect r = toastRect();
    if (!(r.w > 0)) return;
    toOverlay_ = true;
    fillReference(r, {0.08f, 0.09f, 0.1f, 0.8f});
    textIn(toast_, r, kToastTextSize, 0.5f, 0.5f, false, {1, 1, 1, 1});
    toOverlay_ = false;
    drawOverlay(lastArea_);
}

bool SdlRenderer::writePng(const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        Log::error(std::string("nothing to capture: ") + SDL_GetError());
        return false;
    }
    std::vector<Uint8> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, pixels.data(), w * 3) != 0) {
        Log::error(std::string("cannot read the drawn frame back: ") + SDL_GetError());
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    bool ok = s && IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) Log::error("cannot write " + file.string() + ": " + IMG_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

}  // namespace zy
