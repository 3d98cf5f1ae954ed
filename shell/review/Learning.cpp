/*
 * Keeps the learned items and their answers in memory, schedules each item through Fsrs and picks
 * what the daily review shows. An answer goes from recordAnswer to Learning::answer, which finds
 * or creates the item by its hashed id, grades it, moves its due time and saves item and review
 * together. Items met in levels wait with introducedDay 0 until planRound brings them in, within a
 * daily allowance; from then on their due day decides. Items are addressed by position in items_,
 * so that vector may grow but must not be reordered or erased from. Public methods call store()
 * before touching the records, since it may load them again.
 */
#include "shell/review/Learning.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/Prefs.h"

namespace zy {
namespace {

constexpr int64_t kDay = 86400;

// Commas, quotes and line breaks are quoted; a leading = + - @ would be a formula to a spreadsheet.
std::string csvField(const std::string& text) {
    // The apostrophe goes in before the check for quoting, so =A1,B1 becomes "'=A1,B1" and a"b
    // becomes "a""b".
    std::string out = text;
    if (!out.empty() && (out[0] == '=' || out[0] == '+' || out[0] == '-' || out[0] == '@')) out.insert(0, "'");
    if (out.find_first_of(",\"\r\n") == std::string::npos) return out;
    std::string quoted = "\"";
    for (char c : out) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string dateText(int64_t time) {
    // A time that was never set gives an empty cell instead of a day in 1970.
    if (time <= 0) return "";
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

}  // namespace

std::string learnItemId(std::string_view mode, std::string_view front, std::string_view back) {
    // FNV-1a, 64 bits, over the fields with a separator no text holds.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view s) {
        // Unsigned, so that the bytes of Chinese text hash alike whether char is signed or not.
        // Stored items are found by this id: a change to the hash would make known items look new.
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // Ends the field, so that "ab" + "c" and "a" + "bc" get different ids.
        h ^= 0x1f;
        h *= 1099511628211ull;
    };
    mix(mode);
    mix(front);
    mix(back);
    // Fifteen hex digits (60 bits) fit a string's own buffer: an answer copies ids without allocating.
    static const char* hex = "0123456789abcdef";
    std::string id(15, '0');
    // Filled from the right with the lowest four bits first; the top four bits of the hash are
    // dropped.
    for (int i = 14; i >= 0; --i, h >>= 4) id[static_cast<size_t>(i)] = hex[h & 15];
    return id;
}

Grade gradeFor(std::string_view mode, bool right, float seconds, PlayPace pace) {
    if (!right) return Grade::Again;
    // Negative means the time is unknown, as secondsSinceLastAnswer reports it, so speed neither
    // helps nor hurts.
    if (seconds < 0) return Grade::Good;
    // Seconds for a quick and a slow answer: finding a pair on a board takes less than ordering
    // the letters of a word or reading a question.
    float quick = 2.5f, slow = 12;
    if (mode == kModeWords) quick = 6, slow = 30;
    if (mode == kModeQuestions) quick = 4, slow = 20;
    // Both limits belong to the better grade: in words 6 s is still Easy and 30 s still Good,
    // while 31 s is Hard at the normal pace and Good at any other.
    if (seconds <= quick) return Grade::Easy;
    if (seconds > slow && pace == PlayPace::Normal) return Grade::Hard;
    return Grade::Good;
}

std::shared_ptr<Learning> Learning::makeDefault(Runtime& runtime) { return std::make_shared<Learning>(runtime); }

Learning::Learning(Runtime& runtime) : runtime_(&runtime) { store(); }

// Without a runtime, store() keeps returning this one store and does not look for another.
Learning::Learning(Prefs& prefs) { const_cast<Learning*>(this)->load(prefs); }

// Replaces all records with those of the given store. References into items_ and indexes held from
// before are void afterwards.
void Learning::load(Prefs& prefs) {
    prefs_ = &prefs;
    LearningRecords records = prefs.loadLearning();
    items_ = std::move(records.items);
    reviews_ = std::move(records.reviews);
    // Room for a session's answers and new items, so that answering seldom grows them.
    items_.reserve(items_.size() + 256);
    reviews_.reserve(reviews_.size() + 1024);
    byId_.clear();
    byId_.reserve(items_.size() + 256);
    // Of two records with the same id the first wins, as emplace does not overwrite.
    for (size_t i = 0; i < items_.size(); ++i) byId_.emplace(items_[i].id, i);
    // The planned round holds indexes into the old items.
    round_ = {};
}

// Loads on first use and again when the runtime's store is another object. Const readers need this
// as well, hence the const_cast and the mutable records.
Prefs& Learning::store() const {
    if (runtime_) {
        Prefs& now = runtime_->use<Prefs>();
        if (&now != prefs_) const_cast<Learning*>(this)->load(now);
    }
    return *prefs_;
}

int64_t Learning::wallClock() { return static_cast<int64_t>(std::time(nullptr)); }

int32_t Learning::dayOf(int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The local offset moves the day's edge to local midnight.
    int64_t local = time + tm.tm_gmtoff;
    // Division rounds towards zero, so times before 1970 are shifted to round down: -1 gives
    // -86400 / 86400 = -1, not 0. For a later time, 84600 (23:30 UTC) at UTC+8 becomes 113400,
    // which is day 1.
    return static_cast<int32_t>(local >= 0 ? local / kDay : (local - kDay + 1) / kDay);
}

// The pointer holds until items_ grows or is loaded again.
const LearnItem* Learning::find(std::string_view id) const {
    store();
    auto it = byId_.find(std::string(id));
    return it == byId_.end() ? nullptr : &items_[it->second];
}

// Everything that depends on the previous review (the memory state, the days elapsed) is read
// before the item is overwritten. introducedDay is left alone: an answer in a level does not put
// the item into the daily review.
void Learning::answer(const LearnItem& content, bool right, float seconds, PlayPace pace) {
    store();
    const int64_t t = now();
    std::string id = content.id.empty() ? learnItemId(content.mode, content.front, content.back) : content.id;
    auto it = byId_.find(id);
    if (it == byId_.end()) {
        LearnItem fresh = content;
        fresh.id = id;
        fresh.firstSeen = t;
        // The size before push_back is the index the new item will get.
        it = byId_.emplace(id, items_.size()).first;
        items_.push_back(std::move(fresh));
    }
    LearnItem& item = items_[it->second];
    // Only `extra` is refreshed on a known item; its level stays the one where it was first met,
    // and with it its topic.
    if (!content.extra.empty()) item.extra = content.extra;

    Grade grade = gradeFor(item.mode, right, seconds, pace);
    std::optional<MemoryState> before;
    if (item.reps > 0 && item.stability > 0) before = MemoryState{item.stability, item.difficulty};
    // Whole local days, not spans of 24 hours: 23:50 to 00:10 counts as one day. A clock set back
    // counts as the same day.
    const double days = item.reps > 0 ? std::max(0, dayOf(t) - dayOf(item.lastReview)) : 0;
    MemoryState after = fsrs_.next(before, days, grade);
    item.stability = after.stability;
    item.difficulty = after.difficulty;
    item.lastReview = t;
    // A first answer graded Good has stability 2.3065, so it is due t + 2 * 86400.
    item.due = t + int64_t{fsrs_.intervalDays(after.stability)} * kDay;
    ++item.reps;
    if (!right) ++item.lapses;

    LearnReview review;
    review.itemId = id;
    review.time = t;
    review.right = right;
    review.seconds = seconds;
    review.mode = item.mode;
    review.pace = static_cast<int32_t>(pace);
    review.grade = static_cast<int32_t>(grade);
    reviews_.push_back(review);
    // Refused writes are kept by the store for the session and told once through cannotSave.
    store().saveItem(item, &reviews_.back());
}

int32_t Learning::newPerDay() const {
    float n = store().getFloat(kReviewNewPerDayKey, kDefaultNewPerDay);
    // Catches NaN as well as negative settings; the cap below keeps the cast in range.
    if (!(n >= 0)) return 0;
    return static_cast<int32_t>(std::min(n, 1000.0f));
}

// Counts the items already brought in today, so the allowance holds across several rounds. Callers
// run store() first, because the loop reads items_ directly.
int32_t Learning::newLeftToday() const {
    const int32_t day = today();
    int32_t brought = 0;
    for (const LearnItem& item : items_)
        if (item.introducedDay == day) ++brought;
    // Lowering the setting during the day can leave more brought in than allowed.
    return std::max(0, newPerDay() - brought);
}

bool Learning::isDue(const LearnItem& item, int32_t day) const {
    // Compared by day, so an item due at 20:00 is ready from midnight. Items not yet brought in
    // are not due, however old their due time.
    return item.introducedDay > 0 && item.reps > 0 && dayOf(item.due) <= day;
}

// The result runs parallel to items_. The caller must have called store(). New items are limited
// by the day's allowance alone, without the limit per mode of a round.
std::vector<bool> Learning::todaysReview() const {
    const int32_t day = today();
    std::vector<bool> in(items_.size(), false);
    std::vector<size_t> fresh;
    for (size_t i = 0; i < items_.size(); ++i) {
        const LearnItem& item = items_[i];
        if (isDue(item, day)) in[i] = true;
        else if (item.introducedDay == 0 && item.reps > 0) fresh.push_back(i);
    }
    // The earliest met come in first, as a round takes them.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [this](size_t a, size_t b) { return items_[a].firstSeen < items_[b].firstSeen; });
    const size_t allowed = std::min(fresh.size(), static_cast<size_t>(newLeftToday()));
    for (size_t k = 0; k < allowed; ++k) in[fresh[k]] = true;
    return in;
}

int32_t Learning::dueCount() const {
    store();
    int32_t n = 0;
    for (bool b : todaysReview()) n += b ? 1 : 0;
    return n;
}

// Due items are taken before new ones, so new ones get just the room left in each mode. Nothing is
// marked, so repeated calls on the same day and data agree.
ReviewRoundPlan Learning::chooseRound(int32_t perMode) const {
    store();
    ReviewRoundPlan plan;
    const int64_t t = now();
    const int32_t day = dayOf(t);
    const size_t cap = static_cast<size_t>(std::max(0, perMode));
    int32_t newLeft = newLeftToday();
    // Due first, the likeliest forgotten first; then new ones, the earliest met first.
    struct Candidate {
        double order;
        size_t index;
    };
    // Kept between calls to reuse their memory, hence the clearing.
    thread_local std::vector<Candidate> due, fresh;
    due.clear();
    fresh.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const LearnItem& item = items_[i];
        if (isDue(item, day)) {
            double elapsed = std::max<int64_t>(0, day - dayOf(item.lastReview));
            due.push_back({fsrs_.retrievability(elapsed, item.stability), i});
        } else if (item.introducedDay == 0 && item.reps > 0) {
            fresh.push_back({static_cast<double>(item.firstSeen), i});
        }
    }
    auto byOrder = [](const Candidate& a, const Candidate& b) {
        // The index breaks ties, as neither sort used below is stable.
        return a.order < b.order || (a.order == b.order && a.index < b.index);
    };
    auto listFor = [&plan](std::string_view mode) -> std::vector<size_t>* {
        if (mode == kModePairs) return &plan.pairs;
        if (mode == kModePictures) return &plan.pictures;
        if (mode == kModeWords) return &plan.words;
        if (mode == kModeQuestions) return &plan.questions;
        return nullptr;
    };
    auto take = [&](std::vector<Candidate>& from, bool isNew) {
        // Only as many as could be taken need ordering.
        size_t n = std::min(from.size(), cap * 4);
        std::partial_sort(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n), from.end(), byOrder);
        for (size_t k = 0; k < from.size(); ++k) {
            // Reached when the ordered part did not fill the lists. With perMode 5 the first 20
            // are ordered; if all are pairs, 15 are passed over and the other modes must come from
            // the rest. Those all sort after the first 20, so ordering the tail alone is enough.
            if (k == n) {
                std::sort(from.begin() + static_cast<std::ptrdiff_t>(n), from.end(), byOrder);
                n = from.size();
            }
            if (isNew && newLeft <= 0) break;
            std::vector<size_t>* list = listFor(items_[from[k].index].mode);
            // An item passed over for a full list or an unlisted mode does not use up the
            // allowance, which is counted down after the push.
            if (!list || list->size() >= cap) continue;
            list->push_back(from[k].index);
            if (isNew) --newLeft;
            if (plan.pairs.size() >= cap && plan.pictures.size() >= cap && plan.words.size() >= cap &&
                plan.questions.size() >= cap)
                break;
        }
    };
    take(due, false);
    take(fresh, true);
    return plan;
}

