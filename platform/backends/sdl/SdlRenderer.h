#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backends/sdl/Fonts.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/core/Math.h"
#include "platform/reading/Reading.h"
#include "platform/ui/Annotation.h"

namespace zy {

class World;
class SceneObject;
class Transform;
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

// A text's annotation and face, as drawn: part of its cached texture's key.
struct TextLook {
    Annotation annotation = Annotation::None;
    TextStyle style = TextStyle::Hei;
    int key() const { return static_cast<int>(annotation) * 2 + static_cast<int>(style); }
};

// Draws a world's active objects with an SDL renderer it borrows (hardware for a window, software
// offscreen), then the house ads over them.
class SdlRenderer {
public:
    // The text faces found and opened, each file once: slow enough (fontconfig, a CJK collection)
    // that a front end looks them up on another thread while its window opens.
    struct TextFaces {
        FontFace regular, bold, kai;
        TTF_Font* regularFont = nullptr;
        TTF_Font* boldFont = nullptr;
        bool engine = false;  // TTF_Init succeeded, and is undone with these
        TextFaces() = default;
        TextFaces(TextFaces&& o) noexcept;
        TextFaces& operator=(TextFaces&&) = delete;
        ~TextFaces();
    };
    static TextFaces findTextFaces();

    explicit SdlRenderer(SDL_Renderer* renderer);
    SdlRenderer(SDL_Renderer* renderer, TextFaces faces);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // False when no font covering Traditional Chinese could be opened; images still draw.
    bool textReady() const { return regular_.path.size() > 0; }
    // Where the readings of annotated texts come from (content/speech): loaded at the first
    // annotated text. Without them no text is annotated.
    void setReadingFiles(std::filesystem::path lexicon, std::filesystem::path dictionary);
    // The learner's face (TW-Kai), empty when it is not installed: Kai texts are then drawn in the
    // text face.
    const FontFace& kaiFace() const { return kai_; }
    const FontFace& textFace() const { return regular_; }

    void setAds(const HouseAds* ads) { ads_ = ads; }
    Color clearColor{0.09f, 0.1f, 0.12f, 1};

    // Draws the world and the ads. The output keeps the last frame: only what changed since is
    // drawn again (all of it after a change of output size or colour).
    void drawScene(World& world);
    // Whether the last drawScene() changed any pixel of the output.
    bool changed() const { return changed_; }
    // The next drawScene() draws everything, as after the output was lost.
    void invalidate() { fullNext_ = true; }
    // Off: every frame is drawn whole, straight to the output, with no kept copy of it. For outputs
    // that show each frame drawn anyway, where keeping a copy costs a full-screen copy a frame.
    void setKeepsOutput(bool keeps) { keepsOutput_ = keeps; }
    // A line of text shown over everything for a while (real time), drawn by drawNotice().
    void showNotice(std::string text, float seconds = 4);
    void drawNotice();
    // A short line in a slim box low on the screen, clear of a bottom banner, for a while (real
    // time); drawn by drawToast(). Needs the text face: without one nothing is drawn.
    void showToast(std::string text, float seconds);
    void drawToast();
    // A notice or a toast is up.
    bool overlayShowing() const;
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
        size_t cachedTextBytes = 0;  // pixels of the cached texts, 4 bytes each
        size_t cachedSlicedBytes = 0;  // pixels of the sliced images drawn whole, 4 bytes each
        size_t cachedBakedBytes = 0;  // pixels of the tinted and scaled copies made in software
        uint64_t bakes = 0;  // such copies made
        // Output pixels the last frame drew over, by kind of drawing (what a frame costs).
        uint64_t opaqueFillPixels = 0, blendedFillPixels = 0, copyPixels = 0, tintedCopyPixels = 0, otherPixels = 0;
    };
    Stats stats() const;
    // Rendered texts are kept up to this many bytes of pixels; the least recently drawn go first,
    // never one drawn in the current frame.
    void setTextCacheLimit(size_t bytes) { textCacheLimit_ = bytes; }
    static constexpr size_t kDefaultTextCacheBytes = 16u << 20;
    // Upright sliced images are drawn once at their output size and then copied; as for texts.
    void setSlicedCacheLimit(size_t bytes) { slicedCacheLimit_ = bytes; }
    static constexpr size_t kDefaultSlicedCacheBytes = 16u << 20;
    // In software, tinted and scaled copies are drawn from copies made at their drawn size and
    // colour (see bake()); as for texts.
    void setBakedCacheLimit(size_t bytes) { bakedCacheLimit_ = bytes; }
    // Software only: the pixel format of the surface drawn into when it is not a window's (a
    // window's is asked for). Translucent fills are drawn faster when it is known.
    void setOutputFormat(Uint32 format) { outputFormat_ = format; }
    // Off: tinted and scaled copies and translucent fills are left to SDL as they come, to compare.
    void setMakesCopies(bool on) { makesCopies_ = on; }
    static constexpr size_t kDefaultBakedCacheBytes = 16u << 20;

