// The header readers behind Resources: PNG and SVG sizes, WAV and Ogg lengths, all on the same
// bytes (each looks for its own signature).
#include "fuzz/FuzzCommon.h"
#include "platform/services/AssetHeaders.h"

using namespace zy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in = fuzz::bytes(data, size);
    MemoryBytes bytes(in);
    int w = 0, h = 0;
    float seconds = 0;
    pngSize(bytes, w, h);
    svgSize(bytes, w, h);
    wavLength(bytes, seconds);
    oggLength(bytes, seconds);
    return 0;
}
