#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace zy {

// The game's source of chance, one per runtime: runtime().use<Random>(). The distributions are
// computed here rather than by the standard library's, whose algorithms differ between
// implementations, so a seed replays the same game everywhere. Not synchronised: use it from the
// main thread.
class Random {
public:
    // Seeded from the system's entropy; --seed and tests reseed it.
    static std::shared_ptr<Random> makeDefault();

    explicit Random(uint64_t seed) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }

    // Uniform in [low, high); low when high <= low.
    int range(int low, int high);
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform between low and high, both included (in either order).
    float range(float low, float high);

    // Each ordering equally likely: v[i] swaps with v[range(i, size)] for i from first to last.
    template <class T>
    void shuffle(std::vector<T>& v) {
        using std::swap;
        for (size_t i = 0; i < v.size(); ++i) swap(v[i], v[i + static_cast<size_t>(below(v.size() - i))]);
    }

    // value() of one raw draw: the top 24 bits k give k / (2^24 - 1), so 0 and 1 are both reachable
    // and every result is exact.
    static float unitFromBits(uint64_t bits);

private:
    // Uniform in [0, n) without modulo bias; 0 when n is 0.
    uint64_t below(uint64_t n);

    std::mt19937_64 engine_;
};

}  // namespace zy
