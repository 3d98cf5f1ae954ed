#pragma once
// Shared by the libFuzzer targets: each feeds one loader of outside text the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/services/Resources.h"

namespace zy::fuzz {

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Problems are the loaders' normal answer to junk; printing each would only slow the run.
inline void quiet() { Log::setStderr(false); }

// The packaged content, for what a loader may look up (pictures, sounds, clips). Kept across
// inputs, so each file is read once.
inline Resources& content() {
    static Resources resources(ZIYOU_CONTENT_DIR);
    return resources;
}

}  // namespace zy::fuzz
