/*
 * Serves the game's own promotions as banners and interstitials, from settings read out of a YAML
 * file. Creating an ad gives a slot with an id; loading it picks a creative and sets the time from
 * which it may show. Showing an interstitial copies its creative into a single overlay, which then
 * takes the clicks until it closes. A click on the overlay's card only notes a pending scene, and
 * the regular update opens it after a wait unless the player has moved on. Scenes, input and
 * preferences are reached through callbacks, which are bound to the runtime at the end.
 */
#include "platform/backends/sdl/HouseAds.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "platform/backends/scene/YamlValue.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/PlayerSettings.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Input.h"

namespace zy {
namespace {

// Size of the overlay's close button and its gap to the top and right screen edges, in the units
// of screen_.
constexpr float kCloseW = 170, kCloseH = 80, kMargin = 30;

// Gives -1 for anything that is no hex digit, so callers test the sign before using the value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts exactly "#rrggbb" or "#rrggbbaa"; the fixed lengths guarantee that every digit has its
// partner at i + 1. "#ff8000" gives 1, 128/255 = 0.502 and 0, and alpha keeps its preset 1.
std::optional<Color> parseHexColor(const std::string& s) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

// Looks up fields of a parsed map and logs what is wrong with file and line. It keeps only a
// reference to the file name, which must outlive it.
struct Reader {
    const std::string& file;
    bool fine = true;
    void problem(int line, const std::string& message) {
        Log::error(file + ":" + std::to_string(line) + ": " + message);
        fine = false;
    }
    // A missing or null optional field counts as success and leaves out untouched. Numbers pass
    // too, because the parser keeps their spelling: an unquoted title 2048 arrives as a number
    // whose text is "2048". An unquoted true is a bool and is refused.
    bool text(const Value& map, const char* key, std::string& out, bool required = true) {
        const Value* v = map.get(key);
        if (!v || v->isNull()) {
            if (required) problem(map.line, std::string("missing '") + key + "'");
            return !required;
        }
        if (v->kind != Value::Kind::String && v->kind != Value::Kind::Number) {
            problem(v->line, std::string("'") + key + "' must be text");
            return false;
        }
        out = v->text;
        return true;
    }
    // An absent key keeps the default already in out, and so does a refused value. The negated
    // comparison also turns away NaN, which a plain "< 0" would let through.
    void number(const Value& map, const char* key, float& out) {
        const Value* v = map.get(key);
        if (!v) return;
        if (v->kind != Value::Kind::Number || !(v->number >= 0)) problem(v->line, std::string("'") + key + "' must be a number of at least 0");
        else out = static_cast<float>(v->number);
    }
};

}  // namespace

// Levels rise with the audience's age so that they can be compared. Unknown ratings give -1, which
// sorts below E, so test for it before comparing with a limit.
int ratingLevel(std::string_view r) {
    if (r == "E") return 0;
    if (r == "T") return 1;
    if (r == "M") return 2;
    return -1;
}

// Only a syntax error or a root that is no map yields nullopt. Other problems are logged and the
// remaining settings are still returned, with the faulty creatives left out.
std::optional<HouseAdsSettings> HouseAdsSettings::parse(std::string_view yaml, const std::string& fileName) {
    Value root;
    std::vector<scenefile::SyntaxProblem> syntax;
    if (!scenefile::parseYaml(yaml, root, syntax)) {
        for (auto& p : syntax) Log::error(fileName + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.message);
        return std::nullopt;
    }
    Reader in{fileName};
    if (root.kind != Value::Kind::Map) {
        in.problem(root.line, "expected a map of ad settings");
        return std::nullopt;
    }
    HouseAdsSettings s;
    in.text(root, "app_id", s.appId);
    in.text(root, "banner_unit", s.bannerUnit);
    in.number(root, "load_delay_seconds", s.loadDelay);
    in.number(root, "banner_height", s.bannerHeight);
    in.number(root, "interstitial_first_after_seconds", s.firstInterstitialAfter);
    in.number(root, "interstitial_gap_seconds", s.interstitialGap);
    if (const Value* units = root.get("interstitial_units"); units && units->kind == Value::Kind::Map) {
        for (auto& [mode, unit] : units->entries) {
            // Stricter than the reader's text(): a unit written as a bare number is refused and
            // has to be quoted.
            if (unit.kind != Value::Kind::String || unit.text.empty()) in.problem(unit.line, "the ad unit of '" + mode + "' must be text");
            else s.interstitialUnits[mode] = unit.text;
        }
    } else {
        in.problem(units ? units->line : root.line, "'interstitial_units' must map each mode to its ad unit");
    }
    const Value* list = root.get("creatives");
    if (!list || list->kind != Value::Kind::List) {
        in.problem(list ? list->line : root.line, "'creatives' must be a list");
        return s;
    }
    for (const Value& item : list->items) {
        if (item.kind != Value::Kind::Map) {
            in.problem(item.line, "a creative must be a map");
            continue;
        }
        HouseCreative c;
        std::string color, rating;
        // Every field is read, so one pass reports all that are missing.
        bool ok = true;
        // The call stands left of &&, so an earlier failure cannot short-circuit the reading of
        // later fields.
        for (auto [key, field] : {std::pair{"id", &c.id}, {"mode", &c.mode}, {"title", &c.title},
                                  {"text", &c.text}, {"scene", &c.scene}, {"color", &color}, {"rating", &c.rating}})
            ok = in.text(item, key, *field) && ok;
        // Past this point "color" and "rating" are known to be present, which the get(...)->line
        // calls below rely on.
        if (!ok) continue;
        // The comma expression reports the problem and then yields false. The rating is still
        // checked afterwards, so a creative with both wrong gets both messages.
        if (auto col = parseHexColor(color)) c.color = *col;
        else ok = (in.problem(item.get("color")->line, "colour '" + color + "' is not #rrggbb or #rrggbbaa"), false);
        if (ratingLevel(c.rating) < 0) ok = (in.problem(item.get("rating")->line, "rating '" + c.rating + "' is none of E, T, M"), false);
        if (ok) s.creatives.push_back(std::move(c));
    }
    return s;
}

std::optional<HouseAdsSettings> HouseAdsSettings::load(const std::filesystem::path& file) {
    std::error_code ec;
    // Refuses an oversized file before opening it. If the size cannot be had, the code goes on,
    // and the open or the count while reading decides.
    if (std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > scenefile::kMaxYamlFileBytes) {
        Log::error(file.string() + ": " + scenefile::tooLargeMessage(size));
        return std::nullopt;
    }
    // The game runs on without ads whatever this file holds.
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            Log::error("house ads: cannot read " + file.string());
            return std::nullopt;
        }
        // Read as it comes: a buffer of the largest allowed size would be megabytes of memory
        // touched for a file of one or two kilobytes.
        std::string text;
        char chunk[16384];
        // The last read usually comes up short and fails, yet gcount still tells how many bytes
        // arrived. A file of 20000 bytes gives 16384, then 3616 with a failed read, then 0, which
        // ends the loop.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            text.append(chunk, static_cast<size_t>(in.gcount()));
            // Checked again while reading, since the size query may have failed or the file may
            // have grown. The size in this message is what was read so far.
            if (text.size() > scenefile::kMaxYamlFileBytes) {
                Log::error(file.string() + ": " + scenefile::tooLargeMessage(text.size()));
                return std::nullopt;
            }
        }
        return parse(text, file.string());
    } catch (const std::exception& e) {
        Log::error("house ads: cannot read " + file.string() + ": " + e.what());
        return std::nullopt;
    }
}

