#pragma once
#include <functional>
#include <string>

#include "platform/services/Notices.h"

namespace zy {

// Notices as a toast that the front end draws over every scene for a few seconds.
class SdlNotices : public Notices {
public:
    // Puts the text on screen; the front end sets it to its renderer's notice line.
    std::function<void(const std::string& text)> toast;

protected:
    void display(const std::string& text) override;
};

}  // namespace zy
