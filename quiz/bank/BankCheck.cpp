/*
 * Reads a question bank's text and gathers problems with their line numbers, going on past the
 * first where it can. Encoding, NUL bytes and XML form come first, and a failure there ends the
 * check, since nothing after it could be read. Then the element names of the whole tree are
 * checked, and each record with its answers, texts, pictures and sounds. All steps append to one
 * shared problem list, which is sorted by line at the end. File results are remembered by path, so
 * a name used in many records is tried once but reported at each use.
 */
#include "quiz/bank/BankCheck.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/services/ResourcePath.h"
#include "platform/services/Resources.h"
#include "platform/services/Xml.h"
#include "quiz/bank/Bank.h"

namespace zy {
namespace {

// Spellings to suggest when a child of a record differs only in letter case. "Video" has no check
// of its own, but must stand here so that "video" is reported.
constexpr std::string_view kRecordChildren[] = {"Question", "Followup", "Speak", "Audio", "Image",
                                                "Video",    "Bonus",    "Time",  "Answers"};

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The known name that `name` matches apart from letter case, when it is not that name exactly.
template <class Names>
std::optional<std::string_view> miscased(std::string_view name, const Names& known) {
    // "answers" gives "Answers"; "Answers" itself and an unrelated "Note" both give nullopt, so
    // neither is reported as miscased.
    for (std::string_view k : known)
        if (name != k && lower(name) == lower(k)) return k;
    return std::nullopt;
}

// Serves one run over one text. It keeps a view of the text and a reference to the resources, so
// both must outlive it.
class Checker {
public:
    Checker(std::string_view text, Resources& resources) : text_(text), lines_(text), resources_(resources) {}

    // Moves the problem list out on every return, so a second call on the same object would not
    // start from a meaningful state.
    std::vector<BankProblem> run() {
        // Named for what it is, not for the first character the reader trips on.
        const bool bomLE = text_.size() >= 2 && text_[0] == '\xff' && text_[1] == '\xfe';
        const bool bomBE = text_.size() >= 2 && text_[0] == '\xfe' && text_[1] == '\xff';
        // Without a byte order mark, UTF-16 still shows itself by a NUL beside the opening '<':
        // after it in little-endian, before it in big-endian. This has to come before the NUL
        // search below, which would otherwise report such a file as not being text.
        if (bomLE || bomBE || (text_.size() >= 2 && ((text_[0] == '<' && text_[1] == '\0') || (text_[0] == '\0' && text_[1] == '<')))) {
            add(1, "the file is saved as UTF-16; save it as UTF-8");
            return std::move(problems_);
        }
        if (size_t nul = text_.find('\0'); nul != std::string_view::npos) {
            add(lineAt(nul), "a NUL byte: this is not a text file");
            return std::move(problems_);
        }
        std::string error;
        size_t offset = 0;
        std::optional<XmlDocument> doc = XmlDocument::parse(text_, &error, &offset);
        if (!doc) {
            // The line is the problem's own; the reader's text repeats it in front.
            if (error.rfind("line ", 0) == 0 && error.find(", ") != std::string::npos) error.erase(0, error.find(", ") + 2);
            add(lineAt(offset), "not well-formed XML: " + error);
            return std::move(problems_);
        }
        // A document type may declare entities, which the game never expands.
        if (size_t at = text_.find("<!DOCTYPE"); at != std::string_view::npos && at < doc->root().offset())
            warn(lineAt(at), "a DOCTYPE declaration: the game reads none, nor any entity it declares; leave it out");
        // Walks the whole tree on its own, because the search for "record" below matches the exact
        // name and so passes over a "Record".
        checkNames(doc->root());
        std::vector<XmlNode> records = doc->elementsByName("record");
        if (records.empty()) add(0, "no \"record\" element, so the bank has no questions");
        for (const XmlNode& r : records) checkRecord(r);
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const BankProblem& a, const BankProblem& b) { return a.line < b.line; });
        return std::move(problems_);
    }

private:
    size_t lineAt(size_t offset) const { return lines_.lineAt(offset); }
    size_t lineOf(const XmlNode& n) const { return lineAt(n.offset()); }

