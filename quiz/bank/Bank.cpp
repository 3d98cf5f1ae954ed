#include "quiz/bank/Bank.h"

#include <algorithm>
#include <type_traits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Resources.h"
#include "platform/services/Xml.h"

namespace zy {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

size_t lineAt(std::string_view text, size_t offset) {
    if (offset > text.size()) return 0;
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Resources do not remember misses, and a bank tends to name the same few files many times.
template <class T>
class Lookup {
public:
    Lookup(Resources& resources, std::string folder) : resources_(resources), folder_(std::move(folder)) {}

    std::shared_ptr<T> operator()(std::string_view name) {
        // No file is named by its folder alone.
        if (name.empty()) return nullptr;
        auto it = found_.find(name);
        if (it != found_.end()) return it->second;
        std::string quiet;
        std::shared_ptr<T> got;
        if constexpr (std::is_same_v<T, Sprite>)
            got = resources_.sprite(folder_ + std::string(name), &quiet);
        else
            got = resources_.sound(folder_ + std::string(name), &quiet);
        found_.emplace(std::string(name), got);
        return got;
    }

private:
    Resources& resources_;
    std::string folder_;
    std::map<std::string, std::shared_ptr<T>, std::less<>> found_;
};

class Builder {
public:
    Builder(std::string_view text, Resources& resources, const BankOptions& options)
        : text_(text), options_(options), sprites_(resources, "Images/"), sounds_(resources, "Sounds/") {}

    BankLoad run() {
        BankLoad out;
        std::string parseError;
        size_t errorOffset = 0;
        std::optional<XmlDocument> doc = XmlDocument::parse(text_, &parseError, &errorOffset);
        if (!doc) {
            out.error = "The question bank is not well-formed XML: " + parseError;
            Log::error(out.error);
            return out;
        }
        std::vector<XmlNode> records = doc->elementsByName("record");
        out.questions = std::make_shared<std::vector<Question>>(records.size());
        out.status = BankStatus::Loaded;
        bool stopped = false;
        for (size_t i = 0; i < records.size() && !stopped; ++i) {
            out.recordsRead = i + 1;
            stopped = !readRecord(records[i], (*out.questions)[i]);
        }
        if (stopped) {
            out.status = BankStatus::Stopped;
            out.error = "Question bank, record " + std::to_string(out.recordsRead) + ": " + failure_;
            Log::error(out.error);
            return out;
        }
        if (options_.answerObjects && largestAnswerPosition_ >= *options_.answerObjects && largestAnswerPosition_ > 0) {
            out.answerObjectsNeeded = largestAnswerPosition_ + 1;
            Log::warning(
                "Some of the questions in the Xml file have more answers than the maximum number of Answer Objects "
                "you have in the game. Increase the number of Answer Objects to " +
                std::to_string(out.answerObjectsNeeded) +
                " to accomodate the extra answers. Read more about it in the documentation file.");
        }
        return out;
    }

private:
    bool fail(const XmlNode& at, std::string message) {
        size_t line = lineAt(text_, at.offset());
        failure_ = line ? "line " + std::to_string(line) + ": " + message : std::move(message);
        return false;
    }

    bool wholeNumber(const XmlNode& element, const char* what, float& out) {
        std::string_view value = element.textView(scratch_);
        std::optional<int> n = parseBankWholeNumber(value);
        if (!n) return fail(element, std::string(what) + " '" + std::string(value) + "' is not a whole number");
        out = static_cast<float>(*n);
        return true;
    }

    bool readRecord(const XmlNode& record, Question& q) {
        bool ok = true;
        record.forEachChildNode([&](const XmlNode& child) {
            if (ok && child.isElement()) ok = readRecordChild(child, q);
        });
        return ok;
    }

    bool readRecordChild(const XmlNode& child, Question& q) {
        std::string_view name = child.nameView();
        if (name == "Question") {
            q.question = child.textView(scratch_);
        } else if (name == "Followup") {
            q.followup = child.textView(scratch_);
        } else if (name == "Speak") {
            q.speak = {true, std::string(child.textView(scratch_))};
        } else if (name == "Audio") {
            q.audio = sounds_(child.textView(scratch_));
        } else if (name == "Image") {
            q.image = sprites_(child.textView(scratch_));
        } else if (name == "Video") {
            if (!child.textView(scratch_).empty())
                Log::warning(
                    "You have imported a question that contains a video while using a mobile platform. The game "
                    "engine does not support videos on mobile platforms. The question is '" +
                    q.question + "'");
        } else if (name == "Bonus") {
            return wholeNumber(child, "Bonus", q.bonus);
        } else if (name == "Time") {
            return wholeNumber(child, "Time", q.time);
        } else if (name == "Answers") {
            return readAnswers(child, q.answers);
        }
        return true;
    }

    bool readAnswers(const XmlNode& answers, std::vector<Answer>& out) {
        // Every child node holds a place, so a comment leaves a blank answer where it stands.
        out.clear();
        out.reserve(4);
        bool ok = true;
        answers.forEachChildNode([&](const XmlNode& node) {
            Answer& a = out.emplace_back();
            if (ok && node.nameView() == "Answer") ok = readAnswer(node, out.size() - 1, a);
        });
        return ok;
    }

    bool readAnswer(const XmlNode& node, size_t k, Answer& a) {
        largestAnswerPosition_ = std::max(largestAnswerPosition_, k);
        a.answer = node.textView(scratch_);
        std::string_view values[2];
        size_t attributes = node.attributeValues(values, 2);
        if (attributes >= 1) {
            std::optional<bool> correct = parseBankCorrectness(values[0]);
            if (!correct)
                return fail(node, "the first attribute of an Answer says whether it is correct (True or False), not '" +
                                      std::string(values[0]) + "'");
            a.isCorrect = *correct;
        }
        if (attributes < 2)
            return fail(node, "an Answer needs two attributes, whether it is correct and its sound, and has " +
                                  std::to_string(attributes));
        a.audio = sounds_(values[1]);
        return true;
    }

    std::string_view text_;
    const BankOptions& options_;
    Lookup<Sprite> sprites_;
    Lookup<AudioClip> sounds_;
    size_t largestAnswerPosition_ = 0;
    std::string failure_;
    std::string scratch_;  // text in more than one piece, put together
};

}  // namespace

std::optional<int> parseBankWholeNumber(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    long long value = 0;
    for (char c : s) {
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<bool> parseBankCorrectness(std::string_view text) {
    std::string_view s = trimmed(text);
    auto is = [&](std::string_view word) {
        return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
               });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

BankLoad loadBank(std::string_view xmlText, Resources& resources, const BankOptions& options) {
    return Builder(xmlText, resources, options).run();
}

}  // namespace zy
