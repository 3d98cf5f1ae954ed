#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/backends/desktop/Fonts.h"
#include "platform/core/Math.h"

namespace zy {

class World;
class SceneObject;
class Transform;
class HouseAds;
struct Sprite;

// How the portrait reference screen sits in the output: scaled uniformly to fit, centred, with bars
// on the two remaining sides. Output pixels have y down; reference pixels have y up.
struct Letterbox {
    Vec2 reference{720, 1280};
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    int outputW = 720, outputH = 1280;

    static Letterbox fit(Vec2 reference, int outputW, int outputH);
    Vec2 toOutput(Vec2 ref) const { return {offsetX + ref.x * scale, offsetY + (reference.y - ref.y) * scale}; }
    Vec2 toReference(Vec2 out) const { return {(out.x - offsetX) / scale, reference.y - (out.y - offsetY) / scale}; }
    // A window position in points; pixelRatio is output pixels per point (2 on a HiDPI screen).
    Vec2 windowToReference(Vec2 window, float pixelRatio) const { return toReference(window * pixelRatio); }
};

// Draws a world's active objects with an SDL renderer it borrows (hardware for a window, software
// offscreen), then the house ads over them.
class DesktopRenderer {
public:
    explicit DesktopRenderer(SDL_Renderer* renderer);
    ~DesktopRenderer();
    DesktopRenderer(const DesktopRenderer&) = delete;
    DesktopRenderer& operator=(const DesktopRenderer&) = delete;

    // False when no font covering Traditional Chinese could be opened; images still draw.
    bool textReady() const { return regular_.path.size() > 0; }
    const FontFace& textFace() const { return regular_; }

    void setAds(const HouseAds* ads) { ads_ = ads; }
    Color clearColor{0.09f, 0.1f, 0.12f, 1};

    // Clears the output and draws the world and the ads.
    void drawScene(World& world);
    // A line of text shown over everything for a while (real time), drawn by drawNotice().
    void showNotice(std::string text, float seconds = 4);
    void drawNotice();
    // A short line in a slim box low on the screen, clear of a bottom banner, for a while (real
    // time); drawn by drawToast(). Needs the text face: without one nothing is drawn.
    void showToast(std::string text, float seconds);
    void drawToast();
    // Where the toast is drawn now, in reference pixels; empty when none shows.
    Rect toastRect();
    // The output as drawn so far, as a PNG; creates the folder. False after logging.
    bool writePng(const std::filesystem::path& file);

    Letterbox letterbox() const { return box_; }
    Letterbox letterboxFor(Vec2 reference) const;

    struct Stats {
        uint64_t textRenders = 0;  // texts rasterised by the font engine
        uint64_t spriteLoads = 0;  // pictures decoded (SVGs once per size bucket)
        size_t cachedTexts = 0;
        size_t cachedPictures = 0;
    };
    Stats stats() const;

    // SVGs are rasterised at the drawn size rounded up to the next of these steps (2^(1/4) apart),
    // so that a picture stays sharp without one rasterisation per frame of a scale animation.
    static int svgBucket(float pixels);

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    struct Placed;

    void drawObject(SceneObject& o);
    void drawImage(const class Image& image, const Transform& t);
    void drawSliced(const class Image& image, const Transform& t, Rect local, Color c);
    void drawText(const class Text& text, const Transform& t);
    void drawTextMesh(const class TextMesh& mesh, const Transform& t);
    void drawSprite(const class SpriteRenderer& sprite, const Transform& t);
    void drawAds();

    Placed place(const Transform& t, Rect local) const;
    void copy(SDL_Texture* tex, const SDL_Rect* src, const Placed& p, Color c, bool flipX = false, bool flipY = false);
    void fillRect(const Placed& p, Color c);
    void drawRadial(const Transform& t, Rect local, const Texture* tex, Color c, float amount, int origin, bool clockwise);
    void fillReference(Rect r, Color c);
    void textIn(const std::string& text, Rect refBox, float refSize, float alignX, float alignY, bool bold, Color c);

    const Texture* picture(const Sprite& sprite, float drawnW, float drawnH);
    const Texture* text(const std::string& s, int pixelSize, int wrapWidth, bool bold, float alignX);
    TTF_Font* font(int pixelSize, bool bold);
    void openFaces();
    void evict();

    SDL_Renderer* renderer_;
    SDL_Texture* white_ = nullptr;
    Letterbox box_;
    const HouseAds* ads_ = nullptr;
    FontFace regular_, bold_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, Texture> texts_, pictures_;
    std::unordered_map<std::string, bool> failedPictures_;
    uint64_t frame_ = 0;
    Stats stats_;
    std::string notice_;
    uint64_t noticeUntil_ = 0;
    std::string toast_;
    uint64_t toastUntil_ = 0;
    bool ttfStarted_ = false;
};

}  // namespace zy
