/*
 * Paints a World through an SDL renderer. One drawScene() call fits the reference area to the
 * output, fills the background, walks the object tree and lays the ads on top. Positions travel
 * from reference units with y up, through box_, to output pixels with y down; place() does this
 * for an object's rect, and copy() or fillRect() paints the result. Pictures and texts are turned
 * into textures held in two caches, stamped with frame_ on use and swept by evict(). The notice
 * and the toast have draw calls of their own, which work with the box_ left by the latest
 * drawScene().
 */
#include "platform/backends/desktop/DesktopRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/backends/desktop/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

namespace zy {
namespace {

// Lifetimes count drawn frames, not seconds, so they stretch when frames come slowly. A dropped
// text is rendered again from its font, while a dropped picture has to be read from its file
// again.
constexpr uint64_t kTextKeepFrames = 120;
constexpr uint64_t kPictureKeepFrames = 600;
// Upper limit for glyph size. A larger request is clamped in text(), and the label then appears at
// the clamped size, because the draw methods take the target size from the texture and do not
// stretch it.
constexpr int kMaxPixelSize = 1024;

// Turns a 0..1 channel into 0..255 with rounding: 0.5 gives 127.5 and so 128. NaN is replaced by 0
// first, because clamp would let it through and lround of NaN has no defined result.
Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255)); }
SDL_Color sdlColor(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }

bool isSvg(const std::string& path) {
    // A shorter path would make size() - 4 wrap around, and substr would throw.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".svg";
}

// SDL_ttf knows three line alignments, so the 0..1 value is split at its quarters: 0.2 is left,
// 0.25 to 0.75 is centre, 0.8 is right. This only lines up the rows inside the texture; the draw
// methods place the texture itself with the exact value.
int wrappedAlign(float alignX) {
    if (alignX < 0.25f) return TTF_WRAPPED_ALIGN_LEFT;
    if (alignX > 0.75f) return TTF_WRAPPED_ALIGN_RIGHT;
    return TTF_WRAPPED_ALIGN_CENTER;
}

// Checks the face inside a collection by its family name, and looks for the right one when
// fontconfig's index does not lead there (index 0 of the CJK collection draws Japanese shapes).
void confirmFace(FontFace& face) {
    // The size of 16 has no influence on the result, since only names and the face count are read.
    // A file that cannot be opened empties the face, and openFaces() tests for that through the
    // path.
    TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), 16, face.index);
    if (!f) {
        Log::warning("cannot open " + face.path + " face " + std::to_string(face.index) + ": " + TTF_GetError());
        face = {};
        return;
    }
    const char* name = TTF_FontFaceFamilyName(f);
    // The name is copied because the font owns the characters and is closed two lines below.
    std::string fam = name ? name : "";
    long faces = TTF_FontFaces(f);
    TTF_CloseFont(f);
    if (face.family == fam) return;
    // If no face of the file carries the wanted family name, the loop ends without a change and
    // the index stays as it was.
    for (long i = 0; i < faces; ++i) {
        TTF_Font* g = TTF_OpenFontIndex(face.path.c_str(), 16, i);
        if (!g) continue;
        const char* name = TTF_FontFaceFamilyName(g);
        bool same = name && face.family == name;
        TTF_CloseFont(g);
        if (same) {
            Log::warning("face " + std::to_string(face.index) + " of " + face.path + " is not " + face.family + "; using face " + std::to_string(i));
            face.index = static_cast<int>(i);
            return;
        }
    }
}

}  // namespace

// Uniform scale that makes the whole reference area fit, centred with bars on the longer side. 720
// × 1280 in 1920 × 1080 gives min(2.667, 0.84375) = 0.84375, so the area is 607.5 wide, offsetX is
// 656.25 and offsetY is 0. With an empty reference or output, scale and offsets keep their
// defaults and nothing is divided by zero.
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

// A rect ready for SDL. dst is the upright rect with positive width and height for a positive box
// scale; mirroring is kept apart in the flip flags because SDL takes it as a flag, not as a
// negative size.
struct DesktopRenderer::Placed {
    SDL_FRect dst{};
    SDL_FPoint center{};  // the pivot, relative to dst
    double angle = 0;  // degrees clockwise on screen
    bool flipX = false, flipY = false;
};

