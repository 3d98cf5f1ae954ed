/*
 * Passes a notice to the toast callback, if one is set.
 */
#include "platform/backends/desktop/DesktopNotices.h"

namespace zy {

void DesktopNotices::display(const std::string& text) {
    if (toast) toast(text);
}

}  // namespace zy
