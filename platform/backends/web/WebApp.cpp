/*
 * Passes checked web addresses from the game to the browser and answers a quit request with a log
 * line alone.
 */
#include "platform/backends/web/WebApp.h"

#include <emscripten/emscripten.h>

#include "platform/core/Log.h"
#include "platform/services/WebAddress.h"

namespace zy {

void WebApp::quit() { Log::info("quit requested; a browser tab stays open"); }

void WebApp::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::warning("not opening \"" + url + "\": only http and https addresses are opened");
        return;
    }
    Log::info("opening " + url);
    // With noopener the new page gets no window.opener reference to this one.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
}

}  // namespace zy
