/*
 * Quitting only leaves a request on the runtime, which the frame loop acts on; an address that
 * passes the http(s) check goes to the desktop's opener, through the spawn hook when one is set.
 */
#include "platform/backends/desktop/DesktopApp.h"

#include "platform/backends/desktop/Opener.h"
#include "platform/services/WebAddress.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace zy {

void DesktopApp::quit() {
    Log::info("quit requested");
    rt_->requestQuit();
}

void DesktopApp::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::warning("not opening \"" + url + "\": only http and https addresses are opened");
        return;
    }
    Log::info("opening " + url);
    bool started = spawn ? spawn(kDesktopOpener, url) : spawnDetached(kDesktopOpener, url);
    if (!started) Log::warning("the address could not be opened; is xdg-utils installed?");
}

}  // namespace zy