// A steady clock, so changing the system time neither shortens nor stretches a wait. Its zero
// point is arbitrary: only differences between two readings mean anything.
double HouseAds::realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The time source is called right here, so it must be callable. This moment starts the wait for
// the first interstitial.
HouseAds::HouseAds(HouseAdsSettings settings, TimeSource now) : settings_(std::move(settings)), now_(std::move(now)) {
    sessionStart_ = now_();
}

HouseAds::~HouseAds() = default;

void HouseAds::init(const std::string& appId) {
    initialised_ = true;
    if (appId != settings_.appId)
        Log::warning("house ads: application id '" + appId + "' differs from '" + settings_.appId + "' of ads.yaml");
}

// Banners and interstitials draw ids from one counter and share slots_, so an id names one slot of
// either kind. An unknown unit still gets a slot; load() then refuses to fill it.
int HouseAds::createBanner(const std::string& unit, BannerPosition pos) {
    int id = nextId_++;
    Slot s;
    s.unit = unit;
    s.banner = true;
    s.position = pos;
    s.known = unit == settings_.bannerUnit;
    if (!s.known) Log::warning("house ads: unknown banner unit '" + unit + "'; it will never load");
    slots_[id] = s;
    return id;
}

int HouseAds::createInterstitial(const std::string& unit) {
    int id = nextId_++;
    Slot s;
    s.unit = unit;
    // The slot learns its mode from its unit, for pick() to compare with. If several modes share a
    // unit, the last one visited wins.
    for (auto& [mode, u] : settings_.interstitialUnits)
        if (u == unit) s.known = true, s.mode = mode;
    if (!s.known) Log::warning("house ads: unknown interstitial unit '" + unit + "'; it will never load");
    slots_[id] = s;
    return id;
}

