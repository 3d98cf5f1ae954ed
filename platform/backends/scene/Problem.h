#pragma once
#include <string>

namespace zy {

// One thing wrong with a content file. `file` is relative to the content root's parent
// ("content/scenes/LX_Game1.scene.yaml"); `line` is 1-based, 0 when the whole file is meant;
// `objectPath` is empty when no object is involved.
struct Problem {
    std::string file;
    int line = 0;
    std::string objectPath;
    std::string message;
    // Worth a look, but nothing is wrong for certain (an optional object missing next to a near name).
    bool warning = false;
};

// "file:line: object/path: message", leaving out the line when it is 0 and the path when empty;
// "warning: " goes before the message of a warning.
std::string formatProblem(const Problem& problem);

}  // namespace zy
