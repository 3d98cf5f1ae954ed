/*
 * Shows what Learning knows as totals, a bar chart of answers per day and a table of topics, and
 * exports it as CSV. startUp fills all three parts; Refresh renews the totals and the table. Bars
 * and rows are clones of hidden templates, and objects that are not set in the scene are passed
 * over, so a page may leave parts out. Learning groups items through topicOf, which turns an
 * item's level into the topic shown.
 */
#include "shell/review/ProgressPage.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Exports.h"
#include "platform/services/Notices.h"
#include "platform/ui/Text.h"
#include "shell/review/Learning.h"

namespace zy {

// The first entry for a level wins; levels without one are gathered under otherTopic.
std::string ProgressPage::topicOf(const LearnItem& item) const {
    for (const ReviewTopic& t : topics)
        if (t.level == item.level) return t.topic;
    return otherTopic;
}

void ProgressPage::startUp() {
    showTotals();
    drawChart();
    fillTopics();
}

void ProgressPage::Refresh() {
    showTotals();
    // The rows are made again.
    if (SceneObject* rows = topicRows.get())
        for (SceneObject* row : rows->children())
            if (row != rowTemplate.get()) world().destroy(row);
    fillTopics();
}

void ProgressPage::showTotals() {
    Learning& learning = runtime().use<Learning>();
    int32_t seen = 0, learned = 0, due = 0;
    // Seen and learned cover all items ever answered, while the accuracy below covers the last
    // `days` days.
    for (const TopicProgress& t : learning.progressByTopic([this](const LearnItem& i) { return topicOf(i); })) {
        seen += t.seen;
        learned += t.learned;
        due += t.due;
    }
    auto set = [](Ref<Text>& label, const std::string& text) {
        // A label that is not set is skipped.
        if (Text* t = label.get()) t->text = text;
    };
    set(seenText, std::to_string(seen));
    set(learnedText, std::to_string(learned));
    set(dueText, std::to_string(learning.dueCount()));
    set(streakText, std::to_string(learning.streak()));
    int32_t reviews = 0, right = 0;
    // Adding half the divisor rounds to the nearest percent: 2 right of 3 gives (200 + 1) / 3 =
    // 67. With no reviews a dash stands in, which also avoids dividing by zero.
    for (const LearningDay& d : learning.history(days)) reviews += d.reviews, right += d.right;
    set(accuracyText, reviews == 0 ? "—" : std::to_string((right * 100 + reviews / 2) / reviews) + "%");
    if (Text* t = emptyText.get()) t->object().setActive(seen == 0);
}

// Adds bars without removing earlier ones, so it is meant to run once on an empty chart.
void ProgressPage::drawChart() {
    SceneObject* area = chart.get();
    SceneObject* tmpl = barTemplate.get();
    if (!area || !tmpl) return;
    tmpl->setActive(false);
    std::vector<LearningDay> history = runtime().use<Learning>().history(days);
    // Starts at 1 so that the heights never divide by zero.
    int32_t most = 1;
    for (const LearningDay& d : history) most = std::max(most, d.reviews);
    const Vec2 size = area->transform().size();
    const float slot = history.empty() ? 0 : size.x / static_cast<float>(history.size());
    // Leaves 6 units between bars, but keeps a bar at least 2 wide when many days share the area.
    const float width = std::max(2.0f, slot - 6);
    for (size_t i = 0; i < history.size(); ++i) {
        const LearningDay& d = history[i];
        // The day's slot stays empty, since the position comes from i and not from the number of
        // bars.
        if (d.reviews == 0) continue;
        SceneObject* bar = world().clone(*tmpl, area, false);
        bar->setActive(true);
        // Scaled to the busiest day: with 20 answers there and an area 200 high, a day of 5 gets
        // 50. The minimum of 4 keeps a day with few answers visible.
        const float height = std::max(4.0f, size.y * static_cast<float>(d.reviews) / static_cast<float>(most));
        Transform& t = bar->transform();
        t.setAnchors({0, 0}, {0, 0});
        t.setPivot({0, 0});
        // Centres the bar in its slot: 7 days over 700 units give slots of 100 and bars of 94, the
        // first starting at 3.
        t.setAnchoredPosition({slot * static_cast<float>(i) + (slot - width) / 2, 0});
        t.setSize({width, height});
        if (SceneObject* r = barRight.in(*bar)) {
            Transform& rt = r->transform();
            rt.setAnchors({0, 0}, {1, 0});
            rt.setPivot({0.5f, 0});
            rt.setAnchoredPosition({0, 0});
            // A share of the bar's final height, so the minimum applies here too and this part
            // never rises above the bar: 4 right of 5 in a bar of 50 gives 40.
            rt.setSizeDelta({0, height * static_cast<float>(d.right) / static_cast<float>(d.reviews)});
        }
    }
}

// Expects the earlier rows to be gone; Refresh removes them first.
void ProgressPage::fillTopics() {
    SceneObject* rows = topicRows.get();
    SceneObject* tmpl = rowTemplate.get();
    if (!rows || !tmpl) return;
    tmpl->setActive(false);
    Learning& learning = runtime().use<Learning>();
    std::vector<TopicProgress> all = learning.progressByTopic([this](const LearnItem& i) { return topicOf(i); });
    // The topics with the most items first; the page stays in its box.
    std::stable_sort(all.begin(), all.end(), [](const TopicProgress& a, const TopicProgress& b) { return a.seen > b.seen; });
    // At least one row, so that fit - 1 below cannot wrap around. With maxRows 1 all topics fold
    // into a single row.
    const size_t fit = static_cast<size_t>(std::max(1, maxRows));
    if (all.size() > fit) {
        TopicProgress rest;
        rest.topic = moreTopics;
        // The last row stands for all topics from its place on: 12 topics in 8 rows keep 7 and
        // fold 12 - 8 + 1 = 5. Just the first {n} in the text is replaced.
        if (size_t at = rest.topic.find("{n}"); at != std::string::npos)
            rest.topic.replace(at, 3, std::to_string(all.size() - fit + 1));
        for (size_t i = fit - 1; i < all.size(); ++i) {
            rest.seen += all[i].seen;
            rest.learned += all[i].learned;
            rest.due += all[i].due;
        }
        all.resize(fit - 1);
        all.push_back(rest);
    }
    for (const TopicProgress& t : all) {
        SceneObject* row = world().clone(*tmpl, rows, false);
        row->setActive(true);
        // Each reference is looked up inside the clone, so the template's own texts stay
        // unchanged.
        if (Text* x = rowTopic.in(*row)) x->text = t.topic;
        if (Text* x = rowSeen.in(*row)) x->text = std::to_string(t.seen);
        if (Text* x = rowLearned.in(*row)) x->text = std::to_string(t.learned);
        if (Text* x = rowDue.in(*row)) x->text = std::to_string(t.due);
    }
}

void ProgressPage::Export() {
    Learning& learning = runtime().use<Learning>();
    // Taken from Learning's clock, so a clock set there also dates the file. Two exports on one
    // local day ask for the same name.
    std::time_t now = static_cast<std::time_t>(learning.now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    // A spreadsheet reads UTF-8 by its mark.
    std::string text = "\xEF\xBB\xBF" + learning.csv([this](const LearnItem& i) { return topicOf(i); });
    std::string where = runtime().use<Exports>().saveText(exportName + "-" + date + ".csv", text);
    // An empty result means the save failed; otherwise it is added to the notice to tell the
    // player where the file went.
    runtime().use<Notices>().show(where.empty() ? exportFailedNotice : exportedNotice + where);
}

// The child entries name the parts under each template that fillTopics and drawChart look up in
// their clones, so renaming such a part means changing its name here too.
ZY_REGISTER(ProgressPage,
            field("topics", &ProgressPage::topics),
            field("otherTopic", &ProgressPage::otherTopic),
            field("days", &ProgressPage::days),
            field("maxRows", &ProgressPage::maxRows),
            field("moreTopics", &ProgressPage::moreTopics),
            field("exportName", &ProgressPage::exportName),
            field("exportedNotice", &ProgressPage::exportedNotice),
            field("exportFailedNotice", &ProgressPage::exportFailedNotice),
            field("seenText", &ProgressPage::seenText),
            field("learnedText", &ProgressPage::learnedText),
            field("dueText", &ProgressPage::dueText),
            field("streakText", &ProgressPage::streakText),
            field("accuracyText", &ProgressPage::accuracyText),
            field("emptyText", &ProgressPage::emptyText),
            field("chart", &ProgressPage::chart),
            field("barTemplate", &ProgressPage::barTemplate),
            field("topicRows", &ProgressPage::topicRows),
            field("rowTemplate", &ProgressPage::rowTemplate),
            child(&ProgressPage::rowTemplate, "Topic", &ProgressPage::rowTopic),
            child(&ProgressPage::rowTemplate, "Seen", &ProgressPage::rowSeen),
            child(&ProgressPage::rowTemplate, "Learned", &ProgressPage::rowLearned),
            child(&ProgressPage::rowTemplate, "Due", &ProgressPage::rowDue),
            child(&ProgressPage::barTemplate, "Right", &ProgressPage::barRight),
            op("Refresh", &ProgressPage::Refresh),
            op("Export", &ProgressPage::Export))

}  // namespace zy
