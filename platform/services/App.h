#pragma once
#include <memory>
#include <string>
#include <vector>

namespace zy {

class Runtime;

// The application as the platform sees it.
class App {
public:
    static std::shared_ptr<App> makeDefault();  // a RecordingApp
    virtual ~App();
    virtual void quit() = 0;
    // False where there is nothing to quit to (a browser tab): a menu then offers no way out.
    virtual bool canQuit() const { return true; }
    virtual void openUrl(const std::string& url) = 0;
    virtual void installedIn(Runtime&) {}
};

// Keeps every call in order: "quit", "openUrl https://…". Quitting also asks the runtime it is
// installed in to quit, so that a headless run ends as the real one would.
class RecordingApp : public App {
public:
    void quit() override;
    void openUrl(const std::string& url) override;
    void installedIn(Runtime& runtime) override { runtime_ = &runtime; }
    bool canQuit() const override { return quittable; }

    bool quittable = true;  // as a front end that has nothing to quit to, when false

    std::vector<std::string> calls;
    std::vector<std::string> openedUrls;
    int quits = 0;

private:
    Runtime* runtime_ = nullptr;
};

}  // namespace zy
