// Annotated texts and the learner's face: laid out by layoutRuby (Ruby.h), each glyph rendered by
// the font engine and set where the layout puts it, on one surface that is cached as any text's.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/backends/sdl/Ruby.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace zy {

namespace {

constexpr float kLeastRubyPixels = 7;

char32_t firstCodePoint(std::string_view s) {
    size_t size = 0;
    return s.empty() ? 0 : utf8At(s, 0, size);
}

bool provides(TTF_Font* f, std::string_view s) { return f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(firstCodePoint(s))); }

// The box around a glyph's ink; the whole surface when it has none.
SDL_Rect inkOf(SDL_Surface* s) {
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
    }
    if (x1 < 0) return {0, 0, s->w, s->h};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Alpha is kept where glyphs meet; their colour stays white, to be tinted when drawn.
void lay(SDL_Surface* glyph, SDL_Surface* onto, int x, int y) {
    for (int gy = 0; gy < glyph->h; ++gy) {
        const int oy = y + gy;
        if (oy < 0 || oy >= onto->h) continue;
        const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(glyph->pixels) + gy * glyph->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(onto->pixels) + oy * onto->pitch);
        for (int gx = 0; gx < glyph->w; ++gx) {
            const int ox = x + gx;
            if (ox < 0 || ox >= onto->w) continue;
            const Uint32 a = src[gx] >> 24, b = dst[ox] >> 24;
            if (!a) continue;
            const Uint32 out = a + b * (255 - a) / 255;
            dst[ox] = (out << 24) | 0x00FFFFFFu;
        }
    }
}

// The reading of `s` as it stands at `at` in `context` (a letter in its word); of `s` alone when
// the context does not hold it there.
Reading readIn(const ReadingEngine& engine, std::string_view s, std::string_view context, int at) {
    const size_t from = static_cast<size_t>(std::max(0, at));
    if (context.empty() || from + s.size() > context.size() || context.substr(from, s.size()) != s) return engine.read(s);
    Reading whole = engine.read(context), part;
    for (Syllable syl : whole.syllables)
        if (syl.offset >= from && syl.offset + syl.size <= from + s.size()) {
            syl.offset -= from;
            part.syllables.push_back(std::move(syl));
        }
    return part;
}

}  // namespace

void SdlRenderer::setReadingFiles(std::filesystem::path lexicon, std::filesystem::path dictionary) {
    lexiconFile_ = std::move(lexicon);
    dictionaryFile_ = std::move(dictionary);
    readings_.reset();
    readingsTried_ = false;
}

const ReadingEngine* SdlRenderer::readings() {
    if (!readingsTried_) {
        readingsTried_ = true;
        if (dictionaryFile_.empty()) {
            Log::warning("no readings were given to the renderer; texts are drawn without 注音 or 拼音");
        } else {
            readings_ = std::make_unique<ReadingEngine>();
            readings_->load(lexiconFile_, dictionaryFile_);
        }
    }
    return readings_.get();
}

TextLook SdlRenderer::lookOf(Annotation asked) const {
    return {asked == Annotation::Setting ? annotation_ : asked, style_};
}

TTF_Font* SdlRenderer::sizedFont(TTF_Font*& slot, int& slotPx, const FontFace& face, int px) {
    px = std::clamp(px, 1, 1024);
    if (face.path.empty()) return nullptr;
    if (!slot) {
        slot = TTF_OpenFontIndex(face.path.c_str(), px, face.index);
        if (!slot) {
            Log::error("cannot open " + face.path + " at " + std::to_string(px) + " px: " + TTF_GetError());
            return nullptr;
        }
        slotPx = px;
    } else if (slotPx != px && TTF_SetFontSize(slot, px) == 0) {
        slotPx = px;
    }
    return slot;
}

