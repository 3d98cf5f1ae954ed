// Headless scripts (*.zys): parsed, and when what they ask for takes only a few frames, run on a
// tiny stage: a canvas with a button, a label, a timer bar and a hidden cover.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/Script.h"
#include "fuzz/FuzzCommon.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

using namespace zy;

namespace {

// Measured against framesAsked(): three "seconds 1" commands ask for 3 * 61 = 183 frames and run,
// four ask for 244 and do not.
constexpr double kFrameBudget = 240;

// Both anchors sit on one point and the pivot is the centre, so pos is the middle of the rectangle
// and size its full extent.
SceneObject* rectObject(World& w, const char* name, SceneObject* parent, Vec2 pos, Vec2 size) {
    SceneObject* o = w.create(name, parent);
    auto& t = o->transform();
    t.setHasRect(true);
    t.setAnchors({0, 0}, {0, 0});
    t.setPivot({0.5f, 0.5f});
    t.setAnchoredPosition(pos);
    t.setSizeDelta(size);
    return o;
}

// Text that does not begin with a number gives 0, while "nan" and "inf" are read as such.
double word(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Frames the script would run, at most: the runner has refused numbers out of range already.
double framesAsked(const std::vector<ScriptCommand>& commands) {
    double frames = 0;
    for (const ScriptCommand& c : commands) {
        const auto& a = c.args;
        // A wait-active with no second argument counts as 10 seconds, 601 frames, so it goes over
        // the budget by itself.
        if (c.verb == "frames") frames += word(a[0]);
        else if (c.verb == "seconds") frames += word(a[0]) * 60 + 1;
        else if (c.verb == "wait-active") frames += (a.size() > 1 ? word(a[1]) : 10) * 60 + 1;
        else if (c.verb == "click" || c.verb == "tap" || c.verb == "load") frames += 1;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Runtime rt;
    // A fixed seed, so that an input draws the same random numbers when it is replayed.
    rt.use<Random>().seed(1);
    rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
    installInput(rt);
    ScriptRunner runner(rt);
    std::string error;
    if (!runner.loadText(std::string(fuzz::bytes(data, size)), "fuzz.zys", &error)) return 0;
    // Written as a negated <= so that a NaN sum, which compares false, is turned away too.
    if (!(framesAsked(runner.commands()) <= kFrameBudget)) return 0;
    rt.world().buildScene("Fuzz", [&](World& w) {
        SceneObject* canvas = rectObject(w, "Canvas", nullptr, {360, 640}, {720, 1280});
        SceneObject* go = rectObject(w, "Go", canvas, {100, 100}, {100, 60});
        go->add<Image>();
        Text* label = rectObject(w, "Label", canvas, {400, 400}, {200, 60})->add<Text>();
        label->text = "0";
        // The label has to exist by now, since the listener holds a plain pointer to it; one click
        // turns "0" into "01".
        go->add<Button>()->addListener([label] { label->text += "1"; });
        rectObject(w, "Bar", canvas, {360, 1200}, {600, 20})->add<Image>()->setFillAmount(0.5f);
        SceneObject* cover = rectObject(w, "Cover", canvas, {360, 640}, {720, 1280});
        cover->add<Image>();
        cover->setActive(false);
    });
    std::ostringstream out;
    runner.setOutput(out);
    runner.run();
    rt.shutdown();
    return 0;
}
