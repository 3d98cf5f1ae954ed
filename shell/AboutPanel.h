#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace zy {

class Text;

// Shows the about pages for players (what the game is, who made its pictures, voice and fonts, and
// their licences) a page at a time, in the interface language: `file` with "{language}" filled in.
// `pageText` holds the page, `pageNumber` "2 / 5".
class AboutPanel : public Component {
public:
    std::string file = "about/{language}.txt";  // under the content root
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
    void load();

    std::vector<std::string> pages_;
    int32_t page_ = 0;
    std::string language_;  // of the pages read
};

}  // namespace zy