// Cross-promotion: an interstitial of one mode advertises the others first.
const HouseCreative* HouseAds::pick(const Slot& slot, const AdRequest& request) {
    // A request that names no rating limit admits everything up to M.
    int maxLevel = ratingLevel("M");
    for (auto& [key, value] : request.extras) {
        if (key != "max_ad_content_rating") continue;
        maxLevel = ratingLevel(value);
        if (maxLevel < 0) {
            Log::warning("house ads: unknown max_ad_content_rating '" + value + "'; only E-rated ads qualify");
            maxLevel = 0;
        }
    }
    std::vector<const HouseCreative*> fit, otherModes;
    for (auto& c : settings_.creatives) {
        if (ratingLevel(c.rating) > maxLevel) continue;
        // These point into settings_.creatives, and the slots keep them, so that vector must not
        // change while a slot is loaded.
        fit.push_back(&c);
        if (c.mode != slot.mode) otherModes.push_back(&c);
    }
    // With creatives for modes A and B, an interstitial of A draws from B alone and falls back to
    // A only when nothing else fits. Banners draw from all that fit.
    auto& from = !slot.banner && !otherModes.empty() ? otherModes : fit;
    if (from.empty()) return nullptr;
    // All slots share one rotation, which advances with each successful pick. With three
    // candidates, counts 0, 1, 2, 3 choose entries 0, 1, 2, 0.
    return from[rotation_++ % from.size()];
}

void HouseAds::load(int id, const AdRequest& request, const char* what) {
    auto it = slots_.find(id);
    if (it == slots_.end()) {
        Log::warning(std::string("house ads: load of unknown ") + what + " " + std::to_string(id));
        return;
    }
    Slot& s = it->second;
    if (!initialised_) Log::warning("house ads: loading before init");
    // Cleared before anything can fail, so a reload that finds nothing does not leave the previous
    // creative in the slot.
    s.creative = nullptr;
    s.readyAt = -1;
    if (!s.known) {
        Log::warning(std::string("house ads: ") + what + " unit '" + s.unit + "' is not in ads.yaml; nothing loads");
        return;
    }
    s.creative = pick(s, request);
    if (!s.creative) {
        Log::info(std::string("house ads: no creative fits the request for ") + what + " unit '" + s.unit + "'");
        return;
    }
    // The creative is chosen already but held back: with a delay of 2 seconds, a load at 10 is due
    // at 12.
    s.readyAt = now_() + settings_.loadDelay;
}

void HouseAds::loadBanner(int banner, const AdRequest& request) { load(banner, request, "banner"); }
void HouseAds::loadInterstitial(int id, const AdRequest& request) { load(id, request, "interstitial"); }

void HouseAds::destroyBanner(int banner) {
    if (!slots_.erase(banner)) Log::warning("house ads: destroy of unknown banner " + std::to_string(banner));
}
// An overlay already showing stays up, because it holds its own copy of the creative.
void HouseAds::destroyInterstitial(int id) {
    if (!slots_.erase(id)) Log::warning("house ads: destroy of unknown interstitial " + std::to_string(id));
}

