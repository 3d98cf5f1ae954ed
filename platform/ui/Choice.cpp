/*
 * Matches words against a list of options, exactly and case-sensitively, with the first option as
 * the fallback.
 */
#include "platform/ui/Choice.h"

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Log.h"

namespace zy {

int choiceIndex(std::string_view value, Choices options) {
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i] == value) return static_cast<int>(i);
    // Also the result for an empty list, where 0 is not a valid index.
    return 0;
}

bool checkChoice(const Component& c, std::string_view field, std::string_view value, Choices options) {
    // The message below needs a first option to name as the fallback, so an empty list fails
    // without a log.
    if (options.empty()) return false;
    std::string accepted;
    for (std::string_view o : options) {
        if (o == value) return true;
        if (!accepted.empty()) accepted += "|";
        accepted += o;
    }
    Log::error(c.typeName() + " of '" + c.object().path() + "': " + std::string(field) + " '" + std::string(value) +
               "' is not one of " + accepted + "; using '" + std::string(options.front()) + "'");
    return false;
}

}  // namespace zy
