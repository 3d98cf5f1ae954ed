/*
 * Fills a category's question list from bank XML and registers its fields and the load operation
 * by name.
 */
#include "quiz/Category.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Resources.h"
#include "quiz/bank/Bank.h"

namespace zy {

void Category::LoadXml(const std::string& xmlPath) {
    BankLoad load = loadBank(xmlPath, runtime().use<Resources>());
    xmlRecords.clear();
    if (!load.questions) return;
    // A failing record counts as visited, so one is taken off: a stop at the third record gives
    // index 2.
    index = static_cast<int32_t>(load.loaded() ? load.recordsRead : load.recordsRead - 1);
    questions = std::move(load.questions);
}

ZY_REGISTER(Category, field("categoryName", &Category::categoryName), field("categoryIcon", &Category::categoryIcon),
            field("categoryColor", &Category::categoryColor), field("questions", &Category::questions),
            op("LoadXml", &Category::LoadXml))

}  // namespace zy
