#pragma once
#include <string>

#include "platform/services/App.h"

namespace zy {

// The application in a browser tab: web addresses open in a new tab; a page cannot close itself, so
// quitting (the back key on a menu) is logged and the game stays where it is.
class WebApp : public App {
public:
    void quit() override;
    bool canQuit() const override { return false; }
    // Only http(s) addresses.
    void openUrl(const std::string& url) override;
};

}  // namespace zy
