// Scene files and templates, from memory: the input is a scene, optionally followed by more files,
// each opened by a line "#@ scenes/Name.scene.yaml" or "#@ templates/Name.template.yaml" (a YAML
// comment, so a lone scene file is an input as it stands). Every template is checked alone as
// `ziyou check` does, and every scene is loaded into a world of its own, woken and run a few frames.
#include <vector>

#include "fuzz/FuzzCommon.h"
#include "platform/backends/scene/SceneBuild.h"
#include "platform/backends/scene/SceneDocs.h"
#include "platform/backends/scene/SceneFiles.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"
#include "platform/services/Random.h"
#include "platform/ui/Input.h"

using namespace zy;

namespace {

struct File {
    std::string path, text;
};

std::vector<File> split(std::string_view in) {
    std::vector<File> files{{"scenes/Fuzz.scene.yaml", {}}};
    size_t at = 0;
    while (at < in.size()) {
        size_t end = in.find('\n', at);
        size_t next = end == std::string_view::npos ? in.size() : end + 1;
        std::string_view line = in.substr(at, next - at);
        if (line.substr(0, 3) == "#@ ") {
            std::string_view path = line.substr(3);
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' '))
                path.remove_suffix(1);
            files.push_back({std::string(path), {}});
        } else {
            files.back().text.append(line);
        }
        at = next;
    }
    return files;
}

void checkTemplatesAlone(const std::vector<File>& files) {
    using namespace scenefile;
    FileCache cache(ZIYOU_CONTENT_DIR);
    for (const File& f : files) cache.provide(f.path, f.text);
    SceneIndex index;
    index.refresh(cache);
    for (const auto& file : cache.list(cache.contentRoot() / "templates", ".template.yaml")) {
        Problems problems;
        ScenePlan plan;
        Expander expander(cache, index, problems);
        if (!expander.templateAlone(file, plan)) continue;
        Runtime rt;
        rt.world().buildScene(plan.name, [&](World& w) {
            buildPlan(plan, w, fuzz::content(), problems, &problems);
            w.clear();
        });
    }
}

void loadScenes(const std::vector<File>& files) {
    SceneFileSource source(ZIYOU_CONTENT_DIR);
    for (const File& f : files) source.provide(f.path, f.text);
    for (const std::string& name : source.sceneNames()) {
        Runtime rt;
        rt.use<Random>().seed(1);
        rt.setService<Prefs>(std::make_shared<MemoryPrefs>());
        rt.setService<Resources>(std::shared_ptr<Resources>(&fuzz::content(), [](Resources*) {}));
        installInput(rt);
        rt.world().setSceneSource(&source);
        if (!rt.world().loadSceneNow(name)) continue;
        for (int i = 0; i < 3 && !rt.quitRequested(); ++i) rt.frame(1.0f / 60);
        rt.shutdown();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<File> files = split(fuzz::bytes(data, size));
    checkTemplatesAlone(files);
    loadScenes(files);
    return 0;
}
