/*
 * Splits a text file into pages and shows one at a time. load reads the file for the current
 * language at wake-up, and Show reads it again only if the language has changed since. load leaves
 * at least one page, possibly empty, and showPage relies on that when it brings page_ back into
 * range.
 */
#include "shell/AboutPanel.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"
#include "platform/services/NumberText.h"
#include "platform/services/Resources.h"
#include "platform/ui/Text.h"

namespace zy {

void AboutPanel::wake() { load(); }

void AboutPanel::load() {
    pages_.clear();
    page_ = 0;
    // Set even when reading fails below, so Show does not retry the same language.
    language_ = runtime().use<Catalogue>().language();
    const std::filesystem::path path = runtime().use<Resources>().root() / fill(file, {{"language", language_}});
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("AboutPanel on '" + object().path() + "': cannot read " + path.string() + "; the panel shows no notices");
        pages_.push_back("");
        return;
    }
    const size_t perPage = static_cast<size_t>(std::max(1, linesPerPage));
    std::string line, page;
    size_t lines = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line of its own with a form feed starts a new page, so a section is not cut in two.
        const bool feed = line == "\f";
        if (feed || lines == perPage) {
            // Feeds in a row, or one right after a full page, add no blank page. Without feeds, 45
            // lines at 20 per page give 20, 20 and 5.
            if (lines > 0) pages_.push_back(page);
            page.clear();
            lines = 0;
            if (feed) continue;
        }
        // Testing the line count, not the page text, keeps a blank first line as a row.
        page += (lines > 0 ? "\n" : "") + line;
        ++lines;
    }
    if (lines > 0 || pages_.empty()) pages_.push_back(page);
}

void AboutPanel::showPage() {
    // A step past either end is undone here, so the first and last pages simply stay.
    page_ = std::clamp(page_, 0, pageCount() - 1);
    if (Text* t = pageText.get()) t->text = pages_[static_cast<size_t>(page_)];
    if (Text* t = pageNumber.get()) t->text = formatInt(page_ + 1) + " / " + formatInt(pageCount());
}

void AboutPanel::NextPage() {
    ++page_;
    showPage();
}

void AboutPanel::PreviousPage() {
    --page_;
    showPage();
}

void AboutPanel::Show() {
    if (language_ != runtime().use<Catalogue>().language()) load();
    page_ = 0;
    showPage();
    object().setActive(true);
}

void AboutPanel::Hide() { object().setActive(false); }

ZY_REGISTER(AboutPanel, field("file", &AboutPanel::file), field("linesPerPage", &AboutPanel::linesPerPage),
            field("pageText", &AboutPanel::pageText), field("pageNumber", &AboutPanel::pageNumber),
            op("NextPage", &AboutPanel::NextPage), op("PreviousPage", &AboutPanel::PreviousPage),
            op("Show", &AboutPanel::Show), op("Hide", &AboutPanel::Hide))

}  // namespace zy