ReviewRoundPlan Learning::planRound(int32_t perMode) {
    round_ = chooseRound(perMode);
    const int32_t day = today();
    for (auto* list : {&round_.pairs, &round_.pictures, &round_.words, &round_.questions}) {
        for (size_t i : *list) {
            LearnItem& item = items_[i];
            // Due items were brought in on an earlier round and keep their day.
            if (item.introducedDay != 0) continue;
            item.introducedDay = day;
            // No review goes with this save, as nothing has been answered yet.
            store().saveItem(item, nullptr);
        }
    }
    return round_;
}

// Without `topicOf` the level itself is the topic. The due numbers come from todaysReview, as
// dueCount's does, so over all topics they add up to it.
std::vector<TopicProgress> Learning::progressByTopic(const std::function<std::string(const LearnItem&)>& topicOf) const {
    store();
    std::vector<TopicProgress> out;
    std::map<std::string, size_t> at;
    const std::vector<bool> todays = todaysReview();
    for (size_t i = 0; i < items_.size(); ++i) {
        const LearnItem& item = items_[i];
        if (item.reps == 0) continue;
        std::string topic = topicOf ? topicOf(item) : item.level;
        // The map finds a topic's place in `out`, while `out` keeps the order of first appearance.
        auto [it, added] = at.emplace(topic, out.size());
        if (added) out.push_back({topic, 0, 0, 0});
        TopicProgress& p = out[it->second];
        ++p.seen;
        if (item.stability >= kLearnedStability) ++p.learned;
        if (todays[i]) ++p.due;
    }
    return out;
}

