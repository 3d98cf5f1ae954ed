#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Text;

// Shows the notices file (the game's licence and those of everything it is built from) a page at
// a time: `pageText` holds the page, `pageNumber` "2 / 5".
class AboutPanel : public Component {
public:
    std::string file = "about/notices.txt";  // under the content root
    int32_t linesPerPage = 20;
    Ref<Text> pageText;
    Ref<Text> pageNumber;

    void wake() override;
    void NextPage();
    void PreviousPage();
    void Show();
    void Hide();

    int32_t page() const { return page_; }
    int32_t pageCount() const { return static_cast<int32_t>(pages_.size()); }

private:
    void showPage();

    std::vector<std::string> pages_;
    int32_t page_ = 0;
};

}  // namespace zy
