#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace zy {

// FSRS-6 ratings.
enum class Grade : int32_t { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// What the model knows of one item: stability in days (the interval after which recall falls to
// 90 %) and difficulty from 1 to 10.
struct MemoryState {
    double stability = 0;
    double difficulty = 0;
};

// The FSRS-6 memory model with its published default weights. Days are whole days between
// reviews; zero days is a same-day review, which moves stability by the short-term formula.
class Fsrs {
public:
    static constexpr std::array<double, 21> kDefaultWeights = {
        0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
        1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

    explicit Fsrs(double desiredRetention = 0.9, std::array<double, 21> weights = kDefaultWeights);

    // Probability of recall after `days` since the last review.
    double retrievability(double days, double stability) const;
    // The state after an answer `days` after the last review; `before` empty for a first answer.
    MemoryState next(const std::optional<MemoryState>& before, double days, Grade grade) const;
    // Days until recall falls to the desired retention: at least 1, at most 36500.
    int32_t intervalDays(double stability) const;

private:
    double initialDifficulty(Grade g) const;
    std::array<double, 21> w_;
    double decay_, factor_, intervalModifier_;
};

}  // namespace zy