std::vector<LearningDay> Learning::history(int32_t days) const {
    store();
    std::vector<LearningDay> out(static_cast<size_t>(std::max(0, days)));
    const int32_t last = today();
    // With 7 days and today 20000 the slots run from 19994 to 20000, so a day's slot is its
    // distance from the first.
    for (size_t i = 0; i < out.size(); ++i) out[i].day = last - static_cast<int32_t>(out.size() - 1 - i);
    if (out.empty()) return out;
    // Reviews are oldest first: walk back from the newest until the window ends.
    for (auto it = reviews_.rbegin(); it != reviews_.rend(); ++it) {
        int32_t d = dayOf(it->time);
        if (d < out.front().day) break;
        // Answers dated after today, as when the clock was set back, have no slot.
        if (d > last) continue;
        LearningDay& slot = out[static_cast<size_t>(d - out.front().day)];
        ++slot.reviews;
        if (it->right) ++slot.right;
    }
    return out;
}

// Collects the distinct days from the newest back, stopping at the first gap, then counts the
// unbroken run. Answers on days 100, 99 and 97 give 2 when today is 100 or 101, and 0 from day
// 102.
int32_t Learning::streak() const {
    store();
    std::vector<int32_t> days;
    for (auto it = reviews_.rbegin(); it != reviews_.rend(); ++it) {
        int32_t d = dayOf(it->time);
        if (days.empty() || days.back() != d) days.push_back(d);
        if (days.size() > 1 && days[days.size() - 2] - d > 1) break;
    }
    const int32_t day = today();
    if (days.empty() || days.front() < day - 1) return 0;
    int32_t run = 1;
    for (size_t i = 1; i < days.size() && days[i - 1] - days[i] == 1; ++i) ++run;
    return run;
}