    // Counts characters, not bytes: 動物 is 2, though it takes 6 bytes. A text of exactly maxChars
    // passes; with a limit of 1000, the first length reported is 1001.
    void checkLength(const XmlNode& element, const std::string& what, size_t maxChars) {
        size_t chars = bankTextChars(element.text());
        if (chars > maxChars)
            add(lineOf(element), "the " + what + " is " + std::to_string(chars) + " characters long; the game keeps only its first " +
                                     std::to_string(maxChars));
    }
    void add(size_t line, std::string message) { problems_.push_back({line, std::move(message), false}); }
    void warn(size_t line, std::string message) { problems_.push_back({line, std::move(message), true}); }

    // "Record" anywhere is a question lost; an explicit stack keeps deep documents off the call stack.
    void checkNames(const XmlNode& root) {
        // Children are pushed last to first, so the first child is popped next and the walk
        // follows document order.
        std::vector<XmlNode> stack{root};
        while (!stack.empty()) {
            XmlNode n = std::move(stack.back());
            stack.pop_back();
            std::string name = n.name();
            if (name != "record" && lower(name) == "record")
                add(lineOf(n), "'" + name + "' is not read as a question: names are case-sensitive, write 'record'");
            std::vector<XmlNode> children = n.children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (it->isElement()) stack.push_back(std::move(*it));
        }
    }

    // Looks at direct children only. A repeated element is checked each time it occurs, while the
    // two flags just note that at least one was there.
    void checkRecord(const XmlNode& record) {
        bool hasAnswers = false, hasTime = false;
        for (const XmlNode& child : record.children()) {
            if (!child.isElement()) continue;
            std::string name = child.name();
            if (name == "Bonus" || name == "Time") {
                std::string value = child.text();
                std::optional<int> n = parseBankWholeNumber(value);
                if (!n)
                    add(lineOf(child), name + " '" + value + "' is not a whole number (write digits, such as 100)");
                // Set even when the value could not be read, so a bad Time is not also reported as
                // a missing one.
                if (name == "Time") hasTime = true;
                if (name == "Time" && n && *n <= 0)
                    warn(lineOf(child), "Time " + std::to_string(*n) + ": the question's time is up as soon as it is asked");
            } else if (name == "Question" || name == "Followup" || name == "Speak") {
                checkLength(child, name, kMaxBankQuestionChars);
            } else if (name == "Image") {
                checkFile(child, "Images/", child.text(), "picture");
            } else if (name == "Audio") {
                checkFile(child, "Sounds/", child.text(), "sound");
            } else if (name == "Answers") {
                hasAnswers = true;
                checkAnswers(child);
            } else if (auto known = miscased(name, kRecordChildren)) {
                add(lineOf(child), "'" + name + "' is ignored: names are case-sensitive, write '" + std::string(*known) + "'");
            }
        }
        // A miscased "answers" leads to two problems: the hint about its spelling and this one,
        // since it does not count as "Answers".
        if (!hasAnswers) add(lineOf(record), "this question has no \"Answers\"");
        if (!hasTime) warn(lineOf(record), "this question has no \"Time\": its time is up as soon as it is asked");
    }

