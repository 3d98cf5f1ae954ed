/*
 * Turns a world into a list of draw items, redraws the parts of the output that changed, and lays
 * timed messages on top. drawScene() sets the letterbox, gathers the items, finds the damage
 * against the previous frame, rasterises it and then swaps the lists so that this frame becomes
 * the one to compare with. drawNotice() and drawToast() come after it, since they use the
 * letterbox and area it left behind. A hardware renderer draws into a canvas that is copied to the
 * output, while software draws straight into the output. What overlays touch in software is
 * therefore recorded for the next frame to repair.
 */
#include "platform/backends/sdl/SdlRendererParts.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/services/Prefs.h"

// The renderer's front: the way of drawing (a window's GL renderer through a canvas, or software),
// the output and what it keeps, the frame, notices and toasts over it, the PNG of it. The other
// parts are named in SdlRenderer.h.
namespace zy {
using namespace sdldraw;

// The smaller ratio wins, so the whole reference fits. A 720 by 1280 reference in 1080 by 2400
// gets scale 1.5 (not 1.875), offsetX 0 and offsetY 240. With an empty size the scale stays 1 and
// the offsets 0, so toReference() does not divide by zero.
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

// Looks the fonts up on the calling thread, which waits for them.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : SdlRenderer(renderer, findTextFaces()) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, TextFaces faces) : renderer_(renderer) {
    white_.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (white_.texture) {
        // All bits set is opaque white in any byte order.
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
    // Without a window the format stays unknown until setOutputFormat() gives it.
    if (SDL_Window* window = software_ ? SDL_RenderGetWindow(renderer_) : nullptr) outputFormat_ = SDL_GetWindowPixelFormat(window);
    prepareCopies();
    prepareDrawList();
    prepareTexts();
    preparePictures();
    adoptFaces(std::move(faces));
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Gives letterbox() an answer before the first drawScene(), which replaces it with the world's
    // own reference size.
    box_ = Letterbox::fit({720, 1280}, w, h);
}

// The renderer is borrowed and not destroyed here, but it must still be alive, since the textures
// belong to it. Spare picture entries need no pass, as their textures were destroyed when they
// were put aside.
SdlRenderer::~SdlRenderer() {
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : pictures_) {
        SDL_DestroyTexture(t.texture);
        SDL_FreeSurface(t.pixels);
    }
    for (Sliced& e : sliced_) SDL_DestroyTexture(e.tex.texture);
    for (Baked& e : baked_) SDL_DestroyTexture(e.tex.texture);
    for (ShadeTile& t : shadeTiles_) SDL_DestroyTexture(t.texture);
    // Both weights may share one font, which must be closed once. All fonts close before
    // TTF_Quit().
    if (boldFont_ && boldFont_ != regularFont_) TTF_CloseFont(boldFont_);
    if (regularFont_) TTF_CloseFont(regularFont_);
    for (TTF_Font* f : {kaiFont_, kaiRubyFont_, rubyFont_})
        if (f) TTF_CloseFont(f);
    if (white_.texture) SDL_DestroyTexture(white_.texture);
    if (canvas_) SDL_DestroyTexture(canvas_);
    if (ttfStarted_) TTF_Quit();
}

// Each cache lets go of what has not been drawn for a while, at its own pace (see its part).
void SdlRenderer::evict() {
    evictTexts();
    evictSliced();
    evictBaked();
    evictPictures();
}

// Sizes and counts of the caches are read at the time of the call; the rest are running figures
// kept in stats_.
SdlRenderer::Stats SdlRenderer::stats() const {
    Stats s = stats_;
    s.cachedTexts = texts_.size();
    s.cachedPictures = pictures_.size();
    s.cachedTextBytes = textBytes_;
    s.cachedSlicedBytes = slicedBytes_;
    s.cachedBakedBytes = bakedBytes_;
    return s;
}

// Measures the output now and leaves box_ as it is. If the size cannot be read, it stays 0 by 0
// and fit() returns its unscaled box.
Letterbox SdlRenderer::letterboxFor(Vec2 reference) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Letterbox::fit(reference, w, h);
}

