// The game in a browser: the same runtime and services as the desktop's app, started by the page
// once its files are in place (the content, the font, the stored preferences from IndexedDB), then
// driven by the page's animation frames. main returns at once; the runtime lives on.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "app/BankUrl.h"
#include "app/Script.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/backends/web/WebFrontEnd.h"
#include "platform/backends/web/WebPrefs.h"
#include "platform/backends/web/WebSpeech.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Notices.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/services/Speech.h"
#include "platform/ui/Input.h"

namespace zy {
namespace {

constexpr const char* kContent = "/content";
constexpr const char* kPrefsFile = "/data/prefs.sqlite3";  // /data is IndexedDB's (pre.js)

struct Game {
    Runtime rt;
    std::unique_ptr<SceneFileSource> scenes;
    std::unique_ptr<BankUrlSceneSource> withBankUrl;
    std::unique_ptr<WebFrontEnd> front;
};
Game* g_game = nullptr;

// A parameter of the page's address (?scene=LX_Game1&seed=3&bank=…), empty when absent.
std::string pageParameter(const char* name) {
    char* value = reinterpret_cast<char*>(EM_ASM_INT(
        {
            var v = new URLSearchParams(window.location.search).get(UTF8ToString($0));
            return v === null ? 0 : stringToNewUTF8(v);
        },
        name));
    if (!value) return {};
    std::string out(value);
    std::free(value);
    return out;
}

std::shared_ptr<Prefs> openPrefs() {
    auto flush = [] { EM_ASM({ ziyouSync(); }); };
    if (auto p = SqlitePrefs::open(kPrefsFile)) return std::make_shared<WebPrefs>(std::shared_ptr<Prefs>(std::move(p)), flush);
    Log::error(std::string("preferences cannot be stored in ") + kPrefsFile + "; this visit keeps them in memory only");
    auto memory = std::make_shared<MemoryPrefs>();
    memory->cannotSave(std::string("no preference file could be opened at ") + kPrefsFile);
    return memory;
}

void frame() {
    if (g_game && g_game->front) g_game->front->step();
}

}  // namespace
}  // namespace zy

extern "C" {

// Test and tool hooks the page can call (test-web drives them over the DevTools protocol).

// Runs a headless script (docs/script-format.md) on the live game; returns what it printed, its
// failures and "script passed" or "script failed". The frames it runs are drawn as usual.
EMSCRIPTEN_KEEPALIVE const char* ziyou_script(const char* text) {
    static std::string result;
    if (!zy::g_game) return "no game";
    zy::ScriptRunner runner(zy::g_game->rt);
    std::ostringstream out;
    runner.setOutput(out);
    runner.screenshot = [](const std::string& f) { return zy::g_game->front && zy::g_game->front->renderFrameToFile(f); };
    std::string error;
    if (!runner.loadText(text ? text : "", "page", &error)) return (result = error).c_str();
    zy::ScriptResult r = runner.run();
    for (auto& f : r.failures) out << f << "\n";
    out << (r.ok ? "script passed" : "script failed") << " after " << r.framesRun << " frames\n";
    return (result = out.str()).c_str();
}

// The frame times of the last frames as JSON; reset=1 starts counting afresh.
EMSCRIPTEN_KEEPALIVE const char* ziyou_frame_stats(int reset) {
    static std::string result;
    if (!zy::g_game || !zy::g_game->front) return "{}";
    auto s = zy::g_game->front->frameStats();
    std::ostringstream out;
    out << "{\"frames\":" << s.frames << ",\"meanMs\":" << s.meanMs << ",\"p95Ms\":" << s.p95Ms << ",\"p99Ms\":" << s.p99Ms
        << ",\"maxMs\":" << s.maxMs << ",\"intervalMs\":" << s.intervalMs;
    zy::WebSpeech* speech = zy::g_game->front->speech();
    out << ",\"utterances\":" << (speech ? speech->utterancesStarted() : 0)
        << ",\"speechSamples\":" << (speech ? speech->samplesPlayed() : 0)
        << ",\"speechPeak\":" << (speech ? speech->peak() : 0) << "}";
    if (reset) zy::g_game->front->resetFrameStats();
    return (result = out.str()).c_str();
}

EMSCRIPTEN_KEEPALIVE void ziyou_speech_samples(unsigned generation, const int16_t* samples, int count, int rate) {
    if (zy::g_game && zy::g_game->front && zy::g_game->front->speech() && count > 0)
        zy::g_game->front->speech()->samplesArrived(generation, samples, static_cast<size_t>(count), rate);
}

// Says the text as the game would (Speech::queue), for checking the voice.
EMSCRIPTEN_KEEPALIVE void ziyou_say(const char* text) {
    if (zy::g_game && text) zy::g_game->rt.use<zy::Speech>().queue(text);
}

EMSCRIPTEN_KEEPALIVE void ziyou_font_arrived() {
    if (zy::g_game && zy::g_game->front) zy::g_game->front->fontArrived();
}

}  // extern "C"

int main() {
    using namespace zy;
    auto* game = new Game();  // lives as long as the page
    g_game = game;
    Runtime& rt = game->rt;
    std::string seed = pageParameter("seed");
    if (!seed.empty()) rt.use<Random>().seed(std::strtoull(seed.c_str(), nullptr, 10));
    rt.setService<Prefs>(openPrefs());
    rt.use<Resources>().setRoot(kContent);
    installInput(rt);
    game->scenes = std::make_unique<SceneFileSource>(kContent);
    std::string bankUrl = pageParameter("bank");
    game->withBankUrl = std::make_unique<BankUrlSceneSource>(*game->scenes, bankUrl);
    rt.world().setSceneSource(bankUrl.empty() ? static_cast<SceneSource*>(game->scenes.get()) : game->withBankUrl.get());

    // ?ads=off: no house ads, as in the desktop's screenshots (test-web compares the two).
    game->front = std::make_unique<WebFrontEnd>(rt, pageParameter("ads") != "off");
    if (!game->front->init()) {
        Log::error("the game cannot draw in this browser");
        return 1;
    }
    noticeWhenProgressIsNotSaved(rt);
    std::string scene = pageParameter("scene");
    if (scene.empty() || !rt.world().loadSceneNow(scene)) {
        if (!scene.empty()) Log::warning("the scene '" + scene + "' could not be loaded; starting at the menu");
        if (!rt.world().loadSceneNow("LX_StartMenu")) {
            Log::error("the start menu could not be loaded (see the log)");
            return 1;
        }
    }
    EM_ASM({ ziyouStarted(); });
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
