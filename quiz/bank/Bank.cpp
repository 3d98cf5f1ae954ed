/*
 * Turns the XML text of a question bank into questions, with warnings for what had to be cut or
 * left out. The text may come from readBankFile, which refuses oversized files; loadBank then runs
 * a Builder over the records in turn, child by child. Readers report failure by returning false up
 * the chain, while the message and its line wait in the Builder for run to publish. Malformed XML
 * ends the load before a record is read, whereas a bad number or answer stops it at that record
 * and keeps what came before. Pictures and sounds are looked up by name through a cache that lasts
 * for one load.
 */
#include "quiz/bank/Bank.h"

#include <algorithm>
#include <type_traits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <fstream>

#include "platform/core/Log.h"
#include "platform/services/ResourcePath.h"
#include "platform/services/Resources.h"
#include "platform/services/Xml.h"

namespace zy {
namespace {

// The blanks are listed here, so the result does not hang on the locale as std::isspace would, and
// bytes of UTF-8 characters need no special care.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The result is a view into the caller's text and lives no longer than that. Text made of blanks
// alone comes back empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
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
        // A null result is stored as well, so a missing file named by fifty questions is searched
        // for once.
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
    // The text and the options are not copied, so both must outlive the Builder. The folder names
    // end in a slash because Lookup puts the file name straight behind them.
    Builder(std::string_view text, Resources& resources, const BankOptions& options)
        : text_(text), lines_(text), options_(options), sprites_(resources, "Images/"), sounds_(resources, "Sounds/") {}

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
        // Sized for the whole bank at once. If the fourth of ten records fails, the list still has
        // ten entries: three complete, the fourth filled up to the failing child and the rest at
        // their defaults. recordsRead is then 4, counting the failing record.
        out.questions = std::make_shared<std::vector<Question>>(records.size());
        out.status = BankStatus::Loaded;
        bool stopped = false;
        for (size_t i = 0; i < records.size() && !stopped; ++i) {
            out.recordsRead = i + 1;
            stopped = !readRecord(records[i], (*out.questions)[i]);
        }
        if (stopped) {
            out.status = BankStatus::Stopped;
            out.errorLine = failedLine_;
            out.error = "Question bank, record " + std::to_string(out.recordsRead) + ": " + failure_;
            Log::error(out.error);
            return out;
        }
        // Positions count from 0, so with 4 answer objects a largest position of 4 is already one
        // too many and 5 are needed. A largest position of 0 gives no warning, even with no
        // objects. A stopped load has returned before this.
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
    // The text of a Question, Followup or Answer, cut to what the game takes.
    std::string boundedText(const XmlNode& element, const char* what, size_t maxChars) {
        std::string_view view = element.textView(scratch_);
        if (view.size() <= maxChars) return std::string(view);  // fewer bytes than characters allowed
        // Copied before anything else is read, as the view may lie in scratch_, which the next
        // element's text can overwrite.
        std::string text(view);
        // Counted before the cut, so that the warning can give the full length.
        size_t chars = bankTextChars(text);
        if (cutBankText(text, maxChars)) {
            size_t line = lines_.lineAt(element.offset());
            Log::warning("Question bank, " + (line ? "line " + std::to_string(line) + ": " : std::string()) + "the " +
                         what + " is " + std::to_string(chars) + " characters long; only its first " +
                         std::to_string(maxChars) + " are kept");
        }
        return text;
    }

    bool fail(const XmlNode& at, std::string message) {
        size_t line = lines_.lineAt(at.offset());
        failedLine_ = line;
        failure_ = line ? "line " + std::to_string(line) + ": " + message : std::move(message);
        return false;
    }

    bool wholeNumber(const XmlNode& element, const char* what, float& out) {
        std::string_view value = element.textView(scratch_);
        std::optional<int> n = parseBankWholeNumber(value);
        if (!n) return fail(element, std::string(what) + " '" + std::string(value) + "' is not a whole number");
        // Left untouched on failure. A float holds whole numbers exactly up to 16777216; larger
        // ones may be rounded.
        out = static_cast<float>(*n);
        return true;
    }

    bool readRecord(const XmlNode& record, Question& q) {
        bool ok = true;
        record.forEachChildNode([&](const XmlNode& child) {
            // The walk goes on after a failure, so ok makes it pass over the remaining children.
            // That also keeps the first failure's message from being overwritten.
            if (ok && child.isElement()) ok = readRecordChild(child, q);
        });
        return ok;
    }

    // Names must match in case. An element that is not listed here is ignored without an error,
    // and a repeated one replaces the earlier value.
    bool readRecordChild(const XmlNode& child, Question& q) {
        std::string_view name = child.nameView();
        if (name == "Question") {
            q.question = boundedText(child, "Question", kMaxBankQuestionChars);
        } else if (name == "Followup") {
            q.followup = boundedText(child, "Followup", kMaxBankQuestionChars);
        } else if (name == "Speak") {
            // The flag is set even if the element is empty, so an empty Speak differs from none.
            q.speak = {true, boundedText(child, "Speak", kMaxBankQuestionChars)};
        } else if (name == "Audio") {
            q.audio = sounds_(child.textView(scratch_));
        } else if (name == "Image") {
            q.image = sprites_(child.textView(scratch_));
        } else if (name == "Video") {
            // The warning quotes the question read so far, so its text appears if Question stands
            // before Video in the record.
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
            // The reference holds until the next emplace_back, which may move the vector, so it is
            // not kept beyond this call.
            Answer& a = out.emplace_back();
            // With a comment between two answers, the answers stand at 0 and 2. After a failure
            // the later nodes still get their blank places but are not read.
            if (ok && node.nameView() == "Answer") ok = readAnswer(node, out.size() - 1, a);
        });
        return ok;
    }

