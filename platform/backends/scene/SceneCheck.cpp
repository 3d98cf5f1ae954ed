/*
 * Checks a content folder by building it: each template and then each scene is expanded into a
 * plan and built in a throwaway Runtime, with the problems gathered in one list. The registered
 * checkers then append their own findings, and the result is sorted. checkContent() returns the
 * list, while runCheck() prints it and turns it into an exit code. A checker takes part only if it
 * was registered before the call.
 */
#include "platform/backends/scene/SceneCheck.h"

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>

#include "platform/backends/scene/SceneBuild.h"
#include "platform/backends/scene/SceneDocs.h"
#include "platform/core/Runtime.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace scenefile;

// A static inside a function exists from its first use, so a checker may be registered during
// static initialisation in any order of source files.
std::vector<ContentChecker>& checkers() {
    static std::vector<ContentChecker> list;
    return list;
}

// Builds without waking anything: clearing inside the build leaves the world nothing to wake.
void buildScratch(const ScenePlan& plan, Resources& resources, Problems& problems) {
    Runtime rt;
    // The empty deleter makes this a borrowed pointer: one Resources serves all the builds and
    // outlives each runtime.
    rt.setService<Resources>(std::shared_ptr<Resources>(&resources, [](Resources*) {}));
    rt.world().buildScene(plan.name, [&](World& w) {
        buildPlan(plan, w, resources, problems, &problems);
        w.clear();
    });
}

std::vector<Problem> check(const fs::path& contentRoot, int& scenes) {
    scenes = 0;
    Problems problems;
    FileCache cache(contentRoot);
    std::error_code ec;
    if (!fs::is_directory(cache.contentRoot(), ec)) {
        problems.add({cache.contentRoot().generic_string(), 0, "", "no content folder here"});
        return problems.list();
    }
    if (!fs::is_directory(cache.contentRoot() / "scenes", ec))
        problems.add({cache.display(cache.contentRoot() / "scenes"), 0, "", "no scenes folder"});
    // Refreshed before the templates because the Expander needs it, although its own problems are
    // added after theirs.
    SceneIndex index;
    index.refresh(cache);
    Resources resources(cache.contentRoot());

    // One file that breaks the loader costs its own check only.
    auto guarded = [&](const std::string& shown, auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            problems.add({shown, 0, "", std::string("cannot be checked: ") + e.what()});
        }
    };
    // Each file gets a new Expander, so ids and object counts start afresh, while the shared cache
    // saves parsing again. Problems drops repeats, so a fault in a template used by ten scenes is
    // listed once.
    for (const fs::path& file : filesEndingIn(cache.contentRoot() / "templates", ".template.yaml")) {
        guarded(cache.display(file), [&] {
            ScenePlan plan;
            Expander expander(cache, index, problems);
            if (expander.templateAlone(file, plan)) buildScratch(plan, resources, problems);
        });
    }
    for (const Problem& p : index.problems()) problems.add(p);
    for (const SceneEntry& entry : index.entries()) {
        // Counted before the attempt, so scenes that fail are part of the total.
        ++scenes;
        guarded(entry.display, [&] {
            ScenePlan plan;
            Expander expander(cache, index, problems);
            if (expander.scene(entry, plan)) buildScratch(plan, resources, problems);
        });
    }

    std::vector<Problem> out = problems.list();
    for (const ContentChecker& c : checkers()) {
        try {
            c(cache.contentRoot(), out);
        } catch (const std::exception& e) {
            out.push_back({cache.display(cache.contentRoot()), 0, "", std::string("a content check failed: ") + e.what()});
        } catch (...) {
            out.push_back({cache.display(cache.contentRoot()), 0, "", "a content check failed"});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Problem& a, const Problem& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return out;
}

// What escapes the guarded steps (the folder listing itself) still ends as a problem.
std::vector<Problem> checkOrReport(const fs::path& contentRoot, int& scenes) {
    try {
        return check(contentRoot, scenes);
    } catch (const std::exception& e) {
        return {{contentRoot.generic_string(), 0, "", std::string("cannot be checked: ") + e.what()}};
    }
}

}  // namespace

std::vector<Problem> checkContent(const fs::path& contentRoot) {
    int scenes = 0;
    return checkOrReport(contentRoot, scenes);
}

int runCheck(const fs::path& contentRoot, std::ostream& out) {
    int scenes = 0;
    std::vector<Problem> problems = checkOrReport(contentRoot, scenes);
    for (const Problem& p : problems) out << formatProblem(p) << '\n';
    size_t warnings = 0;
    // Holds files with errors only: three errors in two files and one warning print "3 problems in
    // 2 files, 1 warning".
    std::set<std::string> files;
    for (const Problem& p : problems) {
        if (p.warning)
            ++warnings;
        else
            files.insert(p.file);
    }
    const size_t errors = problems.size() - warnings;
    const std::string also =
        warnings == 0 ? "" : ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    // Warnings alone do not fail the check: nothing is wrong for certain.
    if (errors == 0) {
        out << "ok: " << scenes << (scenes == 1 ? " scene" : " scenes") << " checked" << also << '\n';
        return 0;
    }
    out << errors << (errors == 1 ? " problem" : " problems") << " in " << files.size()
        << (files.size() == 1 ? " file" : " files") << also << '\n';
    return 1;
}

// An empty function is ignored, as calling it later would throw.
void addContentChecker(ContentChecker checker) {
    if (checker) checkers().push_back(std::move(checker));
}

}  // namespace zy
