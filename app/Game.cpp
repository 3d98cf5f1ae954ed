#include "app/Game.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "app/BankUrl.h"
#include "app/ReadingCheck.h"
#include "app/FrontEnd.h"
#include "app/Script.h"
#include "app/ScriptRecorder.h"
#include "platform/backends/http/CurlHttp.h"
#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/backends/sqlite/SqlitePrefs.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/services/Exports.h"
#include "platform/services/Http.h"
#include "platform/services/Notices.h"
#include "platform/services/Paths.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/services/Resources.h"
#include "platform/ui/Input.h"

namespace zy {
namespace {

constexpr const char* kStartScene = "LX_StartMenu";
// A fixed step instead of measured time, so the game time of a headless run does not depend on the
// speed of the machine.
constexpr float kHeadlessFrame = 1.0f / 60.0f;

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int sig) {
    // A second one while the first is still being honoured ends the process at once.
    if (g_stopSignal) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_stopSignal = sig;
}

// SIGTERM and SIGINT end the game at its next frame, windowed or headless (where no one reads the
// window system's quit event). Installed after the front end, whose library sets handlers of its own.
void endOnStopSignals(Runtime& rt) {
    g_stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    rt.addHook(Runtime::Phase::PollInput, [&rt] {
        if (g_stopSignal) {
            Log::info(std::string("ending on ") + (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
            rt.requestQuit();
        }
    });
}

void openLog(const Options& o) {
    std::filesystem::path file = o.logFile.empty() ? defaultLogFile() : std::filesystem::path(o.logFile);
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, setFile fails and the warning
    // below tells of it. The game runs on either way.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!Log::setFile(file.string())) Log::warning("cannot write the log file " + file.string());
}

// The player has quit: what the game stored is on disk already (every write is durable when it
// returns), so the process ends here instead of joining the sound device's thread, which sleeps
// a whole device period, and waiting for speech that nobody will hear.
[[noreturn]] void exitNow(Runtime& rt, int code) {
    rt.setService<Prefs>(nullptr);  // closes the database cleanly, without leaving its journal behind
    Log::info("quit");
    Log::closeFile();
    std::fflush(nullptr);
    std::_Exit(code);
}

// Never returns null: if the database does not open, the game plays on with preferences in memory,
// which carry the reason why they cannot be saved.
std::shared_ptr<Prefs> openPrefs(const Options& o) {
    std::filesystem::path file = o.prefsFile.empty() ? defaultPrefsFile() : std::filesystem::path(o.prefsFile);
    if (auto p = SqlitePrefs::open(file)) return std::shared_ptr<Prefs>(std::move(p));
    Log::error("preferences cannot be stored in " + file.string() + "; this run keeps them in memory only");
    auto memory = std::make_shared<MemoryPrefs>();
    memory->cannotSave("no preference file could be opened at " + file.string());
    return memory;
}

int runScript(Runtime& rt, const Options& o, FrontEnd* renderer) {
    ScriptRunner runner(rt, kHeadlessFrame);
    std::string error;
    if (!runner.loadFile(o.scriptFile, &error)) {
        Log::toTerminal(error);
        return 2;
    }
    if (renderer) runner.screenshot = [renderer](const std::string& f) { return renderer->renderFrameToFile(f); };
    ScriptResult r = runner.run();
    std::string report;
    for (auto& f : r.failures) report += f + "\n";
    // Cut short, it proved nothing.
    const char* verdict = g_stopSignal ? (g_stopSignal == SIGINT ? "script stopped by SIGINT" : "script stopped by SIGTERM")
                          : r.ok       ? "script passed"
                                       : "script failed";
    report += std::string(verdict) + " after " + std::to_string(r.framesRun) + " frames\n";
    Log::toTerminal(report);
    return r.ok && !g_stopSignal ? 0 : 1;
}

}  // namespace

std::filesystem::path contentRoot(const Options& o) {
    if (!o.contentDir.empty()) return o.contentDir;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("ZIYOU_CONTENT"); env && *env) return env;
#ifdef ZIYOU_CONTENT_DIR
    return ZIYOU_CONTENT_DIR;
#else
    return "content";
#endif
}

int runApp(const Options& o) {
    if (o.mode == Options::Mode::Help) {
        std::cout << usageText();
        return 0;
    }
    if (o.mode == Options::Mode::Check) {
        std::filesystem::path dir = o.checkDir.empty() ? contentRoot(o) : std::filesystem::path(o.checkDir);
        return runCheck(dir, std::cout);
    }
    if (o.mode == Options::Mode::Readings)
        return runReadings(o.checkDir.empty() ? contentRoot(o) : std::filesystem::path(o.checkDir), std::cout);

    openLog(o);
    std::optional<uint64_t> seed = o.seed;
    // A replay needs the seed of the session: a recording without one picks one and writes it down.
    if (!seed && !o.recordFile.empty()) seed = (uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    std::filesystem::path root = contentRoot(o);

    Runtime rt;
    if (seed) rt.use<Random>().seed(*seed);
    rt.setService<Prefs>(openPrefs(o));
    rt.setService<Exports>(std::make_shared<FolderExports>(userDocumentsDir()));
    rt.use<Resources>().setRoot(root);
    // After the preferences and the content root, which the catalogue reads.
    if (!o.uiLanguage.empty()) rt.use<Catalogue>().setLanguage(o.uiLanguage);
    rt.setService<Http>(std::make_shared<CurlHttp>());
    installInput(rt);
    SceneFileSource scenes(root);
    BankUrlSceneSource withBankUrl(scenes, o.bankUrl);
    rt.world().setSceneSource(o.bankUrl.empty() ? static_cast<SceneSource*>(&scenes) : &withBankUrl);

    std::string scene = o.scene.empty() ? kStartScene : o.scene;
    scenes.prefetch(scene);  // while the window opens

    bool headless = o.headless || !o.screenshotFile.empty();
    std::unique_ptr<FrontEnd> front = makeDesktopFrontEnd(rt, o, headless);
    bool haveFront = front && front->init();
    if (!haveFront && !headless) {
        Log::error("no window could be opened; try --headless");
        return 1;
    }
    endOnStopSignals(rt);
    // Only now: the front end has put in the notices that the player sees.
    noticeWhenProgressIsNotSaved(rt);
    auto closeFront = [&] {
        if (haveFront) front->shutdown();
    };

    if (!rt.world().loadSceneNow(scene)) {
        Log::toTerminal("ziyou: the scene '" + scene + "' could not be loaded (see the log)\n");
        closeFront();
        return 1;
    }

    std::ofstream recordStream;
    std::unique_ptr<ScriptRecorder> recorder;
    if (!o.recordFile.empty()) {
        recordStream.open(o.recordFile, std::ios::out | std::ios::trunc);
        if (!recordStream) {
            Log::error("cannot write the recording " + o.recordFile);
        } else {
            recordStream << "# replay: ziyou --headless --seed " << *seed << " --scene " << scene << " --script "
                         << o.recordFile << "\n";
            recorder = std::make_unique<ScriptRecorder>(recordStream);
            rt.use<Input>().setObserver(recorder.get());
            Log::info("recording input to " + o.recordFile);
        }
    }

    int code = 0;
    bool quitting = false;
    if (!o.scriptFile.empty()) {
        code = runScript(rt, o, haveFront ? front.get() : nullptr);
    } else if (!o.screenshotFile.empty()) {
        int frames = o.frames >= 0 ? o.frames : 30;  // long enough for intros to settle
        for (int i = 0; i < frames && !rt.quitRequested(); ++i) rt.frame(kHeadlessFrame);
        code = haveFront && front->renderFrameToFile(o.screenshotFile) ? 0 : 1;
    } else if (headless) {
        int frames = o.frames >= 0 ? o.frames : 60;
        for (int i = 0; i < frames && !rt.quitRequested(); ++i) rt.frame(kHeadlessFrame);
    } else {
        code = front->runLoop();
        quitting = true;
    }
    if (recorder) {
        rt.use<Input>().setObserver(nullptr);
        recorder->finish();
    }
    rt.shutdown();
    if (quitting) exitNow(rt, code);
    closeFront();
    return code;
}

}  // namespace zy