bool HouseAds::isLoaded(int id) const {
    auto it = slots_.find(id);
    return it != slots_.end() && ready(it->second);
}

// Asks switchedOff afresh, because off_ is only as recent as the last update(). With a first wait
// of 60, a gap of 90 and a session begun at 100, the first may show at 160 and, if it does, the
// next at 250. A negative lastShown_ means there is no gap to keep yet.
bool HouseAds::mayInterrupt() const {
    if (off_ || (switchedOff && switchedOff())) return false;
    if (relaxedPlay && relaxedPlay()) return false;
    const double now = now_();
    if (now < sessionStart_ + settings_.firstInterstitialAfter) return false;
    return lastShown_ < 0 || now >= lastShown_ + settings_.interstitialGap;
}

void HouseAds::showInterstitial(int id) {
    auto it = slots_.find(id);
    if (it == slots_.end() || it->second.banner || !ready(it->second)) {
        Log::warning("house ads: interstitial " + std::to_string(id) + " is not loaded; nothing shows");
        return;
    }
    // Being held back does not use up the creative: the slot stays loaded and a later call can
    // show it.
    if (!mayInterrupt()) {
        Log::info("house ads: interstitial " + std::to_string(id) + " held back (off, relaxed play or too soon)");
        return;
    }
    lastShown_ = now_();
    overlay_ = *it->second.creative;
    // Shown once, as a network's would be: the game loads the next one.
    it->second.creative = nullptr;
    it->second.readyAt = -1;
    if (onOverlay) onOverlay(true);
    Log::info("house ads: showing '" + overlay_->id + "'");
}

// Does nothing without an open overlay, so onOverlay(false) is sent once for each one closed. The
// overlay is gone before the callback runs.
void HouseAds::closeOverlay() {
    if (!overlay_) return;
    overlay_.reset();
    if (onOverlay) onOverlay(false);
}

void HouseAds::update() {
    off_ = switchedOff && switchedOff();
    if (off_) closeOverlay();
    if (pendingScene_.empty()) return;
    // A player who plays on (the wheel's next topic, in the same scene) or left the result panel
    // on their own (another level, or the same one again) has chosen where to go.
    if (playedOn && playedOn()) {
        Log::info("house ads: the player plays on; '" + pendingScene_ + "' is not opened");
        pendingScene_.clear();
        return;
    }
    // activeScene may also give an empty name while a scene is loading; that differs from a named
    // starting scene and drops the jump as well.
    if (activeScene && activeScene() != pendingFrom_) {
        Log::info("house ads: the player left " + pendingFrom_ + "; '" + pendingScene_ + "' is not opened");
        pendingScene_.clear();
        return;
    }
    // Tested after the two cancellations, so they apply on every update during the wait and not
    // just at its end.
    if (now_() < pendingAt_) return;
    std::string scene;
    // Emptied before the callback runs, so the scene is opened once even if the callback leads
    // back here.
    scene.swap(pendingScene_);
    if (openScene) openScene(scene);
}

// Replaces the vector that loaded slots point into, so it has to run before the first load.
void HouseAds::dropCreativesWithoutScene(const std::function<bool(const std::string& scene)>& exists) {
    std::vector<HouseCreative> kept;
    for (auto& c : settings_.creatives) {
        if (exists(c.scene)) kept.push_back(std::move(c));
        else Log::warning("house ads: '" + c.id + "' advertises the scene '" + c.scene + "', which does not exist; it is left out");
    }
    settings_.creatives.swap(kept);
}

std::vector<HouseAds::ShownBanner> HouseAds::shownBanners() const {
    std::vector<ShownBanner> out;
    shownBanners(out);
    return out;
}

// Refills the caller's vector, so one kept between calls can reuse its memory. Banners come in the
// order of slots_, which click() walks backwards.
void HouseAds::shownBanners(std::vector<ShownBanner>& out) const {
    out.clear();
    if (off_) return;
    for (auto& [id, s] : slots_) {
        if (!s.banner || !ready(s)) continue;
        float h = settings_.bannerHeight;
        // y grows upwards: on a screen 1920 high, a top banner of height 150 starts at 1770, and
        // any other at 0.
        float y = s.position == BannerPosition::Top ? screen_.y - h : 0;
        out.push_back({{0, y, screen_.x, h}, s.creative});
    }
}

