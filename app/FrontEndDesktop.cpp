#include "app/FrontEnd.h"

namespace zy {

// Replaced by the desktop front end once it is wired in.
std::unique_ptr<FrontEnd> makeDesktopFrontEnd(Runtime&, const Options&, bool) { return nullptr; }

}  // namespace zy
