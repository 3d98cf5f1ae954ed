#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace zy {

// Declares that words of a picture level hold other words of it on purpose (牛奶 beside 牛: milk is
// no kind of cow): `ziyou check` reports a word that holds another word of its level (高跟鞋 and
// 鞋子, whose picture fits both names) unless the longer word is listed in `meant`. The game itself
// does nothing with it.
class WordsInWords : public Component {
public:
    std::vector<std::string> meant;
};

}  // namespace zy