    // Attributes are read by position, not by name: the first is the correctness, the second the
    // sound. allRead turns false at the first Answer that cannot be judged, and then the closing
    // complaint about no True answer is held back, as the unread one may have been the right one.
    void checkAnswers(const XmlNode& answers) {
        bool anyCorrect = false, allRead = true, anyAnswer = false;
        for (const XmlNode& node : answers.childNodes()) {
            if (!node.isElement()) continue;
            std::string name = node.name();
            if (name != "Answer") {
                if (lower(name) == "answer")
                    add(lineOf(node), "'" + name + "' is ignored: names are case-sensitive, write 'Answer'");
                continue;
            }
            // Set before the attributes are looked at, so a faulty Answer still counts as present.
            anyAnswer = true;
            checkLength(node, "Answer", kMaxBankAnswerChars);
            size_t count = node.attributeCount();
            std::optional<bool> correct = parseBankCorrectness(node.attributeValue(0));
            // An Answer with no attributes is left to the count test further down, which has the
            // fitting message.
            if (count >= 1 && !correct) {
                allRead = false;
                // With the values "dog" then "true", the first is no correctness value but the
                // second is, so the order is blamed. With "yes" then "dog" neither is, and "yes"
                // itself is reported.
                if (count >= 2 && parseBankCorrectness(node.attributeValue(1)))
                    add(lineOf(node), "the attributes of this Answer are in the wrong order: first whether it is correct "
                                      "(True or False), then its sound");
                else
                    add(lineOf(node), "'" + node.attributeValue(0) +
                                          "' is not a correctness value: the first attribute of an Answer is True or False");
                continue;
            }
            if (count < 2) {
                allRead = false;
                add(lineOf(node), "this Answer has " + std::to_string(count) +
                                      (count == 1 ? " attribute" : " attributes") +
                                      " and needs two: whether it is correct (True or False), then its sound (may be empty)");
                continue;
            }
            // Dereferencing is valid here: with at least two attributes, an unreadable correctness
            // has already left through the continue above.
            anyCorrect = anyCorrect || *correct;
            checkFile(node, "Sounds/", node.attributeValue(1), "sound");
        }
        if (!anyAnswer)
            add(lineOf(answers), "\"Answers\" holds no \"Answer\"");
        else if (allRead && !anyCorrect)
            add(lineOf(answers), "no answer of this question is marked True");
    }

    // Caches the message without a line, so each use can add its own. The folder is part of the
    // key, which keeps a picture and a sound of the same name apart. An empty name means no file
    // is wanted.
    void checkFile(const XmlNode& at, const std::string& folder, const std::string& name, const char* noun) {
        if (name.empty()) return;
        std::string path = folder + name;
        auto known = verdicts_.find(path);
        if (known == verdicts_.end()) known = verdicts_.emplace(path, verdict(path, noun)).first;
        if (!known->second.empty()) add(lineOf(at), known->second);
    }

    // Returns an empty string for a usable file. The name is tested first, so a path that leads
    // outside is never handed to the resources.
    std::string verdict(const std::string& path, const char* noun) {
        std::string n = noun;
        if (!isSafeResourceName(path)) return "the " + n + " name '" + path + "' leads outside the content folder";
        bool picture = n == "picture";
        std::string error;
        // Really loads the file rather than just looking for it, which is how a present but
        // unusable file is found out.
        if (picture ? resources_.sprite(path, &error) != nullptr : resources_.sound(path, &error) != nullptr) return {};
        const std::vector<std::string> extensions = picture ? std::vector<std::string>{".png", ".svg"}
                                                            : std::vector<std::string>{".wav", ".ogg"};
        bool present = false;
        for (const std::string& e : extensions) {
            // "Images/cat.PNG" already carries its extension and is looked up as written;
            // "Images/cat" is tried as "Images/cat.png" and "Images/cat.svg". The size test keeps
            // the subtraction from wrapping below zero on short paths.
            bool named = path.size() > e.size() && lower(path.substr(path.size() - e.size())) == e;
            present = present || resources_.exists(named ? path : path + e);
        }
        if (!present)
            return "no " + n + " " + path + " (" + extensions[0] + " or " + extensions[1] + ") in the content folder";
        // The file exists, so the loader's own reason is the useful thing to pass on.
        return "the " + n + " " + path + " cannot be used: " + error;
    }

    std::string_view text_;
    BankLines lines_;
    Resources& resources_;
    std::map<std::string, std::string> verdicts_;  // path → problem, empty when fine
    std::vector<BankProblem> problems_;
};

}  // namespace

std::vector<BankProblem> checkBank(std::string_view xmlText, Resources& resources) {
    return Checker(xmlText, resources).run();
}

}  // namespace zy
