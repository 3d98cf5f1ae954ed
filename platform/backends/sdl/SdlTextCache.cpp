/*
 * Finds and opens the text faces, draws strings with SDL_ttf into white surfaces, and keeps the
 * resulting textures in a cache keyed by whatever changes their look. A request goes through
 * text(): a hit refreshes the entry's frame stamp, while a miss renders a surface, uploads it,
 * makes room and inserts the entry. findTextFaces() collects the faces into an owning TextFaces,
 * which adoptFaces() takes over before font() can serve sizes from them. Bytes held are tallied in
 * textBytes_, so insertion and dropText() must count alike. Dropped entries become spare map nodes
 * that later misses fill again.
 */
#include "platform/backends/sdl/SdlRendererParts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/core/Log.h"
#include "platform/ui/LineBreak.h"
#include "platform/ui/Text.h"

// Text: the faces, the font engine's rasterising and the cache of what it drew.
namespace zy {
using namespace sdldraw;

namespace {

// The comparison in evictTexts is strict: a text last drawn in frame 100 survives frame 220 and
// goes in frame 221.
constexpr uint64_t kTextKeepFrames = 120;
constexpr int kMaxPixelSize = 1024;

// The smallest rect holding every pixel with some alpha; empty when there is none.
SDL_Rect inkRect(SDL_Surface* s) {
    // The scan below reads 32-bit pixels and needs an alpha mask; a surface without them counts as
    // ink over its whole area, as does one that cannot be locked.
    if (!s || !s->format->Amask || s->format->BytesPerPixel != 4) return {0, 0, s ? s->w : 0, s ? s->h : 0};
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return {0, 0, s->w, s->h};
    // The bounds start inverted, so the first inked pixel sets all four; x1 still at -1 after the
    // scan means nothing was found.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    const Uint32 mask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may exceed the width times four, so the row offset is added
        // before the cast to pixels.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] & mask) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (x1 < 0) return {};
    // Both bounds are inclusive, hence the + 1: ink in columns 3 to 7 is 5 wide.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Folds a free alignment into three cases, so 0.4 and 0.6 give the same cache key part. The limits
// 0.25 and 0.75 themselves count as centred.
int wrappedAlign(float alignX) {
    if (alignX < 0.25f) return TTF_WRAPPED_ALIGN_LEFT;
    if (alignX > 0.75f) return TTF_WRAPPED_ALIGN_RIGHT;
    return TTF_WRAPPED_ALIGN_CENTER;
}

// The text broken as Chinese typography breaks it (platform/ui/LineBreak), each line drawn by
// itself and aligned by its own width: left, centred or right as `align` says.
SDL_Surface* renderLines(TTF_Font* f, std::string_view s, int wrap, int align) {
    std::string piece;  // the font engine wants terminated strings
    auto measure = [&](std::string_view t) {
        piece.assign(t);
        int w = 0, h = 0;
        // A piece that cannot be measured counts as zero wide, so breaking goes on instead of
        // failing the whole text.
        return TTF_SizeUTF8(f, piece.c_str(), &w, &h) == 0 ? static_cast<float>(w) : 0.0f;
    };
    const std::vector<TextLine> lines = breakLines(s, static_cast<float>(wrap), measure, wrap > 0);
    std::vector<SDL_Surface*> drawn(lines.size(), nullptr);
    // Starts at 1 so that a text of blank lines still yields a surface with a valid width.
    int width = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its place, because the vertical position below
        // comes from the line's index.
        if (lines[i].end == lines[i].begin) continue;
        piece.assign(s.substr(lines[i].begin, lines[i].end - lines[i].begin));
        drawn[i] = TTF_RenderUTF8_Blended(f, piece.c_str(), SDL_Color{255, 255, 255, 255});
        if (drawn[i]) width = std::max(width, drawn[i]->w);
    }
    const int skip = std::max(1, TTF_FontLineSkip(f));
    // The last line takes the full font height and those before it one skip each: three lines with
    // skip 20 and height 24 need 2 * 20 + 24 = 64.
    const int height = static_cast<int>(lines.size() - 1) * skip + std::max(1, TTF_FontHeight(f));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        // Transparent white: blending white glyphs onto it keeps their edges white.
        SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!drawn[i]) continue;
            // What the widest line leaves over for this one: in a width of 100, a centred line of
            // 61 has 39 free and starts at 19.
            const int free = width - drawn[i]->w;
            const int x = align == TTF_WRAPPED_ALIGN_LEFT ? 0 : align == TTF_WRAPPED_ALIGN_RIGHT ? free : free / 2;
            SDL_Rect at{x, static_cast<int>(i) * skip, drawn[i]->w, drawn[i]->h};
            SDL_SetSurfaceBlendMode(drawn[i], SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(drawn[i], nullptr, out, &at);
        }
    }
    // The line surfaces belong to this function and are freed even when the target could not be
    // created; the target passes to the caller.
    for (SDL_Surface* d : drawn)
        if (d) SDL_FreeSurface(d);
    return out;
}

