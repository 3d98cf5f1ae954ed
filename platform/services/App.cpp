/*
 * Records quit and URL requests in memory; a quit is also passed on to the runtime, if one has
 * been installed.
 */
#include "platform/services/App.h"

#include "platform/core/Runtime.h"

namespace zy {

std::shared_ptr<App> App::makeDefault() { return std::make_shared<RecordingApp>(); }

App::~App() = default;

void RecordingApp::quit() {
    calls.push_back("quit");
    ++quits;
    if (runtime_) runtime_->requestQuit();
}

void RecordingApp::openUrl(const std::string& url) {
    calls.push_back("openUrl " + url);
    openedUrls.push_back(url);
}

}  // namespace zy
