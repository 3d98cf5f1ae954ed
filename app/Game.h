#pragma once
#include <filesystem>

#include "app/Options.h"

namespace zy {

// The content folder: --content, else $ZIYOU_CONTENT, else the source tree's content/.
std::filesystem::path contentRoot(const Options& options);

// Runs the executable for parsed options; returns the process exit code.
int runApp(const Options& options);

}  // namespace zy