// Checks the face inside a collection by its family name, and looks for the right one when
// fontconfig's index does not lead there (index 0 of the CJK collection draws Japanese shapes).
// Returns the face opened (at 16 px), to be kept: a CJK face is slow to open.
TTF_Font* confirmFace(FontFace& face) {
    TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), 16, face.index);
    if (!f) {
        Log::warning("cannot open " + face.path + " face " + std::to_string(face.index) + ": " + TTF_GetError());
        // The cleared path is how findTextFaces learns that the file does not open at all.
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
    // No face in the file bears the name. The path and index stay as they were found, so font()
    // can still open them on demand.
    return nullptr;
}

}  // namespace

// Alignment and boldness are packed into one number, alignment 1 with bold giving 3, so no two
// pairs coincide. The context string is not hashed: keys differing in it alone share a bucket,
// which costs time but keeps equal keys equal in hash.
size_t SdlRenderer::TextKeyHash::operator()(const TextKeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    for (int v : {k.px, k.wrap, k.align * 2 + (k.bold ? 1 : 0), k.look, k.fitH, k.contextAt}) h = (h ^ static_cast<size_t>(v)) * 1099511628211ull;
    return h;
}

// The fonts close before the engine quits, since SDL_ttf fonts may not outlive it. The engine flag
// is set only after a successful TTF_Init, so the two calls stay paired.
SdlRenderer::TextFaces::~TextFaces() {
    if (boldFont) TTF_CloseFont(boldFont);
    if (regularFont) TTF_CloseFont(regularFont);
    if (engine) TTF_Quit();
}

// The source gives up its fonts and the engine; otherwise its destructor would close fonts the new
// object uses and shut SDL_ttf down under them.
SdlRenderer::TextFaces::TextFaces(TextFaces&& o) noexcept
    : regular(std::move(o.regular)), bold(std::move(o.bold)), kai(std::move(o.kai)), regularFont(o.regularFont), boldFont(o.boldFont), engine(o.engine) {
    o.regularFont = o.boldFont = nullptr;
    o.engine = false;
}

SdlRenderer::TextFaces SdlRenderer::findTextFaces() {
    TextFaces out;
    if (TTF_Init() != 0) {
        Log::error(std::string("the font engine did not start: ") + TTF_GetError() + "; no text is drawn");
        return out;
    }
    // Set straight after the start, so that the early return below still leads to TTF_Quit through
    // the destructor.
    out.engine = true;
    FontLookups lookups;
    if (auto face = findFontFace(kTextFamily, kTextLanguage, false)) {
        out.regular = *face;
        out.regularFont = confirmFace(out.regular);
    }
    // Covers both a search that found nothing and a file that confirmFace could not open.
    if (out.regular.path.empty()) {
        Log::error(std::string("no font draws Traditional Chinese; install fonts-noto-cjk. No text is drawn"));
        return out;
    }
    // Bold starts as a copy of the regular face with its flag off, and font() reads that flag as a
    // request to embolden. It is replaced only by a face that is really bold and opens.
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
    if (auto face = findFontFace(kKaiFamily, kTextLanguage, false); face && face->family == kKaiFamily) out.kai = *face;
    else Log::info(std::string("no ") + kKaiFamily + " face (fonts-cns11643-kai): 楷書 texts are drawn in the text face");
    Log::info("text face: " + out.regular.family + " (" + out.regular.path + " #" + std::to_string(out.regular.index) + "), bold " +
              (out.bold.bold ? out.bold.path + " #" + std::to_string(out.bold.index) : std::string("synthesised")));
    return out;
}

// Takes ownership of the open fonts and the engine. The 16 is the size confirmFace opened them at;
// font() compares against it to know when to resize.
void SdlRenderer::adoptFaces(TextFaces faces) {
    regular_ = faces.regular;
    bold_ = faces.bold;
    kai_ = faces.kai;
    regularFont_ = faces.regularFont;
    boldFont_ = faces.boldFont;
    regularPx_ = boldPx_ = 16;
    ttfStarted_ = faces.engine;
    // The parameter is destroyed on return, and without this its destructor would close the fonts
    // just taken over.
    faces.regularFont = faces.boldFont = nullptr;
    faces.engine = false;
}

// Keeps at most one open font per face and resizes it as needed. The pointer is shared: a later
// call with another size or weight changes the same font, so use it before asking again. Null
// means it could not be opened or sized.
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
        // Recorded only after success, so a failed resize is tried again at the next request.
        size = px;
    }
    // One font serves both weights here, so the style left by the previous call may be the wrong
    // one.
    if (!own) {
        int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
        if (TTF_GetFontStyle(slot) != style) TTF_SetFontStyle(slot, style);
    }
    return slot;
}

void SdlRenderer::prepareTexts() {
    // Spare entries for texts that change every frame (a score counting up).
    texts_.reserve(1024);
    spareTexts_.reserve(256);
    // The negative sizes from -1 to -128 keep the keys distinct, so emplace refuses none. The loop
    // after this empties the whole cache into the spares, real entries included, so this must run
    // before the first text is drawn.
    for (int i = 0; i < 128; ++i) {
        TextKey k;
        k.px = -1 - i;
        k.text.reserve(256);
        texts_.emplace(std::move(k), Texture{});
    }
    while (!texts_.empty()) spareTexts_.push_back(texts_.extract(texts_.begin()));
}

