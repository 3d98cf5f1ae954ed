/*
 * Hands each notice's text to the toast callback, or drops it when none is set.
 */
#include "platform/backends/sdl/SdlNotices.h"

namespace zy {

void SdlNotices::display(const std::string& text) {
    if (toast) toast(text);
}

}  // namespace zy
