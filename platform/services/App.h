#pragma once
#include <memory>
#include <string>
#include <vector>

namespace zy {

// The application as the platform sees it.
class App {
public:
    static std::shared_ptr<App> makeDefault();  // a RecordingApp
    virtual ~App();
    virtual void quit() = 0;
    virtual void openUrl(const std::string& url) = 0;
};

// Keeps every call in order: "quit", "openUrl https://…". Quitting also asks the current runtime to
// quit, so that a headless run ends as the real one would.
class RecordingApp : public App {
public:
    void quit() override;
    void openUrl(const std::string& url) override;

    std::vector<std::string> calls;
    std::vector<std::string> openedUrls;
    int quits = 0;
};

}  // namespace zy