void SdlRenderer::drawScene(World& world) {
    ++frame_;
    {
        const Prefs& prefs = world.runtime().use<Prefs>();
        // Preferences hold the choice as a float; a value that matches neither annotation means
        // none.
        const int a = static_cast<int>(prefs.getFloat(kAnnotationKey, static_cast<float>(Annotation::None)));
        annotation_ = a == static_cast<int>(Annotation::Zhuyin) || a == static_cast<int>(Annotation::Pinyin) ? static_cast<Annotation>(a)
                                                                                                              : Annotation::None;
        style_ = prefs.getFloat(kTextFaceKey, 0) == static_cast<float>(TextStyle::Kai) ? TextStyle::Kai : TextStyle::Hei;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    box_ = Letterbox::fit(world.referenceSize(), w, h);
    Vec2 ref = world.referenceSize();
    SDL_Rect area{static_cast<int>(std::lround(box_.offsetX)), static_cast<int>(std::lround(box_.offsetY)),
                  static_cast<int>(std::lround(ref.x * box_.scale)), static_cast<int>(std::lround(ref.y * box_.scale))};
    SDL_Color bg = sdlColor(clearColor);
    bg.a = 255;
    // Damage is found relative to the last frame, so a forced redraw or any change of size, area
    // or background makes that frame useless as a base.
    bool full = fullNext_ || w != lastW_ || h != lastH_ || !SDL_RectEquals(&area, &lastArea_) || !same(bg, lastClear_);
    // The canvas follows the output's size. If it cannot be made, it stays null, the frame is
    // drawn whole, and the next frame tries again.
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
    // The background is itself the first item, covering the letterboxed area but not the bars.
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
    // These describe a single frame, so they restart here, while counters such as spriteLoads keep
    // growing.
    stats_.opaqueFillPixels = stats_.blendedFillPixels = stats_.copyPixels = stats_.tintedCopyPixels = stats_.otherPixels = 0;

    if (canvas_) SDL_SetRenderTarget(renderer_, canvas_);
    if (full) {
        // The bars; the screen's colour is the first item.
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        // For an area of 1080 by 1920 at y 240 in a 1080 by 2400 output, the top and bottom bars
        // are 240 high and the side bars have no width, so they are skipped.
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
        // Later overlay drawing goes to the output itself, which leaves the canvas free of
        // notices.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
    }
    changed_ = !damage_.empty() || full;
    dropSuperseded();
    // The frame just drawn becomes the base for the next comparison, and the older buffers are
    // reused, so findDamage() has to run before this.
    std::swap(items_, drawn_);
    std::swap(verts_, drawnVerts_);
    std::swap(indices_, drawnIndices_);
    // Cleared before any overlay is drawn, because drawOverlay() may set it again for the next
    // frame.
    fullNext_ = false;
    lastW_ = w, lastH_ = h;
    lastArea_ = area;
    lastClear_ = bg;
    // Runs once the frame is drawn; pictures used in it carry the current frame number and stay.
    if (frame_ % 60 == 0) evict();
}

// Notices and toasts: drawn at once over the frame, and mended by the next frame where it keeps
// what it drew.
void SdlRenderer::drawOverlay(const SDL_Rect& area) {
    if (overlay_.empty()) return;
    // The clip spans the whole output, bars included, as an overlay may reach beyond the area.
    SDL_Rect clip{0, 0, lastW_, lastH_};
    SDL_RenderSetClipRect(renderer_, &clip);
    for (const Item& it : overlay_) {
        drawItem(it);
        // A hardware frame is covered by the next copy of the canvas or drawn whole, so nothing
        // has to be noted.
        if (!software_) continue;
        // Bars are painted only in a full frame, so an item that spills onto them asks for one.
        if (!contains(area, it.bounds)) fullNext_ = true;
        overlayDamage_.push_back(it.bounds);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    overlay_.clear();
}

// Expired texts are not erased; they count as gone once the clock reaches their end time.
bool SdlRenderer::overlayShowing() const {
    uint64_t now = SDL_GetTicks64();
    return (!notice_.empty() && now < noticeUntil_) || (!toast_.empty() && now < toastUntil_);
}

// Replaces any notice still showing. 4 seconds become 4000 ms from now, and a negative time counts
// as 0, so the text is never shown.
void SdlRenderer::showNotice(std::string text, float seconds) {
    notice_ = std::move(text);
    noticeUntil_ = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0.0f, seconds) * 1000);
}

void SdlRenderer::drawNotice() {
    if (notice_.empty() || SDL_GetTicks64() >= noticeUntil_) return;
    // Reference y points up, so the box spans 130 to 300 above the bottom edge, with a 30 margin
    // at each side.
    Rect r{30, 130, box_.reference.x - 60, 170};
    // Sends what is drawn next to overlay_ instead of the scene's list. It must be off again
    // before the next drawScene() gathers its items.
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

// Measures the text by rendering it through the text cache, so drawing it afterwards can reuse the
// work.
Rect SdlRenderer::toastRect() {
    if (toast_.empty() || SDL_GetTicks64() >= toastUntil_) return {};
    int px = static_cast<int>(std::lround(kToastTextSize * box_.scale));
    const Texture* tex = text(toast_, px, 0, false, 0.5f);
    if (!tex || box_.scale <= 0) return {};
    // At scale 1.5 a text 300 output pixels wide is 200 in reference pixels, so the box is 256
    // wide and starts at x 232 of 720. The cap leaves 20 at each side.
    float w = std::min(static_cast<float>(tex->w) / box_.scale + 2 * kToastPadding, box_.reference.x - 40);
    return {(box_.reference.x - w) / 2, kToastBottom, w, kToastHeight};
}

void SdlRenderer::drawToast() {
    Rect r = toastRect();
    // An empty rectangle covers no toast, an expired one and a text that could not be rendered.
    if (!(r.w > 0)) return;
    toOverlay_ = true;
    fillReference(r, {0.08f, 0.09f, 0.1f, 0.8f});
    textIn(toast_, r, kToastTextSize, 0.5f, 0.5f, false, {1, 1, 1, 1});
    toOverlay_ = false;
    drawOverlay(lastArea_);
}

// Reads back what the renderer holds now, overlays included if already drawn, so call it before
// presenting: SDL does not keep the back buffer's contents after that.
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
    // An error here is not reported on its own; the save below then fails and is logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // The surface borrows the pixels without copying them, so the vector must outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    bool ok = s && IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) Log::error("cannot write " + file.string() + ": " + IMG_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

}  // namespace zy