// The renderer is borrowed: it is not destroyed here and has to outlive this object, whose
// textures belong to it.
DesktopRenderer::DesktopRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    // One white pixel, stretched and tinted by copy() for turned fills and used by drawRadial()
    // for pies without a picture.
    white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (white_) {
        const Uint32 px = 0xffffffffu;
        SDL_UpdateTexture(white_, nullptr, &px, 4);
        SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    }
    openFaces();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // A provisional box, so that methods reading box_ before the first drawScene() have something
    // to work with. drawScene() replaces it with the world's own reference size.
    box_ = Letterbox::fit({720, 1280}, w, h);
}

DesktopRenderer::~DesktopRenderer() {
    for (auto* m : {&texts_, &pictures_})
        for (auto& [k, t] : *m) SDL_DestroyTexture(t.texture);
    // Fonts have to be closed before TTF_Quit, which shuts down the library they depend on.
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (white_) SDL_DestroyTexture(white_);
    if (ttfStarted_) TTF_Quit();
}

void DesktopRenderer::openFaces() {
    if (TTF_Init() != 0) {
        Log::error(std::string("the font engine did not start: ") + TTF_GetError() + "; no text is drawn");
        return;
    }
    // Set only after a successful start, so the destructor calls TTF_Quit just when there is
    // something to shut down.
    ttfStarted_ = true;
    FontLookups lookups;
    if (auto face = findFontFace(kTextFamily, kTextLanguage, false)) {
        regular_ = *face;
        confirmFace(regular_);
    }
    if (regular_.path.empty()) {
        Log::error(std::string("no font draws Traditional Chinese; install fonts-noto-cjk. No text is drawn"));
        return;
    }
    // The fallback is the regular face marked as not bold. font() recognises that mark and asks
    // SDL_ttf to thicken the strokes. It is replaced only when the lookup returns a face that
    // really is bold and confirmFace() has not emptied it.
    bold_ = regular_;
    bold_.bold = false;
    if (auto face = findFontFace(kTextFamily, kTextLanguage, true); face && face->bold) {
        confirmFace(*face);
        if (!face->path.empty()) bold_ = *face;
    }
    Log::info("text face: " + regular_.family + " (" + regular_.path + " #" + std::to_string(regular_.index) + "), bold " +
              (bold_.bold ? bold_.path + " #" + std::to_string(bold_.index) : std::string("synthesised")));
}

// Returns an open font for one pixel size and weight, opened on first use and kept until the
// destructor; evict() does not touch fonts. A failed open is not remembered, so the next call
// tries again and logs again.
TTF_Font* DesktopRenderer::font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const FontFace& face = bold ? bold_ : regular_;
    TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), px, face.index);
    if (!f) {
        Log::error("cannot open " + face.path + " at " + std::to_string(px) + " px: " + TTF_GetError());
        return nullptr;
    }
    if (bold && !face.bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    fonts_[key] = f;
    return f;
}

// Rounds a drawn size up to one of a few steps, four per doubling from 16 to 4096, so an SVG that
// grows smoothly is not rasterised anew at each size. For 100 px, 4 × log2(6.25) is about 10.58,
// which rounds up to step 11 and gives 108 px. The comparison is written negated so that NaN also
// ends up at 16.
int DesktopRenderer::svgBucket(float px) {
    if (!(px > 16)) return 16;
    // The small subtraction keeps a size that sits exactly on a step from being lifted to the next
    // one by rounding error: 32 px gives 3.9999, step 4, and so 32 again.
    int k = static_cast<int>(std::ceil(4 * std::log2(px / 16) - 1e-4));
    return std::min(4096, static_cast<int>(std::lround(16 * std::exp2(k / 4.0))));
}