const HouseCreative* HouseAds::overlayCreative() const { return overlay_ ? &*overlay_ : nullptr; }

// Centred, with 60 left free at each side and at least 200 above and below. A 1080 by 1920 screen
// gives a card of 960 by 820 at (60, 550).
Rect HouseAds::overlayCard() const {
    float w = screen_.x - 2 * 60, h = std::min(screen_.y - 2 * 200, 820.0f);
    return {(screen_.x - w) / 2, (screen_.y - h) / 2, w, h};
}

// On a 1080 by 1920 screen this lies at (880, 1810). Its lower edge is 110 below the top of the
// screen and the card ends at least 200 below, so the two never overlap.
Rect HouseAds::closeButton() const {
    return {screen_.x - kCloseW - kMargin, screen_.y - kCloseH - kMargin, kCloseW, kCloseH};
}

// Returns whether the click was used up. An open overlay takes every click, even one beside the
// card, so nothing beneath it reacts.
bool HouseAds::click(Vec2 p) {
    if (overlay_) {
        if (closeButton().contains(p)) {
            closeOverlay();
        } else if (overlayCard().contains(p)) {
            // The scene and title are read before closeOverlay() discards the creative. The notice
            // is given the same duration as the wait.
            pendingScene_ = overlay_->scene;
            pendingFrom_ = activeScene ? activeScene() : std::string();
            pendingAt_ = now_() + kResultSeconds;
            if (notify) notify("稍後前往「" + overlay_->title + "」", kResultSeconds);
            closeOverlay();
        }
        return true;
    }
    // Each start menu asks for a banner of its own, and the older ones stay under it: the click
    // belongs to the one on top, the last drawn.
    std::vector<ShownBanner> banners = shownBanners();
    for (auto it = banners.rbegin(); it != banners.rend(); ++it) {
        const ShownBanner& b = *it;
        if (!b.rect.contains(p)) continue;
        // A banner opens its scene at once, without the wait that an overlay click gets.
        if (openScene) openScene(b.creative->scene);
        return true;
    }
    return false;
}

// The callbacks keep a bare pointer to the runtime, so it must outlive their use. The screen size
// is read once, here.
void connectHouseAds(HouseAds& ads, Runtime& runtime, std::function<void(const std::string& text, float seconds)> toast) {
    Runtime* rt = &runtime;
    ads.setScreen(rt->world().referenceSize());
    ads.openScene = [rt](const std::string& scene) {
        World& w = rt->world();
        if (w.sceneSource() && w.sceneSource()->has(scene)) w.loadScene(scene);
        else Log::warning("house ads: there is no scene '" + scene + "' to open");
    };
    ads.activeScene = [rt] {
        World& w = rt->world();
        // While a scene is loading no scene counts as active, so the name is empty.
        return w.sceneLoadPending() ? std::string() : w.activeSceneName();
    };
    ads.notify = std::move(toast);
    ads.playedOn = [rt] {
        const Input& in = rt->use<Input>();
        return in.mouseButtonDown(0) || in.buttonDown("Submit") || in.buttonDown("Cancel");
    };
    // Ads are on unless the stored value is exactly 0; a player who never chose gets 1. Relaxed
    // play is the reverse: absent means 0, and any other value turns it on.
    ads.switchedOff = [rt] { return rt->use<Prefs>().getFloat(kHouseAdsKey, 1) == 0; };
    ads.relaxedPlay = [rt] { return rt->use<Prefs>().getFloat(kPlayPaceKey, 0) != 0; };
    // Done during set-up, before slots hold creatives. Without a scene source nothing can be
    // checked, and all creatives stay.
    if (const SceneSource* scenes = rt->world().sceneSource())
        ads.dropCreativesWithoutScene([scenes](const std::string& s) { return scenes->has(s); });
}

}  // namespace zy
