#pragma once
#include <string>

#include "platform/core/Component.h"

namespace zy {

// Fills the `Category` on its own object from a question bank file of the content folder, so that a
// teacher adds a category by dropping in a bank file and naming it here.
class BrainBankFile : public Component {
public:
    // Relative to the content folder ("banks/動物.xml"); a name leading outside it is refused.
    std::string bankFile;

    // On wake-up, so that the category holds its questions before any start-up hands them on.
    void wake() override;
};

}  // namespace zy
