/*
 * Turns the grade of an answer and the days since the last one into a new stability and
 * difficulty, and a stability into an interval. The constructor derives the constants of the
 * forgetting curve from the last weight; the other methods only read them, so the caller keeps
 * each MemoryState and passes it back with the next answer.
 */
#include "shell/review/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace zy {
namespace {
constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500;
constexpr int32_t kMaxInterval = 36500;

double clampStability(double s) { return std::clamp(s, kMinStability, kMaxStability); }
}  // namespace

Fsrs::Fsrs(double desiredRetention, std::array<double, 21> weights) : w_(weights) {
    decay_ = -w_[20];
    // Chosen so that R(S, S) = 0.9 whatever the decay.
    factor_ = std::pow(0.9, 1 / decay_) - 1;
    double r = std::clamp(desiredRetention, 0.01, 1.0);
    // At 0.9 this is 1, so an interval is the rounded stability; at 1.0 it is 0 and intervalDays
    // gives one day throughout.
    intervalModifier_ = (std::pow(r, 1 / decay_) - 1) / factor_;
}

double Fsrs::retrievability(double days, double stability) const {
    if (stability <= 0) return 0;
    return std::pow(1 + factor_ * std::max(0.0, days) / stability, decay_);
}

double Fsrs::initialDifficulty(Grade g) const {
    return w_[4] - std::exp((static_cast<int>(g) - 1) * w_[5]) + 1;
}

MemoryState Fsrs::next(const std::optional<MemoryState>& before, double days, Grade grade) const {
    const int g = std::clamp(static_cast<int>(grade), 1, 4);
    // The first four weights are the first stabilities by grade: Good starts at 2.3065 days with
    // difficulty 6.4133 - e^1.6668 + 1, about 2.12.
    if (!before || before->stability <= 0) {
        return {std::max(w_[g - 1], 0.1), std::clamp(initialDifficulty(static_cast<Grade>(g)), 1.0, 10.0)};
    }
    const double d = std::clamp(before->difficulty, 1.0, 10.0);
    const double s = std::max(before->stability, kMinStability);
    days = std::max(0.0, days);
    const double r = retrievability(days, s);

    double nextS;
    if (days == 0) {
        // Same-day: the short-term formula; a right answer never lowers stability.
        double sinc = std::pow(s, -w_[19]) * std::exp(w_[17] * (g - 3 + w_[18]));
        if (g >= 3) sinc = std::max(sinc, 1.0);
        nextS = clampStability(s * sinc);
    } else if (g == 1) {
        double forgot = clampStability(w_[11] * std::pow(d, -w_[12]) * (std::pow(s + 1, w_[13]) - 1) *
                                       std::exp((1 - r) * w_[14]));
        // About 0.95 of s with the default weights: the cap that keeps a wrong answer from raising
        // stability.
        double floor = s / std::exp(w_[17] * w_[18]);
        nextS = std::clamp(floor, kMinStability, forgot);
    } else {
        double hard = g == 2 ? w_[15] : 1, easy = g == 4 ? w_[16] : 1;
        nextS = clampStability(s * (1 + std::exp(w_[8]) * (11 - d) * std::pow(s, -w_[9]) *
                                            (std::exp((1 - r) * w_[10]) - 1) * hard * easy));
    }

    // Linear damping towards 10, then mean reversion to the difficulty of a first "easy".
    double delta = -w_[6] * (g - 3);
    // At d = 10 delta has no effect; at 5 a wrong answer adds 6.0388 * 5 / 9, about 3.35.
    double damped = d + delta * (10 - d) / 9;
    double nextD = w_[7] * initialDifficulty(Grade::Easy) + (1 - w_[7]) * damped;
    return {nextS, std::clamp(nextD, 1.0, 10.0)};
}

int32_t Fsrs::intervalDays(double stability) const {
    double days = std::floor(stability * intervalModifier_ + 0.5);
    // In this form the test catches NaN too.
    if (!(days >= 1)) return 1;
    return static_cast<int32_t>(std::min<double>(days, kMaxInterval));
}

}  // namespace zy