    // SVGs are rasterised at the drawn size rounded up to the next of these steps (2^(1/4) apart),
    // so that a picture stays sharp without one rasterisation per frame of a scale animation.
    static int svgBucket(float pixels);

private:
    // The renderer is in parts, one job a file: this front (SdlRenderer.cpp) chooses the way of
    // drawing, owns the output and its overlays; the rest are marked with their files below.
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
        uint64_t id = 0;  // never reused: a texture freed and another made at its address differ
        bool opaque = false;  // every pixel has full alpha
        SDL_Rect ink{};  // the part that is not fully transparent (texts: the glyphs, without the line's margins)
        SDL_Surface* pixels = nullptr;  // software, pictures cut into sliced images: their texels (ARGB8888), owned
    };
    struct Placed;  // SdlRendererParts.h
    struct Item;
    void evict();

    // What a world's components and the ads become in the draw list (SdlDrawComponents.cpp).
    void drawObject(SceneObject& o);
    void drawImage(const class Image& image, const Transform& t);
    void drawText(const class Text& text, const Transform& t);
    void drawTextMesh(const class TextMesh& mesh, const Transform& t);
    void drawSprite(const class SpriteRenderer& sprite, const Transform& t);
    void drawAds();
    void drawRadial(const Transform& t, Rect local, const Texture* tex, Color c, float amount, int origin, bool clockwise);
    void textIn(std::string_view text, Rect refBox, float refSize, float alignX, float alignY, bool bold, Color c);

    // The draw list and damage (SdlDrawList.cpp). Items of the frame being drawn go to items_;
    // drawn ones are kept to find what changed.
    void prepareDrawList();
    Placed place(const Transform& t, Rect local) const;
    void copy(const Texture& tex, const SDL_Rect* src, const Placed& p, Color c, bool flipX = false, bool flipY = false);
    void fillRect(const Placed& p, Color c);
    void fillReference(Rect r, Color c);
    void push(const Item& item);
    void findDamage(const SDL_Rect& area, bool full);
    void addDamage(SDL_Rect r);
    void rasterise(const std::vector<Item>& items, const SDL_Rect& clip, size_t from);
    void drawItem(const Item& item);
    void fillVisible(const std::vector<Item>& items, size_t index, const SDL_Rect& clip);
    void fillPieces(const Item& item, const SDL_Rect* pieces, int count, const SDL_Rect& clip);

    // Text rasterising and its cache (SdlTextCache.cpp).
    struct TextKey {
        int px = 0, wrap = 0, align = 0;
        bool bold = false;
        std::string text;
        int look = 0, fitH = 0;  // the annotation and face (TextLook), the height an annotated text shrinks to
        std::string context;     // the text it is read in (Text::readIn), and where
        int contextAt = 0;
    };
    struct TextKeyView {
        int px = 0, wrap = 0, align = 0;
        bool bold = false;
        std::string_view text;
        int look = 0, fitH = 0;
        std::string_view context;
        int contextAt = 0;
    };
    struct TextKeyHash {
        using is_transparent = void;
        size_t operator()(const TextKeyView& k) const;
        size_t operator()(const TextKey& k) const { return (*this)(TextKeyView{k.px, k.wrap, k.align, k.bold, k.text, k.look, k.fitH, k.context, k.contextAt}); }
    };
    struct TextKeyEq {
        using is_transparent = void;
        static TextKeyView view(const TextKey& k) { return {k.px, k.wrap, k.align, k.bold, k.text, k.look, k.fitH, k.context, k.contextAt}; }
        static const TextKeyView& view(const TextKeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const TextKeyView& x = view(a);
            const TextKeyView& y = view(b);
            return x.px == y.px && x.wrap == y.wrap && x.align == y.align && x.bold == y.bold && x.look == y.look && x.fitH == y.fitH &&
                   x.contextAt == y.contextAt && x.text == y.text && x.context == y.context;
        }
    };
    using TextCache = std::unordered_map<TextKey, Texture, TextKeyHash, TextKeyEq>;
    void prepareTexts();
    const Texture* text(std::string_view s, int pixelSize, int wrapWidth, bool bold, float alignX, TextLook look = {}, int fitH = 0,
                         std::string_view context = {}, int contextAt = 0);
    // Annotated or Kai texts, laid out by layoutRuby and drawn glyph by glyph (SdlRubyText.cpp);
    // null when the text is better left to the font engine's own wrapping (nothing to annotate, Hei).
    SDL_Surface* rubySurface(std::string_view s, int px, int wrap, bool bold, float alignX, TextLook look, int fitH,
                             std::string_view context, int contextAt);
    TextLook lookOf(Annotation asked) const;
    const ReadingEngine* readings();
    TTF_Font* sizedFont(TTF_Font*& slot, int& slotPx, const FontFace& face, int px);
    TTF_Font* font(int pixelSize, bool bold);
    void adoptFaces(TextFaces faces);
    void fitTextCache(size_t incoming);
    void dropText(TextCache::iterator it);
    void evictTexts();

    // Pictures decoded and their cache (SdlPictures.cpp).
    struct PictureKey {
        std::string path;
        int bucket = 0;
    };
    struct PictureKeyView {
        std::string_view path;
        int bucket = 0;
    };
    struct PictureKeyHash {
        using is_transparent = void;
        size_t operator()(const PictureKeyView& k) const;
        size_t operator()(const PictureKey& k) const { return (*this)(PictureKeyView{k.path, k.bucket}); }
    };
    struct PictureKeyEq {
        using is_transparent = void;
        static PictureKeyView view(const PictureKey& k) { return {k.path, k.bucket}; }
        static const PictureKeyView& view(const PictureKeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a).path == view(b).path && view(a).bucket == view(b).bucket;
        }
    };
    void preparePictures();
    const Texture* picture(const Sprite& sprite, float drawnW, float drawnH, bool keepPixels = false);
    void evictPictures();

    // Sliced images and their cache (SdlSlicedImages.cpp).
    void drawSliced(const class Image& image, const Transform& t, Rect local, Color c);
    const Texture* slicedTexture(const Texture& picture, const std::string& path, int w, int h, const int edges[4],
                                 const SDL_Rect src[9], SDL_Color tint);
    void dropSliced(size_t index);
    void fitSlicedCache(size_t incoming);
    void evictSliced();

    // Made copies and shade tiles, software only (SdlMadeCopies.cpp).
    void prepareCopies();
    void bake(Item& item, const Texture& source);
    SDL_Texture* beginTarget(Uint32 format, int w, int h, SDL_Texture*& before);
    const Texture* bakedTexture(const Texture& source, const SDL_Rect& src, int w, int h, SDL_Color color);
    void dropBaked(size_t index);
    void dropSuperseded();
    void fitBakedCache(size_t incoming);
    void evictBaked();
    // Made copies, shade tiles and tinting while laying: software only, where SDL blends slowly.
    bool makingCopies() const { return software_ && makesCopies_; }
    SDL_Texture* shadeTile(SDL_Color color);
    bool fillShaded(const Item& item);

    // Notices and toasts, drawn over the frame (here in the front).
    void drawOverlay(const SDL_Rect& area);

    SDL_Renderer* renderer_;
    Texture white_;
    Letterbox box_;
    const HouseAds* ads_ = nullptr;
    FontFace regular_, bold_;
    // One open font per face, set to the size wanted before each rendering; a synthesised bold
    // shares the regular face's.
    TTF_Font* regularFont_ = nullptr;
    TTF_Font* boldFont_ = nullptr;
    int regularPx_ = 0, boldPx_ = 0;
    TextCache texts_;
    std::vector<TextCache::node_type> spareTexts_;  // emptied entries, reused without allocating
    size_t textBytes_ = 0, textCacheLimit_ = kDefaultTextCacheBytes;
    using PictureCache = std::unordered_map<PictureKey, Texture, PictureKeyHash, PictureKeyEq>;
    PictureCache pictures_;
    std::vector<PictureCache::node_type> sparePictures_;  // as spareTexts_: a picture's new size costs no allocation
    std::unordered_map<std::string, bool> failedPictures_;
    // A sliced image as laid out on the output: the picture it cuts (by its rasterised size) and
    // its corners in whole output pixels.
    struct Sliced {
        std::string path;
        int texW = 0, texH = 0, w = 0, h = 0, left = 0, right = 0, bottom = 0, top = 0;
        SDL_Rect src[9]{};  // the pieces cut from the picture (w 0: left out)
        SDL_Color tint{255, 255, 255, 255};  // applied while the pieces are laid (software only)
        Texture tex;
    };
    std::vector<Sliced> sliced_, spareSliced_;  // few: searched in order
    size_t slicedBytes_ = 0, slicedCacheLimit_ = kDefaultSlicedCacheBytes;
    // Software only: SDL blends a tinted or scaled copy with its general per-pixel routine, several
    // times slower than a plain copy. Such copies take their pixels, tinted and at their drawn
    // size, from a texture made once, and are drawn as plain copies.
    struct Baked {
        uint64_t source = 0;
        SDL_Rect src{};
        int w = 0, h = 0;
        SDL_Color color{};
        Texture tex;
    };
    std::vector<Baked> baked_;
    size_t bakeHint_ = 0;  // where the next search starts: a frame asks in the order of the last
    size_t bakedBytes_ = 0, bakedCacheLimit_ = kDefaultBakedCacheBytes;
    std::vector<uint64_t> superseded_;  // textures that drawings of the last frame used, to let go of
    // Software only: a translucent fill blends several times faster as copies of an opaque tile
    // of its colour in the output's own layout, faded by the fill's alpha.
    struct ShadeTile {
        Uint32 rgb = 0;
        SDL_Texture* texture = nullptr;
        uint64_t lastUsed = 0;
    };
    std::vector<ShadeTile> shadeTiles_;
    Uint32 outputFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    bool makesCopies_ = true;
    uint64_t frame_ = 0;
    uint64_t nextTextureId_ = 1;

    std::vector<Item> items_, drawn_, overlay_;
    std::vector<HouseAds::ShownBanner> banners_;
    std::vector<SDL_Vertex> verts_, drawnVerts_;
    std::vector<int> indices_, drawnIndices_;
    std::vector<float> steps_;
    std::vector<SDL_Rect> damage_, overlayDamage_;
    bool toOverlay_ = false;
    bool fullNext_ = true, changed_ = false;
    bool software_ = false;
    bool keepsOutput_ = true;
    SDL_Texture* canvas_ = nullptr;  // renderers that lose the frame at each present draw here
    int canvasW_ = 0, canvasH_ = 0;
    SDL_Rect lastArea_{};
    int lastW_ = 0, lastH_ = 0;
    SDL_Color lastClear_{};
    Stats stats_;
    std::string notice_;
    uint64_t noticeUntil_ = 0;
    std::string toast_;
    uint64_t toastUntil_ = 0;
    bool ttfStarted_ = false;
    // Annotation and the learner's face: the player's choices, read from the world's preferences
    // each frame; the Kai face and the annotation's own sizes; the readings, loaded when first needed.
    Annotation annotation_ = Annotation::None;
    TextStyle style_ = TextStyle::Hei;
    FontFace kai_;
    TTF_Font* kaiFont_ = nullptr;
    TTF_Font* kaiRubyFont_ = nullptr;
    TTF_Font* rubyFont_ = nullptr;
    int kaiPx_ = 0, kaiRubyPx_ = 0, rubyPx_ = 0;
    std::filesystem::path lexiconFile_, dictionaryFile_;
    std::unique_ptr<ReadingEngine> readings_;
    bool readingsTried_ = false;
};

}  // namespace zy
