#include "app/FrontEnd.h"

#include "platform/backends/desktop/DesktopFrontEnd.h"

namespace zy {
namespace {

class DesktopAdapter : public FrontEnd {
public:
    DesktopAdapter(Runtime& rt, DesktopOptions o) : front_(rt, std::move(o)) {}
    bool init() override { return front_.init(); }
    int runLoop() override { return front_.runLoop(); }
    bool renderFrameToFile(const std::string& png) override { return front_.renderFrameToFile(png); }
    void shutdown() override { front_.shutdown(); }

private:
    DesktopFrontEnd front_;
};

}  // namespace

std::unique_ptr<FrontEnd> makeDesktopFrontEnd(Runtime& runtime, const Options& o, bool headless) {
    DesktopOptions d;
    d.headless = headless;
    d.rendererOnly = headless && !o.playerServices;
    // A click on a house ad opens a scene outside the input queue, which a replay could not repeat.
    d.noAds = o.noAds || !o.recordFile.empty();
    d.fixedFrameTime = !o.recordFile.empty();
    if (o.windowWidth > 0) d.width = o.windowWidth, d.height = o.windowHeight;
    d.exitAfterFirstFrame = o.exitAfterFirstFrame;
    return std::make_unique<DesktopAdapter>(runtime, std::move(d));
}

}  // namespace zy