// Returns the cached texture for a sprite, loading it on first use, or null when it cannot be
// drawn. The drawn size matters only for SVG files; other formats share bucket 0 and are loaded at
// their own size. The pointer refers to a map entry: later insertions leave it valid, but evict()
// may remove it, so use it within the same frame.
const DesktopRenderer::Texture* DesktopRenderer::picture(const Sprite& sprite, float drawnW, float drawnH) {
    bool svg = isSvg(sprite.path);
    int bucket = svg ? svgBucket(std::max(std::fabs(drawnW), std::fabs(drawnH))) : 0;
    std::string key = sprite.path + '#' + std::to_string(bucket);
    if (auto it = pictures_.find(key); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    // Failures are remembered by path without the bucket, so a broken file is read and logged once
    // instead of on each frame. Sizes already in the cache are still found above.
    if (failedPictures_.count(sprite.path)) return nullptr;
    SDL_Surface* surface = nullptr;
    if (svg) {
        // The longer side gets the bucket; the other follows the picture's own proportions.
        float aspect = sprite.width > 0 && sprite.height > 0 ? static_cast<float>(sprite.width) / static_cast<float>(sprite.height)
                                                             : (drawnH != 0 ? std::fabs(drawnW / drawnH) : 1.0f);
        // A 200 × 100 sprite in bucket 108 becomes 108 × 54. The minimum of 1 keeps very thin
        // pictures from rounding to an empty side.
        int w = aspect >= 1 ? bucket : std::max(1, static_cast<int>(std::lround(bucket * aspect)));
        int h = aspect >= 1 ? std::max(1, static_cast<int>(std::lround(bucket / aspect))) : bucket;
        if (SDL_RWops* rw = SDL_RWFromFile(sprite.path.c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(rw, w, h);
            // The sized SVG loader does not close the stream it reads, so it is closed here
            // whether or not loading worked.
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
    Texture& t = pictures_[key];
    // Width and height are taken from the surface, so this has to come before the surface is
    // freed.
    t = {tex, surface->w, surface->h, frame_};
    SDL_FreeSurface(surface);
    return &t;
}

// Returns a texture of the rendered string, from the cache when possible, or null for empty text
// or a failure. A wrap of 0 breaks lines at newlines only; otherwise it is the line width in
// output pixels. As with picture(), the pointer is good until evict() runs. Failures are not
// remembered, so a text that cannot be rendered is tried again on each call.
const DesktopRenderer::Texture* DesktopRenderer::text(const std::string& s, int px, int wrap, bool bold, float alignX) {
    if (s.empty() || !textReady()) return nullptr;
    px = std::clamp(px, 1, kMaxPixelSize);
    int align = wrappedAlign(alignX);
    // Rendered in white and tinted when drawn: a fading or recoloured label keeps its texture.
    std::string key = std::to_string(px) + '|' + std::to_string(wrap) + '|' + (bold ? 'b' : 'r') + std::to_string(align) + '|' + s;
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px, bold);
    if (!f) return nullptr;
    // Set before each rendering, because one font object serves labels of different alignment and
    // would keep the previous setting.
    TTF_SetFontWrappedAlign(f, align);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
    ++stats_.textRenders;
    if (!surface) {
        Log::error("cannot render the text \"" + s + "\": " + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    Texture& t = texts_[key];
    t = {tex, w, h, frame_};
    return &t;
}

// Frees textures that have gone unused for longer than their keep time. A text last drawn in frame
// 100 survives the sweep at 180, since 100 + 120 is not below 180, and goes at 240. Pointers
// handed out by text() and picture() may dangle afterwards, so this runs once all drawing of the
// frame is done.
void DesktopRenderer::evict() {
    auto sweep = [&](std::unordered_map<std::string, Texture>& m, uint64_t keep) {
        for (auto it = m.begin(); it != m.end();) {
            if (it->second.lastUsed + keep < frame_) {
                SDL_DestroyTexture(it->second.texture);
                it = m.erase(it);
            } else {
                ++it;
            }
        }
    };
    sweep(texts_, kTextKeepFrames);
    sweep(pictures_, kPictureKeepFrames);
}

// The load and render counters accumulate over the object's life, while the two cache sizes are
// read at the moment of the call.
DesktopRenderer::Stats DesktopRenderer::stats() const {
    Stats s = stats_;
    s.cachedTexts = texts_.size();
    s.cachedPictures = pictures_.size();
    return s;
}

// Computes the box for another reference size from the current output and leaves box_ alone.
Letterbox DesktopRenderer::letterboxFor(Vec2 reference) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Letterbox::fit(reference, w, h);
}

// The object's local rect (relative to its pivot) on the output, before rotation about the pivot.
DesktopRenderer::Placed DesktopRenderer::place(const Transform& t, Rect local) const {
    Vec3 pos = t.position();
    Vec3 s = t.lossyScale();
    Vec2 pivot = box_.toOutput(pos.xy());
    float k = box_.scale;
    // The edges are scaled before they are compared, so a negative scale shows up as swapped
    // edges. A rect from -50 to 50 with scale -2 gives 100 and -100: flipX is set, and after the
    // swap the extent is -100 to 100.
    float x0 = local.x * s.x, x1 = (local.x + local.w) * s.x;
    float y0 = local.y * s.y, y1 = (local.y + local.h) * s.y;
    Placed p;
    p.flipX = x0 > x1;
    p.flipY = y0 > y1;
    if (p.flipX) std::swap(x0, x1);
    if (p.flipY) std::swap(y0, y1);
    // Reference y points up and output y down, so the upper edge y1 becomes the top of dst.
    p.dst = {pivot.x + x0 * k, pivot.y - y1 * k, (x1 - x0) * k, (y1 - y0) * k};
    // SDL expects the turning point relative to dst, not to the output.
    p.center = {pivot.x - p.dst.x, pivot.y - p.dst.y};
    // SDL turns clockwise for positive angles, hence the sign change.
    p.angle = -t.worldRotationZ();
    return p;
}

// Draws a texture, or the src part of it, tinted with c. Colour and alpha are set on each call
// because they stay on the texture, and one cached texture may serve several objects with
// different colours.
void DesktopRenderer::copy(SDL_Texture* tex, const SDL_Rect* src, const Placed& p, Color c, bool flipX, bool flipY) {
    if (!tex || c.a <= 0 || p.dst.w <= 0 || p.dst.h <= 0) return;
    SDL_Color k = sdlColor(c);
    SDL_SetTextureColorMod(tex, k.r, k.g, k.b);
    SDL_SetTextureAlphaMod(tex, k.a);
    // A mirroring scale and a flip flag on the same axis cancel each other, so the flags are
    // compared rather than combined with "or".
    int flip = ((p.flipX != flipX) ? SDL_FLIP_HORIZONTAL : 0) | ((p.flipY != flipY) ? SDL_FLIP_VERTICAL : 0);
    if (p.angle == 0 && flip == 0)
        SDL_RenderCopyF(renderer_, tex, src, &p.dst);
    else
        SDL_RenderCopyExF(renderer_, tex, src, &p.dst, p.angle, &p.center, static_cast<SDL_RendererFlip>(flip));
}

void DesktopRenderer::fillRect(const Placed& p, Color c) {
    if (c.a <= 0) return;
    // SDL's plain fill cannot rotate, so a turned rect is drawn as the stretched white pixel.
    if (p.angle != 0) return copy(white_, nullptr, p, c);
    SDL_Color k = sdlColor(c);
    // Opaque fills copy instead of blending: several times faster in software.
    SDL_SetRenderDrawBlendMode(renderer_, k.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
    SDL_RenderFillRectF(renderer_, &p.dst);
}

void DesktopRenderer::fillReference(Rect r, Color c) {
    // The corner passed on is the upper left one, r.y + r.h, because dst starts at the top on the
    // output.
    Vec2 a = box_.toOutput({r.x, r.y + r.h});
    Placed p;
    p.dst = {a.x, a.y, r.w * box_.scale, r.h * box_.scale};
    fillRect(p, c);
}

// A pie of the rect around its centre: a triangle fan from the centre to points on the rect's edge,
// with the corners inserted so that the edges stay straight.
void DesktopRenderer::drawRadial(const Transform& t, Rect r, const Texture* tex, Color c, float amount, int origin,
                                 bool clockwise) {
    if (amount <= 0 || c.a <= 0) return;
    constexpr float kPi = std::numbers::pi_v<float>;
    const float start[] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
    float a0 = start[std::clamp(origin, 0, 3)];
    float dir = clockwise ? -1.0f : 1.0f;  // y up: clockwise turns towards negative angles
    float sweep = amount * 2 * kPi;
    Vec2 centre = r.center();
    float hw = r.w / 2, hh = r.h / 2;

    std::vector<float> steps;
    // Steps of at most about 5 degrees, and at least two of them. An amount of 0.1 sweeps 36
    // degrees; 36 / 5 = 7.2, so it takes 8 steps.
    int n = std::max(2, static_cast<int>(std::ceil(sweep / (kPi / 36))));
    for (int i = 0; i <= n; ++i) steps.push_back(sweep * static_cast<float>(i) / static_cast<float>(n));
    for (float cx : {hw, -hw})
        for (float cy : {hh, -hh}) {
            // The angle of this corner, measured from the start in the turning direction. Adding
            // 4π keeps the value positive, since fmod would otherwise return negative results. In
            // a square filled clockwise from the top, the upper right corner lies π/4 past the
            // start and is inserted once the sweep is larger than that.
            float off = std::fmod(dir * (std::atan2(cy, cx) - a0) + 4 * kPi, 2 * kPi);
            if (off > 0 && off < sweep) steps.push_back(off);
        }
    // The fan joins neighbouring points, so the corners have to be sorted in among the regular
    // steps.
    std::sort(steps.begin(), steps.end());

    SDL_Color k = sdlColor(c);
    auto vertex = [&](Vec2 local) {
        // Each point goes through the full transform, so rotation and mirroring are already in the
        // vertices and no Placed is needed.
        Vec2 out = box_.toOutput(t.localToWorld({local.x, local.y, 0}).xy());
        float u = (local.x - r.x) / r.w, v = 1 - (local.y - r.y) / r.h;
        return SDL_Vertex{{out.x, out.y}, k, {u, v}};
    };
    std::vector<SDL_Vertex> verts{vertex(centre)};
    for (float off : steps) {
        float a = a0 + dir * off;
        float dx = std::cos(a), dy = std::sin(a);
        // Distance from the centre to the edge along this direction: the nearer of the vertical
        // and the horizontal side. For half sizes of 50 at 45 degrees both give 50 / 0.707 = 70.7,
        // the corner itself. A direction parallel to a side never meets it, so that side counts as
        // very far away.
        float reach = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        verts.push_back(vertex({centre.x + dx * reach, centre.y + dy * reach}));
    }
    std::vector<int> indices;
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
    SDL_Texture* texture = tex ? tex->texture : white_;
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderGeometry(renderer_, texture, verts.data(), static_cast<int>(verts.size()), indices.data(), static_cast<int>(indices.size()));
}

// Picks one of four ways to draw: nine pieces for a bordered sprite without a fill, a pie for a
// partial radial fill, a cropped copy for a sprite, or a plain rect when there is no sprite. A
// bordered sprite with a fill is drawn as one whole picture, and its border is not used.
void DesktopRenderer::drawImage(const Image& img, const Transform& t) {
    Rect r = t.rect();
    Color c = img.drawColor();
    if (!(r.w > 0 && r.h > 0) || c.a <= 0) return;
    if (img.sprite && img.border.any() && img.fillMethod == Image::Fill::None) return drawSliced(img, t, r, c);
    const Texture* tex = nullptr;
    if (img.sprite) {
        const Sprite& sp = *img.sprite;
        if (img.preserveAspect && sp.width > 0 && sp.height > 0) {
            // The smaller ratio fits the sprite inside the rect, centred. A 50 × 50 sprite in a
            // 200 × 100 rect gets fit 2, becomes 100 × 100 and moves 50 to the right.
            float fit = std::min(r.w / static_cast<float>(sp.width), r.h / static_cast<float>(sp.height));
            float w = sp.width * fit, h = sp.height * fit;
            r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
        }
        Placed whole = place(t, r);
        // Requested for the whole rect, not for the filled part, so an SVG bar keeps the same
        // texture while its amount changes.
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
        // Rect and texture are cut by the same share, so the picture is uncovered and not
        // squeezed. With a = 0.25, a rect 200 wide and a texture 80 wide, part.w is 50 and src.w
        // is 20; from the right, they start at 150 and 60. At least one texel column remains for
        // tiny amounts.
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
    if (tex) copy(tex->texture, &src, p, c);
    else fillRect(p, c);
}

// Nine pieces: the corners keep the sprite's own size (times borderScale, shrunk evenly when the
// rect is smaller than two corners), the edges stretch along their side, the middle both ways.
void DesktopRenderer::drawSliced(const Image& img, const Transform& t, Rect r, Color c) {
    const Sprite& sp = *img.sprite;
    if (sp.width <= 0 || sp.height <= 0) return;
    const float sw = static_cast<float>(sp.width), sh = static_cast<float>(sp.height);
    const float k = std::max(std::fabs(img.borderScale), 1e-3f);
    Vec3 s = t.lossyScale();
    // Output pixels per sprite unit in the corners. The picture is requested as if the whole
    // sprite were drawn at that density, because the size of the stretched rect says nothing about
    // how sharp the corners have to be.
    float sharp = box_.scale * k * std::max(std::fabs(s.x), std::fabs(s.y));
    const Texture* tex = picture(sp, sw * sharp, sh * sharp);
    if (!tex) return;
    const ImageBorder& b = img.border;
    float left = b.left * k, right = b.right * k, bottom = b.bottom * k, top = b.top * k;
    // Borders of 30 + 30 in a rect 40 wide are both multiplied by 40 / 60 and become 20 each. The
    // middle column then has no width and is skipped below.
    if (float fx = left + right; fx > r.w) left *= r.w / fx, right *= r.w / fx;
    if (float fy = bottom + top; fy > r.h) bottom *= r.h / fy, top *= r.h / fy;
    const float xs[4] = {r.x, r.x + left, r.x + r.w - right, r.x + r.w};
    const float ys[4] = {r.y, r.y + bottom, r.y + r.h - top, r.y + r.h};  // y up
    // Texels per sprite unit: borders are given in the sprite's own size, but an SVG texture may
    // be larger. For a sprite 64 wide in a texture of 108 the factor is 1.6875, so a left border
    // of 10 ends at 16.875, rounded to texel 17.
    const float tx = static_cast<float>(tex->w) / sw, ty = static_cast<float>(tex->h) / sh;
    const float tw = static_cast<float>(tex->w), th = static_cast<float>(tex->h);
    // Inner edges on whole texels, towards the middle: a texel half of a corner is not stretched.
    const float us[4] = {0, std::ceil(b.left * tx), std::floor(tw - b.right * tx), tw};
    const float vs[4] = {th, std::floor(th - b.bottom * ty), std::ceil(b.top * ty), 0};  // rows run down
    if (t.worldRotationZ() == 0) {
        // Upright: nine copies on whole output pixels, each edge shared by both neighbours (copies
        // are several times cheaper than triangles in software).
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                Rect part{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
                // vs falls while ys rises, so the upper texture row of piece j is vs[j + 1].
                const int sx = static_cast<int>(us[i]), sy = static_cast<int>(vs[j + 1]);
                SDL_Rect src{sx, sy, static_cast<int>(us[i + 1]) - sx, static_cast<int>(vs[j]) - sy};
                if (part.w <= 0 || part.h <= 0 || src.w <= 0 || src.h <= 0) continue;
                Placed piece = place(t, part);
                // The two edges are rounded, and the width is the difference between them. A piece
                // from 10.4 to 20.6 covers 10 to 21, and its neighbour starts at 21. Rounding the
                // width of 10.2 by itself would end the piece at 20 and leave a gap of one pixel.
                const float x0 = std::round(piece.dst.x), y0 = std::round(piece.dst.y);
                piece.dst = {x0, y0, std::round(piece.dst.x + piece.dst.w) - x0, std::round(piece.dst.y + piece.dst.h) - y0};
                copy(tex->texture, &src, piece, c);
            }
        return;
    }
    // Turned: one grid of 4 × 4 shared corners, so that neighbouring pieces meet exactly.
    const SDL_Color tint = sdlColor(c);
    SDL_Vertex verts[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vec2 out = box_.toOutput(t.localToWorld({xs[i], ys[j], 0}).xy());
            verts[j * 4 + i] = SDL_Vertex{{out.x, out.y}, tint, {us[i] / static_cast<float>(tex->w), vs[j] / static_cast<float>(tex->h)}};
        }
    // Nine cells with two triangles each need at most 54 indices; n counts those really used, as
    // cells without width or height are left out.
    int indices[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            const int q = j * 4 + i;
            // Corner q has its right neighbour at q + 1 and the corner above it at q + 4. The
            // middle cell, q = 5, gives the triangles 5, 6, 10 and 5, 10, 9.
            for (int v : {q, q + 1, q + 5, q, q + 5, q + 4}) indices[n++] = v;
        }
    SDL_SetTextureColorMod(tex->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex->texture, 255);
    SDL_RenderGeometry(renderer_, tex->texture, verts, 16, indices, n);
}

void DesktopRenderer::drawText(const Text& txt, const Transform& t) {
    if (txt.text.empty() || txt.color.a <= 0) return;
    Rect r = t.rect();
    if (!(r.w > 0 && r.h > 0)) return;
    Placed area = place(t, r);
    // The glyphs are rendered at their final output size, so the texture is copied one to one.
    // Only the vertical scale counts, and its sign is dropped.
    int px = static_cast<int>(std::lround(txt.fontSize * box_.scale * std::fabs(t.lossyScale().y)));
    if (px < 1) return;
    // The lower limit of 1 matters, because a width of 0 would turn wrapping off.
    int wrap = txt.wrap ? std::max(1, static_cast<int>(std::floor(area.dst.w))) : 0;
    float ax = txt.alignX(), ay = txt.alignY();
    const Texture* tex = text(txt.text, px, wrap, txt.bold, ax);
    if (!tex) return;
    // The text turns about the object's pivot, not about its own middle. The pivot is first taken
    // as a point on the output, then expressed relative to the text's own rect. The flips of area
    // are not carried over, so text on a mirrored object stays readable.
    SDL_FPoint pivot{area.dst.x + area.center.x, area.dst.y + area.center.y};
    Placed p;
    // Whole pixels: glyphs sampled between pixels would blur.
    p.dst = {std::round(area.dst.x + (area.dst.w - static_cast<float>(tex->w)) * ax),
             std::round(area.dst.y + (area.dst.h - static_cast<float>(tex->h)) * (1 - ay)), static_cast<float>(tex->w),
             static_cast<float>(tex->h)};
    p.center = {pivot.x - p.dst.x, pivot.y - p.dst.y};
    p.angle = area.angle;
    copy(tex->texture, nullptr, p, txt.color);
}

// Unlike drawText(), this has no rect: the text hangs on the object's position, shifted by
// anchorX() sideways and centred vertically. It is neither wrapped nor bold.
void DesktopRenderer::drawTextMesh(const TextMesh& mesh, const Transform& t) {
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
    copy(tex->texture, nullptr, p, mesh.color);
}

void DesktopRenderer::drawSprite(const SpriteRenderer& sr, const Transform& t) {
    if (!sr.sprite || sr.color.a <= 0) return;
    // The rect is centred on the pivot, so the sprite turns and mirrors about its own middle.
    Placed p = place(t, {-sr.size.x / 2, -sr.size.y / 2, sr.size.x, sr.size.y});
    const Texture* tex = picture(*sr.sprite, p.dst.w, p.dst.h);
    if (tex) copy(tex->texture, nullptr, p, sr.color, sr.flipX, sr.flipY);
}

// Paints depth first: the object's components in their order, then its children, so children cover
// their parent and later siblings cover earlier ones. An inactive object, or one about to be
// destroyed, takes its whole subtree with it.
void DesktopRenderer::drawObject(SceneObject& o) {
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

// Places one text inside a rect given in reference units. ax and ay run from 0 (left, bottom) to 1
// (right, top). The text is wrapped to the rect's width, but it is not clipped if it grows taller
// than the rect.
void DesktopRenderer::textIn(const std::string& s, Rect r, float refSize, float ax, float ay, bool bold, Color c) {
    int px = static_cast<int>(std::lround(refSize * box_.scale));
    const Texture* tex = text(s, px, std::max(1, static_cast<int>(r.w * box_.scale)), bold, ax);
    if (!tex) return;
    Vec2 a = box_.toOutput({r.x, r.y + r.h});
    float w = r.w * box_.scale, h = r.h * box_.scale;
    Placed p;
    p.dst = {std::round(a.x + (w - static_cast<float>(tex->w)) * ax), std::round(a.y + (h - static_cast<float>(tex->h)) * (1 - ay)),
             static_cast<float>(tex->w), static_cast<float>(tex->h)};
    copy(tex->texture, nullptr, p, c);
}

void DesktopRenderer::drawAds() {
    const Color white{1, 1, 1, 1}, ink{0.1f, 0.1f, 0.12f, 1};
    auto badge = [&](const std::string& rating, Rect r) {
        fillReference(r, white);
        textIn(rating, r, r.h * 0.6f, 0.5f, 0.5f, true, ink);
    };
    for (auto& b : ads_->shownBanners()) {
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
    // Drawn after the banners, so the dark layer covers them as well as the scene.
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

void DesktopRenderer::drawScene(World& world) {
    // Raised before anything is drawn, so that textures used now are stamped with this frame.
    ++frame_;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Fitted anew on each frame, which is how a changed output size takes effect.
    box_ = Letterbox::fit(world.referenceSize(), w, h);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // The whole output turns black first; what the area fill below leaves uncovered remains as the
    // bars.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    Vec2 ref = world.referenceSize();
    SDL_Rect area{static_cast<int>(std::lround(box_.offsetX)), static_cast<int>(std::lround(box_.offsetY)),
                  static_cast<int>(std::lround(ref.x * box_.scale)), static_cast<int>(std::lround(ref.y * box_.scale))};
    SDL_Color bg = sdlColor(clearColor);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer_, &area);
    // Nothing of the scene reaches into the bars.
    SDL_RenderSetClipRect(renderer_, &area);
    for (SceneObject* root : world.roots()) drawObject(*root);
    if (ads_) drawAds();
    // Lifted again so that drawing after the scene is not confined to the area.
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Comes last, when no pointer from text() or picture() is in use any more.
    if (frame_ % 60 == 0) evict();
}

// Replaces a notice still on show. 2.5 seconds become 2500 ms from now; zero or a negative time
// ends it at once.
void DesktopRenderer::showNotice(std::string text, float seconds) {
    notice_ = std::move(text);
    noticeUntil_ = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0.0f, seconds) * 1000);
}

void DesktopRenderer::drawNotice() {
    if (notice_.empty() || SDL_GetTicks64() >= noticeUntil_) return;
    // In reference units, from 130 to 300 above the bottom, with a margin of 30 on both sides.
    Rect r{30, 130, box_.reference.x - 60, 170};
    fillReference(r, {0, 0, 0, 0.82f});
    textIn(notice_, {r.x + 20, r.y + 10, r.w - 40, r.h - 20}, 26, 0.5f, 0.5f, false, {1, 1, 1, 1});
}

namespace {
constexpr float kToastBottom = 112, kToastHeight = 56, kToastTextSize = 26, kToastPadding = 28;
}  // namespace

void DesktopRenderer::showToast(std::string text, float seconds) {
    toast_ = std::move(text);
    toastUntil_ = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0.0f, seconds) * 1000);
}

// Computes the toast's rect in reference units, or an empty one when there is nothing to show. The
// width comes from the text rendered on a single line: 300 px at scale 0.5 is 600 units, plus 2 ×
// 28 of padding makes 656, within the limit of 680 for a reference 720 wide. Measuring goes
// through text() and may therefore fill the cache.
Rect DesktopRenderer::toastRect() {
    if (toast_.empty() || SDL_GetTicks64() >= toastUntil_) return {};
    int px = static_cast<int>(std::lround(kToastTextSize * box_.scale));
    const Texture* tex = text(toast_, px, 0, false, 0.5f);
    if (!tex || box_.scale <= 0) return {};
    float w = std::min(static_cast<float>(tex->w) / box_.scale + 2 * kToastPadding, box_.reference.x - 40);
    return {(box_.reference.x - w) / 2, kToastBottom, w, kToastHeight};
}

void DesktopRenderer::drawToast() {
    Rect r = toastRect();
    if (!(r.w > 0)) return;
    fillReference(r, {0.08f, 0.09f, 0.1f, 0.8f});
    // Wraps at the toast's width, unlike the measurement in toastRect(), so the cache holds a
    // second texture for the same words. Only a toast cut to the maximum width can break into more
    // lines.
    textIn(toast_, r, kToastTextSize, 0.5f, 0.5f, false, {1, 1, 1, 1});
}

// Saves what has been drawn so far as a PNG without alpha. Call it before the frame is presented,
// because SDL does not promise the contents of the back buffer afterwards.
bool DesktopRenderer::writePng(const std::filesystem::path& file) {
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
    // An error here is not reported on its own; if the folder is missing, the save below fails and
    // is logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // The surface only borrows the pixel buffer, so the vector has to live until the PNG is
    // written, and freeing the surface does not free the pixels. Rows are packed without padding,
    // w * 3 bytes each, the same as in the read above.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    bool ok = s && IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) Log::error("cannot write " + file.string() + ": " + IMG_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

}  // namespace zy
