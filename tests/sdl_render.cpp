/*
 * Boots a headless, renderer-only desktop front end, draws small scenes into a 720 × 1280 PNG and
 * reads the pixels back to check where colours, glyphs and slices land. A test builds a scene in
 * the fixture's runtime and calls draw(), which writes the temporary file and returns it as a
 * Picture to be probed. Scene coordinates run upwards and picture rows downwards, so points are
 * flipped with 1280 - y. Some tests read the renderer's counters instead, to see what its caches
 * redo, and the letterbox mapping is tested as plain arithmetic without a front end.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "platform/backends/desktop/DesktopFrontEnd.h"
#include "platform/backends/sdl/HouseAds.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Runtime.h"
#include "platform/services/Assets.h"
#include "platform/ui/Image.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Text.h"
#include "tests/placed.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Zero as the last argument keeps a driver already chosen in the environment. Has to run before
// SDL starts, as the drivers are picked then.
void quietDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

struct Rgb {
    int r, g, b;
};

// A PNG read back as RGB.
struct Picture {
    // Both stay 0, and px empty, when the file can't be loaded; at() does no bounds check, so test
    // the size first where that matters.
    int w = 0, h = 0;
    std::vector<Rgb> px;
    explicit Picture(const fs::path& file) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        w = s->w, h = s->h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 3;
                px.push_back({p[0], p[1], p[2]});
            }
        SDL_FreeSurface(s);
    }
    Rgb at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// Compares channel by channel after scaling to 0..255 and leaves alpha out: with the default
// tolerance, 0.8 becomes 204 and accepts 198 to 210.
bool near(Rgb a, Color c, int tolerance = 6) {
    return std::abs(a.r - static_cast<int>(std::lround(c.r * 255))) <= tolerance &&
           std::abs(a.g - static_cast<int>(std::lround(c.g * 255))) <= tolerance &&
           std::abs(a.b - static_cast<int>(std::lround(c.b * 255))) <= tolerance;
}


class SdlRender : public ::testing::Test {
protected:
    void SetUp() override {
        quietDrivers();
        DesktopOptions o;
        o.headless = true;
        o.rendererOnly = true;
        o.width = 720;
        o.height = 1280;
        front = std::make_unique<DesktopFrontEnd>(rt, o);
        ASSERT_TRUE(front->init());
        file = fs::temp_directory_path() / ("ziyou-sdl-render-" + std::to_string(::getpid()) + ".png");
    }
    void TearDown() override {
        front.reset();
        fs::remove(file);
    }
    // Uses EXPECT, since ASSERT can't be used in a function that returns a value. The file is
    // overwritten at each call, while a Picture already returned keeps its own pixels.
    Picture draw() {
        EXPECT_TRUE(front->renderFrameToFile(file.string()));
        return Picture(file);
    }

    Runtime rt;
    std::unique_ptr<DesktopFrontEnd> front;
    fs::path file;
};

// Gives each shape a colour and a place of its own, so that one picture can be probed for all of
// them, inside and just outside.
TEST_F(SdlRender, DrawsColoursRotationRadialFillAndTextWhereTheyBelong) {
    const Color red{0.9f, 0.2f, 0.1f, 1}, green{0.1f, 0.8f, 0.2f, 1}, blue{0.2f, 0.3f, 0.9f, 1};
    rt.world().buildScene("T", [&](World& w) {
        placed(w, "Box", {50, 100}, {200, 100})->add<Image>()->color = red;  // reference y 100..200
        auto* pie = placed(w, "Pie", {400, 600}, {300, 300})->add<Image>();
        pie->color = green;
        pie->fillMethod = Image::Fill::Radial;
        pie->fillOrigin = 0;  // from the bottom, clockwise: the lower-left quarter
        pie->setFillAmount(0.25f);
        SceneObject* bar = w.create("Bar");
        bar->transform().setHasRect(true);
        bar->transform().setAnchors({0, 0}, {0, 0});
        bar->transform().setAnchoredPosition({360, 300});
        // Centred on (360, 300), the bar would cover x 210..510 and y 280..320; turned by 90
        // degrees it covers x 340..380 and y 150..450. The probes at (360, 420) and (480, 300)
        // tell these apart.
        bar->transform().setSizeDelta({300, 40});
        bar->transform().setLocalRotation({0, 0, 90});
        bar->add<Image>()->color = blue;
        auto* label = placed(w, "Label", {160, 1000}, {400, 120})->add<Text>();
        label->text = "你好世界";
        label->color = {1, 1, 1, 1};
        label->fontSize = 60;
    });
    rt.frame(1 / 60.f);
    Picture p = draw();
    ASSERT_EQ(p.w, 720);
    ASSERT_EQ(p.h, 1280);
    const Color bg = front->renderer()->clearColor;

    // Output rows run downwards: reference y maps to row 1280 - y.
    EXPECT_TRUE(near(p.at(150, 1280 - 150), red));
    EXPECT_TRUE(near(p.at(20, 20), bg));
    EXPECT_TRUE(near(p.at(300, 1280 - 150), bg)) << "the box stops at its right edge";

    // Turned a quarter about its centre, the bar stands upright.
    EXPECT_TRUE(near(p.at(360, 1280 - 420), blue));
    EXPECT_TRUE(near(p.at(480, 1280 - 300), bg));

    int pie = 0, pieLowerLeft = 0;
    for (int y = 1280 - 900; y < 1280 - 600; ++y)
        for (int x = 400; x < 700; ++x)
            if (near(p.at(x, y), green, 40)) {
                ++pie;
                if (x < 550 && y > 1280 - 750) ++pieLowerLeft;
            }
    EXPECT_NEAR(pie / (300.0 * 300.0), 0.25, 0.02);
    EXPECT_GT(pieLowerLeft, pie * 97 / 100) << "a clockwise fill from the bottom covers the lower-left quarter";

    // All three channels have to be bright, which keeps out the red, green and blue shapes.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (p.at(x, y).r > 150 && p.at(x, y).g > 150 && p.at(x, y).b > 150) ++n;
        return n;
    };
    EXPECT_GT(inked(160, 1280 - 1120, 560, 1280 - 1000), 1500) << "the label's glyphs are drawn in its rect";
    EXPECT_EQ(inked(0, 1280 - 1280, 720, 1280 - 1130), 0) << "nothing white above the label";
}

// Averages the positions of the bright pixels in a label's band, which gives the centre of its
// ink, and compares that with where the alignment should put it.
TEST_F(SdlRender, TextSitsWhereItsAlignmentPutsIt) {
    struct Case {
        const char* align;
        const char* valign;
        float inkX, inkY;  // where the ink's centre belongs, in pixels from the rect's top-left
    };
    // A 40 px glyph: its centre is about 20 px in from the edge it is aligned to.
    const Case cases[] = {
        {"left", "middle", 20, 100},  {"center", "middle", 300, 100}, {"right", "middle", 580, 100},
        {"center", "top", 300, 25},   {"center", "bottom", 300, 175},
    };
    // Each label gets its own 600 × 200 band of the screen.
    rt.world().buildScene("T", [&](World& w) {
        for (int i = 0; i < 5; ++i) {
            // The first label has its lower edge at y 1040 and its upper edge at y 1240, which is
            // output row 40; the loop below finds the same row as 240 * 1 - 200.
            auto* t = placed(w, "Label", {60, 1280 - 240.0f * (i + 1)}, {600, 200})->add<Text>();
            t->text = "字";
            t->fontSize = 40;
            t->color = {1, 1, 1, 1};
            t->align = enumFromName<HAlign>(cases[i].align).value();
            t->valign = enumFromName<VAlign>(cases[i].valign).value();
        }
    });
    rt.frame(1 / 60.f);
    Picture p = draw();
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.align) + " " + c.valign);
        int top = 240 * (i + 1) - 200;  // output row of the band's top edge
        double sx = 0, sy = 0, n = 0;
        for (int y = top; y < top + 200; ++y)
            for (int x = 60; x < 660; ++x)
                if (p.at(x, y).r > 150) sx += x - 60, sy += y - top, ++n;
        // Also guards the divisions below: without ink, n would be 0.
        ASSERT_GT(n, 50);
        EXPECT_NEAR(sx / n, c.inkX, 12);
        EXPECT_NEAR(sy / n, c.inkY, 15);
    }
}

// The ink of a band of the screen: its box, and how many bright pixels it holds.
struct Ink {
    // Starts inverted, so that the first pixel sets both ends. With no ink the box stays that way
    // and w() and h() come out negative, so look at n first.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, n = 0;
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};
// Takes a half-open region in output rows and judges a pixel by its red channel alone, which suits
// white text on a dark ground.
Ink inkIn(const Picture& p, int x0, int y0, int x1, int y1) {
    Ink k;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (p.at(x, y).r > 128) {
                k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x);
                k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y);
                ++k.n;
            }
    return k;
}

// Draws the same four labels under one setting after another. The first, unannotated picture gives
// the ink width and height of a bare character, and the later limits are built on those.
TEST_F(SdlRender, TheSettingSetsZhuyinOrPinyinBesideTheCharactersAndKaiShapesThem) {
    ASSERT_TRUE(front->renderer()->textReady());
    // Labels in bands 300 px tall: 行 alone (ㄒㄧㄥˊ), 行 in 銀行 (ㄏㄤˊ), one that asks for no
    // annotation whatever the setting, and 行 read in 銀行 (a scrambled letter).
    const char* texts[] = {"行", "銀行", "行", "行"};
    Text* labels[4] = {};
    rt.world().buildScene("T", [&](World& w) {
        for (int i = 0; i < 4; ++i) {
            labels[i] = placed(w, "Label", {60, 1280 - 300.0f * (i + 1)}, {600, 260})->add<Text>();
            labels[i]->text = texts[i];
            labels[i]->fontSize = 90;
            labels[i]->color = {1, 1, 1, 1};
        }
        labels[2]->annotation = Annotation::None;
        labels[3]->readIn = "銀行";
        // A byte offset: the character before it takes three bytes in UTF-8.
        labels[3]->readAt = 3;
    });
    Prefs& prefs = rt.use<Prefs>();
    // Band i starts 20 rows above label i's rect and stops 20 rows short of its end, so it doesn't
    // reach into the next label: for i = 1 the rect is rows 340..600 and the band 320..580.
    auto band = [](const Picture& p, int i) { return inkIn(p, 60, 300 * i + 20, 660, 300 * i + 280); };
    rt.frame(1 / 60.f);
    Picture plain = draw();
    const Ink bare = band(plain, 0);
    ASSERT_GT(bare.n, 200);
    EXPECT_NEAR(bare.w(), 90, 14) << "without the setting a character stands alone";

    prefs.setFloat(kAnnotationKey, static_cast<float>(Annotation::Zhuyin));
    rt.frame(1 / 60.f);
    Picture z = draw();
    const Ink alone = band(z, 0), inWord = band(z, 1), asked = band(z, 2);
    // The character keeps its place in the cell's left; its column and tone mark stand right of it,
    // no taller than the character.
    EXPECT_GT(alone.w(), bare.w() + 30) << "the column of symbols and the tone mark";
    EXPECT_LT(alone.w(), bare.w() * 19 / 10);
    // Cuts off the character by its bare width, plus 2 pixels for soft edges, and leaves the
    // annotation to its right.
    const Ink column = inkIn(z, alone.x0 + bare.w() + 2, 20, alone.x1 + 1, 280);
    ASSERT_GT(column.n, 40);
    EXPECT_GE(column.y0, bare.y0 - 12);
    EXPECT_LE(column.y1, bare.y1 + 12);
    // 行 alone reads ㄒㄧㄥ, three symbols; in 銀行 it reads ㄏㄤ, two: a shorter column.
    const Ink second = inkIn(z, inWord.x1 - (alone.x1 - alone.x0 - bare.w()) + 2, 320, inWord.x1 + 1, 580);
    EXPECT_GT(column.h(), second.h() * 5 / 4) << "the polyphone as its word reads it";
    EXPECT_NEAR(asked.w(), bare.w(), 4) << "a label that asks for none is left bare";
    const Ink letter = band(z, 3);
    const Ink letterColumn = inkIn(z, letter.x0 + bare.w() + 2, 920, letter.x1 + 1, 1180);
    EXPECT_NEAR(letterColumn.h(), second.h(), 3) << "行 read in 銀行";
    EXPECT_GT(column.h(), letterColumn.h() * 5 / 4);

    prefs.setFloat(kAnnotationKey, static_cast<float>(Annotation::Pinyin));
    rt.frame(1 / 60.f);
    Picture py = draw();
    // The character is the lowest ink in its band, so going up by its bare height from the last
    // row leaves what is drawn above it.
    const Ink above = inkIn(py, 60, 20, 660, band(py, 0).y1 - bare.h());
    EXPECT_GT(above.n, 30) << "pinyin above the character";
    EXPECT_LT(above.y1, band(py, 0).y1 - bare.h() + 4);

    // Turned off again so that only the face differs from the plain picture.
    prefs.setFloat(kAnnotationKey, static_cast<float>(Annotation::None));
    prefs.setFloat(kTextFaceKey, static_cast<float>(TextStyle::Kai));
    rt.frame(1 / 60.f);
    Picture kai = draw();
    if (front->renderer()->kaiFace().path.empty()) GTEST_SKIP() << "TW-Kai (fonts-cns11643-kai) is not installed";
    const Ink k = band(kai, 0);
    ASSERT_GT(k.n, 200);
    int differ = 0;
    for (int y = 20; y < 280; ++y)
        for (int x = 60; x < 660; ++x) differ += (plain.at(x, y).r > 128) != (kai.at(x, y).r > 128);
    EXPECT_GT(differ, bare.n / 3) << "the Kai face draws its own shapes";
    EXPECT_NEAR(k.w(), bare.w(), 20) << "as a character alone";
}

// Reads the renderer's running count of text renders after each draw: one label gives one render,
// a repeat or a new colour adds none, and a new text or size adds one.
TEST_F(SdlRender, TextIsRenderedOnceUntilItChanges) {
    Text* label = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        label = placed(w, "Label", {100, 600}, {500, 100})->add<Text>();
        label->text = "第一關";
    });
    rt.frame(1 / 60.f);
    SdlRenderer& r = *front->renderer();
    r.drawScene(rt.world());
    EXPECT_EQ(r.stats().textRenders, 1u);
    r.drawScene(rt.world());
    EXPECT_EQ(r.stats().textRenders, 1u) << "an unchanged frame renders no text";
    label->color = {1, 0, 0, 0.5f};
    r.drawScene(rt.world());
    EXPECT_EQ(r.stats().textRenders, 1u) << "a colour is a tint of the same texture";
    label->text = "第二關";
    r.drawScene(rt.world());
    EXPECT_EQ(r.stats().textRenders, 2u);
    label->fontSize = 48;
    r.drawScene(rt.world());
    EXPECT_EQ(r.stats().textRenders, 3u);
}

TEST_F(SdlRender, TextFaceIsTheTraditionalChineseOneOfTheCollection) {
    const FontFace& face = front->renderer()->textFace();
    ASSERT_TRUE(front->renderer()->textReady()) << "fonts-noto-cjk is a dependency of the game";
    // SDL_ttf counts its initialisations, so this and the TTF_Quit below leave the renderer's own
    // use of it running.
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), 20, face.index);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(f), "Noto Sans CJK TC");
    if (fs::path(face.path).extension() == ".ttc") {
        EXPECT_NE(face.index, 0) << "face 0 of the collection is the Japanese one";
    }
    TTF_CloseFont(f);
    TTF_Quit();
}

// A child sees what the ad says, not the rating letters of the ad business.
TEST_F(SdlRender, AdsShowNoRatingLetters) {
    // Builds an ad service with a single creative, brings up its interstitial and draws it. Only
    // the rating differs between calls, so a difference in the pictures could come from nothing
    // else.
    auto pictureOf = [&](const char* rating) {
        HouseAdsSettings s;
        s.appId = "a";
        s.bannerUnit = "b";
        s.interstitialUnits["quiz"] = "i";
        s.loadDelay = 0;
        // With no delay, no gap and a clock that stands at 0, the ad can load and show at once, at
        // the same moment in both pictures.
        s.firstInterstitialAfter = s.interstitialGap = 0;
        HouseCreative c;
        c.id = "one";
        c.mode = "matching";
        c.title = "配對";
        c.text = "看圖找字";
        c.color = {0.2f, 0.5f, 0.9f, 1};
        c.rating = rating;
        c.scene = "S";
        s.creatives.push_back(c);
        HouseAds ads(s, [] { return 0.0; });
        ads.init("a");
        ads.loadBanner(ads.createBanner("b", BannerPosition::Bottom), {});
        int id = ads.createInterstitial("i");
        ads.loadInterstitial(id, {});
        ads.showInterstitial(id);
        EXPECT_TRUE(ads.overlayShowing());
        front->renderer()->setAds(&ads);
        Picture p = draw();
        // The renderer was given a pointer to a local object; it has to be taken back before ads
        // goes out of scope.
        front->renderer()->setAds(nullptr);
        return p;
    };
    Picture e = pictureOf("E"), t = pictureOf("T");
    ASSERT_EQ(e.px.size(), 720u * 1280u);
    // Without this, two pictures that both lack the ad would pass as equal.
    EXPECT_TRUE(near(e.at(80, 640), {0.2f, 0.5f, 0.9f, 1})) << "the ad is drawn";
    size_t differ = 0;
    for (size_t i = 0; i < e.px.size(); ++i)
        differ += e.px[i].r != t.px[i].r || e.px[i].g != t.px[i].g || e.px[i].b != t.px[i].b;
    EXPECT_EQ(differ, 0u) << "an ad rated T looks like one rated E";
}

// Window points count downwards from the top-left, reference points upwards from the lower-left.
// In a 1280 × 720 window the scale is 720 / 1280 = 0.5625, the picture is 405 wide and each bar is
// 437.5. A point at x 100 then gives (100 - 437.5) / 0.5625 = -600: points in the bars are not
// clamped to the picture.
TEST(SdlLetterbox, MapsWindowPointsToReferencePixelsThroughTheBars) {
    struct Case {
        const char* name;
        int outW, outH;
        // Output pixels per window point: at 2, x 270 is pixel 540, and at a scale of 1.5 that is
        // reference x 360.
        float pixelRatio;
        Vec2 window, reference;
    };
    const Case cases[] = {
        {"same shape, top-left corner", 540, 960, 1, {0, 0}, {0, 1280}},
        {"same shape, centre", 540, 960, 1, {270, 480}, {360, 640}},
        {"same shape, bottom-right corner", 540, 960, 1, {540, 960}, {720, 0}},
        {"landscape, centre", 1280, 720, 1, {640, 360}, {360, 640}},
        {"landscape, left edge of the picture", 1280, 720, 1, {437.5f, 0}, {0, 1280}},
        {"landscape, in the left bar", 1280, 720, 1, {100, 360}, {-600, 640}},
        {"tall, top of the picture below the bar", 720, 1600, 1, {0, 160}, {0, 1280}},
        {"HiDPI: points are half the pixels", 1080, 1920, 2, {270, 480}, {360, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Letterbox b = Letterbox::fit({720, 1280}, c.outW, c.outH);
        Vec2 r = b.windowToReference(c.window, c.pixelRatio);
        EXPECT_NEAR(r.x, c.reference.x, 0.01f);
        EXPECT_NEAR(r.y, c.reference.y, 0.01f);
    }
}

TEST_F(SdlRender, SvgPicturesAreRasterisedPerSizeBucket) {
    fs::path svg = fs::temp_directory_path() / ("ziyou-sdl-" + std::to_string(::getpid()) + ".svg");
    {
        // The block closes the stream, so the file is complete before the sprite is loaded from
        // it.
        std::ofstream out(svg);
        out << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
            << R"(<rect width="10" height="10" fill="#00c0ff"/></svg>)";
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "square";
    sprite->path = svg.string();
    sprite->width = sprite->height = 10;
    SceneObject* o = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        o = placed(w, "Square", {100, 100}, {100, 100});
        o->add<Image>()->sprite = sprite;
    });
    rt.frame(1 / 60.f);
    Picture p = draw();
    EXPECT_TRUE(near(p.at(150, 1280 - 150), {0, 0.75f, 1, 1}));
    EXPECT_EQ(front->renderer()->stats().spriteLoads, 1u);
    o->transform().setSizeDelta({104, 104});
    front->renderer()->drawScene(rt.world());
    EXPECT_EQ(front->renderer()->stats().spriteLoads, 1u) << "a slightly larger drawing reuses the picture";
    o->transform().setSizeDelta({400, 400});
    front->renderer()->drawScene(rt.world());
    EXPECT_EQ(front->renderer()->stats().spriteLoads, 2u) << "a much larger drawing is rasterised again, sharp";
    fs::remove(svg);
}

// A 30×30 sprite in nine colour-coded squares of 10: red corners, green edges, a blue middle. The
// pictures are filtered, so the points checked keep clear of the seams between colours.
TEST_F(SdlRender, SlicedImagesKeepTheirCornersAndStretchTheRest) {
    fs::path svg = fs::temp_directory_path() / ("ziyou-sliced-" + std::to_string(::getpid()) + ".svg");
    {
        std::ofstream out(svg);
        out << R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">)"
            << R"(<rect width="30" height="30" fill="#00ff00"/><rect x="10" y="10" width="10" height="10" fill="#0000ff"/>)";
        for (int x : {0, 20})
            for (int y : {0, 20}) out << "<rect x=\"" << x << "\" y=\"" << y << R"(" width="10" height="10" fill="#ff0000"/>)";
        out << "</svg>";
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "nine";
    sprite->path = svg.string();
    sprite->width = sprite->height = 30;
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    Image* sliced = nullptr;
    Image* plain = nullptr;
    rt.world().buildScene("T", [&](World& w) {
        sliced = placed(w, "Sliced", {100, 100}, {200, 100})->add<Image>();  // x 100..300, y 100..200
        sliced->sprite = sprite;
        // As wide as the coloured squares, so each slice shows a single colour: red ends at x 110,
        // the right edge begins at 290.
        sliced->border = {10, 10, 10, 10};
        plain = placed(w, "Plain", {400, 100}, {200, 100})->add<Image>();
        plain->sprite = sprite;
    });
    rt.frame(1 / 60.f);
    Picture p = draw();
    // Pixel y covers the span from y to y + 1, hence the extra 1: y 100, the lowest line of the
    // rect, is row 1179.
    auto at = [&](int x, int y) { return p.at(x, 1280 - 1 - y); };  // reference y up
    const struct {
        const char* where;
        int x, y;
        Color want;
    } cases[] = {
        {"lower-left corner", 104, 104, red},    {"just past it: the bottom edge", 114, 104, green},
        {"above it: the left edge", 104, 116, green}, {"upper-right corner", 295, 195, red},
        {"the top edge near that corner", 286, 195, green}, {"the middle, stretched", 200, 150, blue},
        {"the middle reaches near the right edge", 286, 150, blue},
    };
    for (auto& c : cases) EXPECT_TRUE(near(at(c.x, c.y), c.want, 40)) << c.where;
    // Stretched as a whole, the same sprite's corner is a third of the rect wide.
    EXPECT_TRUE(near(at(450, 104), red, 40)) << "an image without a border stretches its corners";

    sliced->borderScale = 2;  // corners of 20 reference pixels
    p = draw();
    EXPECT_TRUE(near(at(116, 104), red, 40));
    EXPECT_TRUE(near(at(126, 104), green, 40));

    // Turned a quarter about its lower-left corner, it lies over x 0..100, y 100..300: the corners
    // turn with it and keep their size.
    sliced->borderScale = 1;
    sliced->object().transform().setLocalRotation({0, 0, 90});
    p = draw();
    // A point x along and y up from the corner moves to (100 - y, 100 + x). (96, 104) is thus 4 in
    // both ways, (96, 118) is 18 along the bottom edge, and (50, 200) is the centre.
    EXPECT_TRUE(near(at(96, 104), red, 40)) << "turned corner";
    EXPECT_TRUE(near(at(96, 118), green, 40)) << "turned edge";
    EXPECT_TRUE(near(at(50, 200), blue, 40)) << "turned middle";
    EXPECT_TRUE(near(at(150, 150), {0.09f, 0.1f, 0.12f, 1}, 20)) << "nothing left where it stood";
    sliced->object().transform().setLocalRotation({0, 0, 0});

    // Two corners of 10 need 20, so they shrink to 6 each: red up to x 112 and background from
    // there on.
    sliced->object().transform().setSizeDelta({12, 100});  // narrower than two corners: they share it
    p = draw();
    EXPECT_TRUE(near(at(102, 104), red, 40));
    EXPECT_TRUE(near(at(109, 104), red, 40));
    EXPECT_TRUE(near(at(116, 104), {0.09f, 0.1f, 0.12f, 1}, 20)) << "nothing is drawn past the rect";
    fs::remove(svg);
}

}  // namespace
}  // namespace zy