// Returns the texture for a text, drawing it on a miss; null when there is nothing to draw or a
// step fails. The cache owns the result. Since entries stamped with the current frame are not
// evicted, the pointer holds for this frame.
const SdlRenderer::Texture* SdlRenderer::text(std::string_view s, int px, int wrap, bool bold, float alignX, TextLook look, int fitH,
                                              std::string_view context, int contextAt) {
    s = drawnText(s);
    if (s.empty() || !textReady()) return nullptr;
    px = std::clamp(px, 1, kMaxPixelSize);
    int align = wrappedAlign(alignX);
    // Rendered in white and tinted when drawn: a fading or recoloured label keeps its texture.
    const bool plain = look.key() == TextLook{}.key();
    // Fields that do not affect the picture are cleared before the key is built, so the same plain
    // text in two contexts shares one texture.
    if (plain || look.annotation == Annotation::None) context = {}, contextAt = 0;
    if (plain) fitH = 0;
    TextKeyView key{px, wrap, align, bold, s, look.key(), fitH, context, contextAt};
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    // Annotated and Kai texts are laid out glyph by glyph (SdlRubyText.cpp); the rest, and those
    // with nothing to annotate, broken into lines and drawn line by line (renderLines).
    SDL_Surface* surface = plain ? nullptr : rubySurface(s, px, wrap, bold, alignX, look, fitH, context, contextAt);
    TTF_Font* f = surface ? nullptr : font(px, bold);
    if (!surface && !f) return nullptr;
    if (!surface) surface = renderLines(f, s, wrap, align);
    ++stats_.textRenders;
    if (!surface) {
        Log::error("cannot render the text \"" + std::string(s) + "\": " + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    // Size and ink are read while the surface exists; it is then freed before the texture is
    // checked, so both outcomes release it.
    int w = surface->w, h = surface->h;
    SDL_Rect ink = inkRect(surface);
    SDL_FreeSurface(surface);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Four bytes a pixel, 200 by 50 making 40000. dropText subtracts by the same formula, or the
    // tally would drift.
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Making room before the insertion keeps the new entry out of the search, and a dropped node
    // can be reused just below.
    fitTextCache(bytes);
    Texture value{tex, w, h, frame_, nextTextureId_++, false, ink};
    TextCache::iterator it;
    if (!spareTexts_.empty()) {
        // Reusing a node avoids allocating one, and assign() reuses its strings' capacity. The
        // node still carries its former key, so each field has to be overwritten; a field added to
        // TextKey belongs here too.
        TextCache::node_type node = std::move(spareTexts_.back());
        spareTexts_.pop_back();
        node.key().px = px;
        node.key().wrap = wrap;
        node.key().align = align;
        node.key().bold = bold;
        node.key().look = look.key();
        node.key().fitH = fitH;
        node.key().context.assign(context);
        node.key().contextAt = contextAt;
        node.key().text.assign(s);
        node.mapped() = value;
        it = texts_.insert(std::move(node)).position;
    } else {
        it = texts_.emplace(TextKey{px, wrap, align, bold, std::string(s), look.key(), fitH, std::string(context), contextAt}, value).first;
    }
    textBytes_ += bytes;
    return &it->second;
}

void SdlRenderer::dropText(TextCache::iterator it) {
    SDL_DestroyTexture(it->second.texture);
    // Done before extract(), which invalidates the iterator.
    textBytes_ -= static_cast<size_t>(it->second.w) * static_cast<size_t>(it->second.h) * 4;
    TextCache::node_type node = texts_.extract(it);
    // Spares are kept only up to the reserved capacity, so the vector does not reallocate; beyond
    // that the node is freed on return.
    if (spareTexts_.size() < spareTexts_.capacity()) spareTexts_.push_back(std::move(node));
}

// The least recently drawn texts go until the new one fits; those of this frame stay, whatever
// they weigh, since they are on the screen.
void SdlRenderer::fitTextCache(size_t incoming) {
    // With a limit of 100 and 90 held, an incoming 30 drops texts until at most 70 remain. Each
    // pass scans the whole cache for one victim.
    while (textBytes_ + incoming > textCacheLimit_) {
        auto oldest = texts_.end();
        for (auto it = texts_.begin(); it != texts_.end(); ++it)
            if (it->second.lastUsed < frame_ && (oldest == texts_.end() || it->second.lastUsed < oldest->second.lastUsed)) oldest = it;
        // Only texts of the current frame remain, so the cache is allowed to exceed its limit.
        if (oldest == texts_.end()) return;
        dropText(oldest);
    }
}

void SdlRenderer::evictTexts() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        // Taken first because dropping an entry invalidates its own iterator, while those to other
        // entries stay good.
        auto next = std::next(it);
        if (it->second.lastUsed + kTextKeepFrames < frame_) dropText(it);
        it = next;
    }
}

}  // namespace zy
