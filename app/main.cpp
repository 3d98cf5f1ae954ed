/*
 * Hands the parsed options to the app; options that do not parse print the usage and return 2.
 */
#include <iostream>

#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    zy::Options options;
    std::string error;
    if (!zy::parseOptions(argc, argv, options, error)) {
        std::cerr << "ziyou: " << error << "\n\n" << zy::usageText();
        return 2;
    }
    return zy::runApp(options);
}
