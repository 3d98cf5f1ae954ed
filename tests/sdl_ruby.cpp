#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/Ruby.h"
#include "platform/core/Log.h"
#include "platform/reading/Reading.h"

namespace zy {
namespace {

const std::string kContent = std::string(ZIYOU_TEST_DATA) + "/../../content";

const ReadingEngine& gameEngine() {
    static const std::unique_ptr<ReadingEngine> engine = [] {
        LogCapture quiet;
        auto e = std::make_unique<ReadingEngine>();
        e->load(kContent + "/speech/lexicon.txt", kContent + "/speech/dictionary.txt");
        return e;
    }();
    return *engine;
}

// A face whose characters are 30 px square and whose other pieces are half as wide as they are
// tall per byte: simple enough to reason about the positions.
RubyMetrics metrics() {
    RubyMetrics m;
    m.size = 30;
    m.lineHeight = 42;
    m.measure = [](std::string_view s, float size) {
        bool wide = !s.empty() && static_cast<unsigned char>(s[0]) >= 0xE0;
        return wide ? size : size * 0.5f * static_cast<float>(s.size());
    };
    return m;
}

std::vector<const RubyGlyph*> of(const RubyLayout& l, RubyGlyph::Kind kind, size_t offset) {
    std::vector<const RubyGlyph*> out;
    for (const RubyGlyph& g : l.glyphs)
        if (g.kind == kind && g.offset == offset) out.push_back(&g);
    return out;
}

bool overlap(const RubyGlyph& a, const RubyGlyph& b) {
    const float e = 0.01f;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

TEST(Ruby, ZhuyinStandsRightOfEachCharacterWithItsToneWhereTheRulesPutIt) {
    ASSERT_GT(gameEngine().dictionary().size(), 10000u) << "content/speech/dictionary.txt is missing";
    const RubyStyle st;
    const float em = 30, sym = em * st.symbolSize, gap = em * st.gap;
    struct Case {
        const char* text;
        size_t character;     // byte offset of the character looked at
        const char* symbols;  // its column, top to bottom
        const char* tone;     // its tone mark, "" for none
        float toneCentre;     // in symbol cells from the column's top
        bool dot;
    } cases[] = {
        {"銀行", 3, "ㄏㄤ", "ˊ", 1.0f, false},        // the polyphone as its word reads it; two symbols: between them
        {"行走", 0, "ㄒㄧㄥ", "ˊ", 2.5f, false},      // three: by the last
        {"我愛你", 3, "ㄞ", "ˋ", 0.25f, false},       // one: by its top half
        {"我愛你", 0, "ㄨㄛ", "ˇ", 1.0f, false},
        {"飛機", 0, "ㄈㄟ", "", 0, false},             // the first tone is unmarked
        {"爸爸", 3, "ㄅㄚ", "", 0, true},              // the neutral tone: a dot above, no mark
        {"你好嗎？", 6, "ㄇㄚ", "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reading r = gameEngine().read(c.text);
        RubyLayout l = layoutRuby(c.text, r, Annotation::Zhuyin, metrics(), 0, 0);
        auto base = of(l, RubyGlyph::Kind::Base, c.character);
        ASSERT_EQ(base.size(), 1u);
        auto symbols = of(l, RubyGlyph::Kind::Symbol, c.character);
        std::string column;
        for (auto* g : symbols) column += g->text;
        EXPECT_EQ(column, c.symbols);
        ASSERT_FALSE(symbols.empty());
        const float colX = base[0]->x + base[0]->w + gap, colTop = symbols[0]->y, n = static_cast<float>(symbols.size());
        // The column is one symbol wide, its cells stacked without a gap and centred on the line.
        for (size_t i = 0; i < symbols.size(); ++i) {
            EXPECT_FLOAT_EQ(symbols[i]->x, colX);
            EXPECT_FLOAT_EQ(symbols[i]->y, colTop + sym * static_cast<float>(i));
            EXPECT_FLOAT_EQ(symbols[i]->w, sym);
        }
        EXPECT_NEAR(colTop + n * sym / 2, base[0]->y + base[0]->h / 2, 0.01);
        auto tone = of(l, RubyGlyph::Kind::Tone, c.character);
        if (*c.tone) {
            ASSERT_EQ(tone.size(), 1u);
            EXPECT_EQ(tone[0]->text, c.tone);
            EXPECT_FLOAT_EQ(tone[0]->x, colX + sym);
            EXPECT_LT(tone[0]->w, sym);
            EXPECT_NEAR(tone[0]->y + tone[0]->h / 2, colTop + c.toneCentre * sym, 0.01);
        } else {
            EXPECT_TRUE(tone.empty());
        }
        auto dot = of(l, RubyGlyph::Kind::Dot, c.character);
        ASSERT_EQ(dot.size(), c.dot ? 1u : 0u);
        if (c.dot) {
            EXPECT_FLOAT_EQ(dot[0]->x, colX);
            EXPECT_NEAR(dot[0]->y + dot[0]->h, colTop, 0.01);
            EXPECT_GE(dot[0]->y, 0);
        }
        for (size_t i = 0; i < l.glyphs.size(); ++i)
            for (size_t j = i + 1; j < l.glyphs.size(); ++j)
                EXPECT_FALSE(overlap(l.glyphs[i], l.glyphs[j])) << l.glyphs[i].text << " and " << l.glyphs[j].text;
        for (const RubyGlyph& g : l.glyphs) {
            EXPECT_LE(g.x + g.w, l.width + 0.01) << g.text;
            EXPECT_LE(g.y + g.h, l.height + 0.01) << g.text;
        }
    }
}

TEST(Ruby, PinyinStandsCentredAboveEachCharacter) {
    struct Case {
        const char* text;
        size_t character;
        const char* pinyin;
    } cases[] = {{"銀行", 3, "háng"}, {"行走", 0, "xíng"}, {"綠色", 0, "lǜ"}, {"爸爸", 3, "ba"}, {"狗", 0, "gǒu"}, {"窗戶", 0, "chuāng"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reading r = gameEngine().read(c.text);
        RubyLayout l = layoutRuby(c.text, r, Annotation::Pinyin, metrics(), 0, 0);
        auto base = of(l, RubyGlyph::Kind::Base, c.character);
        auto py = of(l, RubyGlyph::Kind::Pinyin, c.character);
        ASSERT_EQ(base.size(), 1u);
        ASSERT_EQ(py.size(), 1u);
        EXPECT_EQ(py[0]->text, c.pinyin);
        EXPECT_NEAR(py[0]->x + py[0]->w / 2, base[0]->x + base[0]->w / 2, 0.01);
        EXPECT_LE(py[0]->y + py[0]->h, base[0]->y + 0.01);
        for (size_t i = 0; i < l.glyphs.size(); ++i)
            for (size_t j = i + 1; j < l.glyphs.size(); ++j) EXPECT_FALSE(overlap(l.glyphs[i], l.glyphs[j]));
        for (const RubyGlyph& g : l.glyphs) EXPECT_TRUE(g.x >= 0 && g.x + g.w <= l.width + 0.01) << g.text;
    }
}

TEST(Ruby, LinesBreakBetweenWordsAndMakeRoomForTheAnnotation) {
    const RubyMetrics m = metrics();
    const char* text = "我去銀行。";
    Reading r = gameEngine().read(text);
    RubyLayout plain = layoutRuby(text, r, Annotation::None, m, 0, 0);
    RubyLayout z = layoutRuby(text, r, Annotation::Zhuyin, m, 0, 0);
    EXPECT_EQ(plain.lines, 1);
    EXPECT_FLOAT_EQ(plain.width, 5 * 30);
    EXPECT_GT(z.width, plain.width * 1.4f);  // each character's cell holds its column
    EXPECT_GE(z.height, 30 * 1.2f);

    // Room for three annotated characters: 銀行 goes down whole with its full stop, never 行 alone.
    const float cell = of(z, RubyGlyph::Kind::Base, 3)[0]->x - of(z, RubyGlyph::Kind::Base, 0)[0]->x;
    RubyLayout wrapped = layoutRuby(text, r, Annotation::Zhuyin, m, cell * 3.2f, 0.5f);
    ASSERT_EQ(wrapped.lines, 2);
    EXPECT_EQ(of(wrapped, RubyGlyph::Kind::Base, 6)[0]->line, 1);   // 銀
    EXPECT_EQ(of(wrapped, RubyGlyph::Kind::Base, 9)[0]->line, 1);   // 行
    EXPECT_EQ(of(wrapped, RubyGlyph::Kind::Base, 12)[0]->line, 1);  // 。
    for (const RubyGlyph& g : wrapped.glyphs) EXPECT_LE(g.x + g.w, cell * 3.2f + 0.01) << g.text;
    for (size_t i = 0; i < wrapped.glyphs.size(); ++i)
        for (size_t j = i + 1; j < wrapped.glyphs.size(); ++j) EXPECT_FALSE(overlap(wrapped.glyphs[i], wrapped.glyphs[j]));

    // A line break of the text's own, Latin kept whole, digits unannotated.
    const char* mixed = "第3課\nhello 你";
    RubyLayout mx = layoutRuby(mixed, gameEngine().read(mixed), Annotation::Zhuyin, m, 0, 0);
    EXPECT_EQ(mx.lines, 2);
    EXPECT_TRUE(of(mx, RubyGlyph::Kind::Symbol, 3).empty());
    EXPECT_FALSE(of(mx, RubyGlyph::Kind::Symbol, 0).empty());
}

}  // namespace
}  // namespace zy
