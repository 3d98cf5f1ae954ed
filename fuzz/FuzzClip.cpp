// Animation clips (*.anim.yaml): parsed, then every curve evaluated and the clip posed onto a small
// object with a child, at times before (a clip played backwards), inside and far beyond its length.
#include <algorithm>

#include "fuzz/FuzzCommon.h"
#include "platform/core/Runtime.h"
#include "platform/media/AnimationClip.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace zy;

namespace {

struct Stage {
    Runtime rt;
    SceneObject* target = nullptr;
    Stage() {
        rt.world().buildScene("Fuzz", [&](World& w) {
            target = w.create("Target");
            target->transform().setHasRect(true);
            target->add<Image>();
            SceneObject* label = w.create("Label", target);
            label->add<Text>();
            w.create("Inner", label)->add<Image>();
        });
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto clip = AnimationClip::parse(fuzz::bytes(data, size), "Fuzz", &error);
    if (!clip) return 0;
    static Stage stage;
    // Times as a game can reach them: elapsed seconds, finite and below a few days.
    const float len = std::min(clip->length, 1e5f);
    for (float t : {-len * 2.5f - 1, 0.0f, len * 0.5f, len, len * 1.5f, len * 7.25f + 0.1f, 1e6f}) {
        volatile float wrapped = clip->wrapTime(t);
        (void)wrapped;
        for (const Curve& c : clip->curves) {
            volatile float v = clip->evaluate(c, t);
            (void)v;
        }
        clip->apply(*stage.target, t);
    }
    return 0;
}
