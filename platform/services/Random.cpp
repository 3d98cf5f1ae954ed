/*
 * Derives integers and floats from one 64-bit Mersenne Twister engine. Integer ranges go through
 * below, which may discard draws, and float ranges through value, which takes exactly one. All of
 * them advance the same engine, so replaying a seed needs the same calls in the same order.
 */
#include "platform/services/Random.h"

#include <chrono>
#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace zy {
namespace {

uint64_t entropySeed() {
    try {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception& e) {
        Log::warning(std::string("No system entropy (") + e.what() + "); seeding chance from the clock");
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
}

}  // namespace

std::shared_ptr<Random> Random::makeDefault() { return std::make_shared<Random>(entropySeed()); }

uint64_t Random::below(uint64_t n) {
    if (n == 0) return 0;
    // 2^64 mod n: rejecting draws under it leaves a whole number of copies of [0, n).
    const uint64_t threshold = (0 - n) % n;
    for (;;) {
        uint64_t r = engine_();
        // For n = 6 the threshold is 4: draws 0 to 3 are discarded and the rest divide evenly
        // among the six results.
        if (r >= threshold) return r % n;
    }
}

int Random::range(int low, int high) {
    if (high <= low) return low;
    // Widened first, since the span from INT_MIN to INT_MAX is 2^32 - 1 and would overflow an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - static_cast<int64_t>(low));
    return static_cast<int>(static_cast<int64_t>(low) + static_cast<int64_t>(below(span)));
}

float Random::unitFromBits(uint64_t bits) {
    constexpr float steps = static_cast<float>((1u << 24) - 1);
    return static_cast<float>(bits >> 40) / steps;
}

float Random::value() { return unitFromBits(engine_()); }

float Random::range(float low, float high) {
    if (std::isnan(low) || std::isnan(high)) return low;
    float t = value();
    // This form gives exactly low at 0 and exactly high at 1, and cannot overflow between the ends.
    float v = (1 - t) * low + t * high;
    // Rounding in the sum can land just past an end, so the result is clamped. The ends are sorted
    // first because low may be the larger.
    float lo = low < high ? low : high;
    float hi = low < high ? high : low;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace zy
