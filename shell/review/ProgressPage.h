#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Lookup.h"
#include "platform/core/Ref.h"

namespace zy {

class Text;
struct LearnItem;

// The topic a level teaches, as the progress page groups items.
struct ReviewTopic {
    std::string level;
    std::string topic;
};

template <>
struct RecordFields<ReviewTopic> {
    static auto fields() {
        return std::make_tuple(recordField("level", &ReviewTopic::level), recordField("topic", &ReviewTopic::topic));
    }
};

// 學習紀錄: what the player has learned, drawn from the learning records when the page opens:
// totals, the days in a row, a bar a day for the last 30 days (right answers over wrong ones), a
// row per topic, and a table of every item to export.
class ProgressPage : public Component {
public:
    std::vector<ReviewTopic> topics;
    std::string otherTopic = "其他";
    int32_t days = 30;
    // Topics beyond the rows that fit share the last row ("其他 3 個主題").
    int32_t maxRows = 6;
    std::string moreTopics = "其他 {n} 個主題";  // {n}: how many
    std::string exportName = "ziyou-學習紀錄";
    std::string exportedNotice = "已匯出：";
    std::string exportFailedNotice = "無法匯出學習紀錄";

    Ref<Text> seenText, learnedText, dueText, streakText, accuracyText, emptyText;
    Ref<SceneObject> chart, barTemplate;
    Ref<SceneObject> topicRows, rowTemplate;
    Part<Text> rowTopic, rowSeen, rowLearned, rowDue;
    Part<SceneObject> barRight;

    void startUp() override;
    // The totals and the topics again (after the daily limit of new items changed).
    void Refresh();
    void Export();

    // The topic of an item's level; the levels no row names share otherTopic.
    std::string topicOf(const LearnItem& item) const;

private:
    void showTotals();
    void drawChart();
    void fillTopics();
};

}  // namespace zy