    bool readAnswer(const XmlNode& node, size_t k, Answer& a) {
        // Taken over the whole bank, for the check on answer objects at the end of run.
        largestAnswerPosition_ = std::max(largestAnswerPosition_, k);
        a.answer = boundedText(node, "Answer", kMaxBankAnswerChars);
        std::string_view values[2];
        // Attributes count by position and not by name: first the correctness, then the sound.
        size_t attributes = node.attributeValues(values, 2);
        // Judged before the number of attributes, so an answer with one unreadable attribute is
        // reported for its value and not for the missing sound.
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
        // An answer without a sound still needs the attribute; left empty, it gives a null clip.
        a.audio = sounds_(values[1]);
        return true;
    }

    std::string_view text_;
    BankLines lines_;
    const BankOptions& options_;
    Lookup<Sprite> sprites_;
    Lookup<AudioClip> sounds_;
    size_t largestAnswerPosition_ = 0;
    std::string failure_;
    size_t failedLine_ = 0;
    std::string scratch_;  // text in more than one piece, put together
};

}  // namespace

// Returns the file's bytes, or nothing with the reason in why, which may be null. The name is
// judged before the disk is touched, and the first check to fail supplies the reason.
std::optional<std::string> readBankFile(const std::filesystem::path& root, std::string_view name, std::string* why) {
    namespace fs = std::filesystem;
    std::string cause;
    auto refuse = [&](std::string c) -> std::optional<std::string> {
        if (why) *why = std::move(c);
        return std::nullopt;
    };
    if (!isSafeResourceName(name)) return refuse("the name must be a relative path inside the content folder");
    std::optional<fs::path> file = resolveResource(root, name, &cause);
    if (!file) return refuse(cause);
    std::error_code ec;
    // The error_code forms do not throw. An error while looking counts as a missing file.
    if (!fs::exists(*file, ec)) return refuse("no such file in the content folder");
    if (!fs::is_regular_file(*file, ec)) return refuse(file->string() + " is not a regular file");
    std::uintmax_t size = fs::file_size(*file, ec);
    auto tooLarge = [](std::uintmax_t n) { return "too large (" + std::to_string(n) + " bytes, limit 8 MB)"; };
    // A size that cannot be taken is no reason to refuse, since the read below is bounded as well.
    if (!ec && size > kMaxBankBytes) return refuse(tooLarge(size));
    std::ifstream in(*file, std::ios::binary);
    if (!in) return refuse("cannot open " + file->string());
    // One byte more than the limit: a file exactly at the limit leaves that byte unused, while a
    // longer one fills it and is recognised without being read to its end.
    std::string text(kMaxBankBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reaching the end early sets the stream's fail bit for a normal, shorter file, so the test is
    // for bad(), and gcount then gives the true length.
    if (in.bad()) return refuse("cannot read " + file->string());
    text.resize(static_cast<size_t>(in.gcount()));
    // It may have grown since its size was taken.
    if (text.size() > kMaxBankBytes) return refuse(tooLarge(text.size()));
    return text;
}

size_t bankTextChars(std::string_view text) {
    // Counts UTF-8 characters by leaving out continuation bytes, whose top bits are 10, so a
    // two-byte letter counts once.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool cutBankText(std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Cuts in front of the first character too many, so no character is split. For "aéb" and a
        // limit of 2, b starts at byte 3 with two characters counted, and three bytes stay. Text
        // of exactly maxChars is left alone and gives false.
        if (chars++ == maxChars) {
            text.resize(i);
            return true;
        }
    }
    return false;
}

size_t BankLines::lineAt(size_t offset) const {
    if (offset > text_.size()) return 0;
    // The newline index is built on first use, so a load without messages does not pay for it.
    // This const method thus changes the object, and threads sharing one would need a lock.
    if (!indexed_) {
        for (size_t i = text_.find('\n'); i != std::string_view::npos; i = text_.find('\n', i + 1)) newlines_.push_back(i);
        indexed_ = true;
    }
    return 1 + static_cast<size_t>(std::lower_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin());
}

std::optional<int> parseBankWholeNumber(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Refuses an empty text, a lone sign and anything with a point or an inner blank, such as
    // "1.5" or "1 2".
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    long long value = 0;
    for (char c : s) {
        value = value * 10 + (c - '0');
        // Tested at each digit, so a long row of digits cannot overflow value. The bound is one
        // above the largest int to let -2147483648 through; without the minus sign that number is
        // refused further down.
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
                   // Just the bank's text is folded to lower case, and for ASCII letters alone, so
                   // the words compared with must be given in lower case. Other spellings such as
                   // "yes" or "1" give no value, which readAnswer treats as a failure.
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
