#pragma once
#include <functional>
#include <string>

#include "platform/services/App.h"

namespace zy {

class Runtime;

// The application on a desktop: quitting ends the frame loop, web addresses open in the browser.
class DesktopApp : public App {
public:
    explicit DesktopApp(Runtime& runtime) : rt_(&runtime) {}
    void quit() override;
    // Only http(s) addresses, each handed to the desktop's opener as one argument.
    void openUrl(const std::string& url) override;

    // How a program is started (a test watches this).
    std::function<bool(const std::string& program, const std::string& argument)> spawn;

private:
    Runtime* rt_;
};

}  // namespace zy
