/*
 * Turns the command line into an Options value and holds the help text that describes it.
 * parseOptions first looks for one of the two modes given as a bare word, which have their own
 * short syntax, and otherwise reads options from left to right until the words run out or one is
 * wrong. It returns false with a message at the first mistake and prints nothing itself.
 */
#include "app/Options.h"

#include <cstdlib>
#include <string_view>

namespace zy {

// Plain text kept by hand: an option added to or removed from parseOptions has to be changed here
// too.
const char* usageText() {
    return "usage: ziyou [options]          play (a window; --headless for none)\n"
           "       ziyou check [DIR]        check every scene and bank under DIR (default: the content folder)\n"
           "       ziyou readings [DIR]     list every spoken text under DIR with the voice's reading of it\n"
           "\n"
           "options:\n"
           "  --scene NAME        start in scene NAME (default LX_StartMenu)\n"
           "  --headless          no window and no sound; fixed frames of 1/60 s\n"
           "  --script FILE       run a headless script (implies --headless)\n"
           "  --frames N          headless: run N frames, then quit\n"
           "  --screenshot FILE   render the scene offscreen into FILE (PNG) and quit\n"
           "  --record FILE       write what the player does as a replayable script\n"
           "  --seed N            seed the shared random generator (for replays and tests)\n"
           "  --prefs FILE        preference database (default: the user's data directory)\n"
           "  --content DIR       content folder\n"
           "  --log FILE          log file (default: the user's data directory)\n"
           "  --no-ads            no advertisements\n"
           "  --window WxH        window (or offscreen picture) size in pixels, e.g. 720x1280\n"
           "  --exit-after-first-frame  quit once the window shows its first frame (start-up timing)\n"
           "  --bank-url URL      the web quizzes download their question bank from URL instead of\n"
           "                      the address their scene sets (see docs/bank-format.md)\n"
           "  --help              this text\n";
}

bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
    // Values from an earlier call are wiped first. After a failure out may hold the options read
    // before the bad one.
    out = Options{};
    int i = 1;
    // The mode words count only in first place: in `ziyou --headless check` the word check is an
    // unknown option.
    if (argc > 1 && (std::string_view(argv[1]) == "check" || std::string_view(argv[1]) == "readings")) {
        out.mode = std::string_view(argv[1]) == "check" ? Options::Mode::Check : Options::Mode::Readings;
        // argc counts the program name, so 3 means program, mode and one directory.
        if (argc > 3) {
            error = std::string(argv[1]) + " takes at most one directory";
            return false;
        }
        // The word is taken as it stands, even if it begins with dashes.
        if (argc == 3) out.checkDir = argv[2];
        return true;
    }
    // Takes the word after the option and moves i onto it, so the loop's own ++i then goes to the
    // next option. The next word is taken whatever it looks like: `--scene --headless` names a
    // scene "--headless".
    auto value = [&](std::string& dst) {
        if (i + 1 >= argc) {
            error = std::string(argv[i]) + " needs a value";
            return false;
        }
        dst = argv[++i];
        return true;
    };
    for (; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a wrong option after --help still fails.
            out.mode = Options::Mode::Help;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--no-ads") {
            out.noAds = true;
        } else if (a == "--exit-after-first-frame") {
            out.exitAfterFirstFrame = true;
        } else if (a == "--scene") {
            if (!value(out.scene)) return false;
        } else if (a == "--content") {
            if (!value(out.contentDir)) return false;
        } else if (a == "--prefs") {
            if (!value(out.prefsFile)) return false;
        } else if (a == "--log") {
            if (!value(out.logFile)) return false;
        } else if (a == "--script") {
            if (!value(out.scriptFile)) return false;
            out.headless = true;
        } else if (a == "--record") {
            if (!value(out.recordFile)) return false;
        } else if (a == "--screenshot") {
            if (!value(out.screenshotFile)) return false;
        } else if (a == "--window") {
            if (!value(v)) return false;
            char* end = nullptr;
            // For 720x1280 the first call stops at the x and the second at the end. For 720 there
            // is no x, so h stays 0 and is refused; 720x1280px is refused because end stops at the
            // p.
            long w = std::strtol(v.c_str(), &end, 10);
            long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
            if (*end != '\0' || w < 1 || h < 1 || w > 16384 || h > 16384) {
                error = "--window needs a size WxH, not '" + v + "'";
                return false;
            }
            // The upper bound of 16384 checked above keeps both casts within int.
            out.windowWidth = static_cast<int>(w);
            out.windowHeight = static_cast<int>(h);
        } else if (a == "--bank-url") {
            if (!value(out.bankUrl)) return false;
            // An empty address would mean the same as not giving the option, so it is refused.
            if (out.bankUrl.empty()) {
                error = "--bank-url needs an address";
                return false;
            }
        } else if (a == "--seed" || a == "--frames") {
            if (!value(v)) return false;
            char* end = nullptr;
            long long n = std::strtoll(v.c_str(), &end, 10);
            // strtoll leaves end at the terminator for an empty word too, hence the separate test
            // for one.
            if (v.empty() || *end != '\0' || n < 0) {
                error = std::string(a) + " needs a whole number, not '" + v + "'";
                return false;
            }
            if (a == "--seed") out.seed = static_cast<uint64_t>(n);
            else out.frames = static_cast<int>(n);
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    return true;
}

}  // namespace zy