SDL_Surface* SdlRenderer::rubySurface(std::string_view s, int px, int wrap, bool bold, float alignX, TextLook look, int fitH,
                                      std::string_view context, int contextAt) {
    const bool kai = look.style == TextStyle::Kai && !kai_.path.empty();
    const bool annotate = look.annotation == Annotation::Zhuyin || look.annotation == Annotation::Pinyin;
    Reading reading;
    if (annotate)
        if (const ReadingEngine* engine = readings()) reading = readIn(*engine, s, context, contextAt);
    bool anyReading = false;
    for (const Syllable& syl : reading.syllables) anyReading = anyReading || syl.source != Syllable::Source::Number;
    if (!kai && !anyReading) return nullptr;
    const Annotation mode = anyReading ? look.annotation : Annotation::None;
    RubyStyle style;

    // The base face at the base size, the Kai face where it has the glyph; the annotation in the
    // Kai face too where it has the symbol, else in the text face.
    auto baseFont = [&](std::string_view piece, int size) -> TTF_Font* {
        if (kai) {
            TTF_Font* k = sizedFont(kaiFont_, kaiPx_, kai_, size);
            if (provides(k, piece)) {
                const int st = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
                if (TTF_GetFontStyle(k) != st) TTF_SetFontStyle(k, st);
                return k;
            }
        }
        return font(size, bold);
    };
    auto rubyFont = [&](std::string_view piece, int size) -> TTF_Font* {
        if (kai) {
            TTF_Font* k = sizedFont(kaiRubyFont_, kaiRubyPx_, kai_, size);
            if (provides(k, piece)) return k;
        }
        return sizedFont(rubyFont_, rubyPx_, regular_, size);
    };
    auto isRuby = [](RubyGlyph::Kind k) { return k != RubyGlyph::Kind::Base; };

    const int wanted = std::clamp(px, 1, 1024);
    RubyLayout layout;
    RubyMetrics m;
    // An annotated text that does not fit its rect shrinks until it does, down to half its size:
    // the annotation makes room for itself rather than run over its neighbours.
    for (int size = wanted;; size = std::max(1, static_cast<int>(std::floor(size * 0.9f)))) {
        m.size = static_cast<float>(size);
        // Symbols too small to tell apart help nobody: on a small output they keep a least size,
        // and the cells grow with them.
        const float least = std::min(0.5f, kLeastRubyPixels / m.size);
        style = RubyStyle{};
        if (style.symbolSize < least) {
            style.toneWidth *= least / style.symbolSize;
            style.symbolSize = least;
        }
        style.pinyinSize = std::max(style.pinyinSize, least);
        TTF_Font* f = kai ? sizedFont(kaiFont_, kaiPx_, kai_, size) : font(size, bold);
        if (!f) return nullptr;
        m.lineHeight = static_cast<float>(TTF_FontHeight(f));
        if (kai) m.lineHeight = std::max(m.lineHeight, static_cast<float>(TTF_FontHeight(font(size, bold))));
        m.measure = [&](std::string_view piece, float at) {
            const int sz = std::max(1, static_cast<int>(std::lround(at)));
            const bool base = std::fabs(at - m.size) < 0.5f;
            TTF_Font* g = base ? baseFont(piece, sz) : rubyFont(piece, sz);
            int w = 0, h = 0;
            std::string z(piece);
            if (!g || TTF_SizeUTF8(g, z.c_str(), &w, &h) != 0) return at;
            return static_cast<float>(w);
        };
        layout = layoutRuby(s, reading, mode, m, static_cast<float>(wrap), alignX, style);
        const bool fits = (fitH <= 0 || layout.height <= static_cast<float>(fitH)) && (wrap <= 0 || layout.width <= static_cast<float>(wrap));
        if (fits || mode == Annotation::None || size <= wanted / 2 || size <= 4) break;
    }
    const int w = std::max(1, static_cast<int>(std::ceil(layout.width))), h = std::max(1, static_cast<int>(std::ceil(layout.height)));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0x00FFFFFFu);
    const int rubyPx = std::max(1, static_cast<int>(std::lround(m.size * (mode == Annotation::Pinyin ? style.pinyinSize : style.symbolSize))));
    std::string piece;
    for (const RubyGlyph& g : layout.glyphs) {
        piece.assign(g.text);
        TTF_Font* f = isRuby(g.kind) ? rubyFont(piece, rubyPx) : baseFont(piece, static_cast<int>(m.size));
        if (!f) continue;
        SDL_Surface* raw = TTF_RenderUTF8_Blended(f, piece.c_str(), SDL_Color{255, 255, 255, 255});
        if (!raw) continue;
        SDL_Surface* gs = raw->format->format == SDL_PIXELFORMAT_ARGB8888 ? raw : SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        if (gs != raw) SDL_FreeSurface(raw);
        if (!gs) continue;
        int x = 0, y = 0;
        if (g.kind == RubyGlyph::Kind::Base || g.kind == RubyGlyph::Kind::Pinyin) {
            // Characters and pinyin keep the face's own line box: their baselines line up.
            x = static_cast<int>(std::lround(g.x + (g.w - static_cast<float>(gs->w)) / 2));
            y = static_cast<int>(std::lround(g.y + (g.h - static_cast<float>(gs->h)) / 2));
        } else {
            // Symbols and marks sit by their ink, centred in the cell the layout gives them.
            SDL_Rect ink = inkOf(gs);
            x = static_cast<int>(std::lround(g.x + g.w / 2 - (static_cast<float>(ink.x) + static_cast<float>(ink.w) / 2)));
            y = static_cast<int>(std::lround(g.y + g.h / 2 - (static_cast<float>(ink.y) + static_cast<float>(ink.h) / 2)));
        }
        lay(gs, out, x, y);
        SDL_FreeSurface(gs);
    }
    return out;
}

}  // namespace zy
