#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/media/Assets.h"
#include "platform/services/Xml.h"
#include "quiz/bank/Question.h"

namespace zy {

class SceneObject;

// One category of the quiz's category wheel: its slice's name, icon and colour, and its questions.
class Category : public Component {
public:
    std::string categoryName;
    std::shared_ptr<Sprite> categoryIcon;
    Color categoryColor{0, 0, 0, 0};
    // Never null, so a holder can always hand it on.
    QuestionList questions = std::make_shared<std::vector<Question>>();

    bool alreadyUsed = false;
    Ref<SceneObject> categoryObject;
    // The loader's working list of "record" elements. It is emptied after a load: it would keep the
    // whole document alive, and nothing reads it afterwards.
    std::vector<XmlNode> xmlRecords;
    // Where the last load's loop over the records ended: their number, or the failing record.
    int32_t index = 0;

    // The parameter carries the bank's XML text, not a path. A text that is not well-formed leaves
    // `questions` as it was; otherwise it is replaced, also when a record fails part-way.
    void LoadXml(const std::string& xmlPath);
};

}  // namespace zy