std::string Learning::csv(const std::function<std::string(const LearnItem&)>& topicOf) const {
    store();
    // The columns must stay in the order in which the loop writes them.
    std::string out = "id,mode,topic,level,front,back,reviews,lapses,stability_days,difficulty,last_review,due\n";
    char number[32];
    for (const LearnItem& item : items_) {
        if (item.reps == 0) continue;
        out += item.id + "," + item.mode + "," + csvField(topicOf ? topicOf(item) : item.level) + "," +
               csvField(item.level) + "," + csvField(item.front) + "," + csvField(item.back) + "," +
               std::to_string(item.reps) + "," + std::to_string(item.lapses) + ",";
        std::snprintf(number, sizeof number, "%.2f,%.2f,", item.stability, item.difficulty);
        out += number + dateText(item.lastReview) + "," + dateText(item.due) + "\n";
    }
    return out;
}

// Each call also records the current time and scene, so it must be called once per answer: a
// second call would measure from the first. It gives -1 for the first answer in a scene, after a
// pause, or when the clock has started again.
float Learning::secondsSinceLastAnswer(Runtime& runtime) {
    const double at = runtime.clock().time();
    const std::string& scene = runtime.world().activeSceneName();
    float seconds = -1;
    // Longer than two minutes is a pause or a restart, not thinking.
    if (scene == lastScene_ && lastAnswerAt_ >= 0 && at >= lastAnswerAt_ && at - lastAnswerAt_ < 120)
        seconds = static_cast<float>(at - lastAnswerAt_);
    lastScene_ = scene;
    lastAnswerAt_ = at;
    return seconds;
}

void recordAnswer(Component& from, std::string_view mode, std::string front, std::string back, bool right,
                  std::string extra) {
    Runtime& rt = from.runtime();
    Learning& learning = rt.use<Learning>();
    LearnItem content;
    content.mode = std::string(mode);
    content.level = rt.world().activeSceneName();
    content.front = std::move(front);
    content.back = std::move(back);
    content.extra = std::move(extra);
    // The id is left empty, so answer() derives it from mode and texts. The scene name serves as
    // the level.
    float seconds = learning.secondsSinceLastAnswer(rt);
    learning.answer(content, right, seconds, storedPlayPace(rt.use<Prefs>()));
}

}  // namespace zy
