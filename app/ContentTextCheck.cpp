// `ziyou check` also reads the texts of the scenes and of the question banks as a teacher in Taiwan
// would: Simplified characters, Mainland words, readings the voice may get wrong, repeated first
// texts of text-text pairs, and pictures nobody shows (docs/content-check.md). It needs the scene
// expander, the lexicon and OpenCC at once, which only the app sees together.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "app/ReadingCheck.h"
#include "app/WrittenChinese.h"
#include "platform/reading/PinyinLexicon.h"
#include "platform/backends/scene/SceneCheck.h"
#include "platform/backends/scene/SceneDocs.h"
#include "platform/services/Xml.h"
#include "quiz/bank/Bank.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace scenefile;

// An empty file counts as read and gives an empty text. Binary mode keeps the bytes as they are on
// disk.
bool readFile(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Takes a copy, because the cutting works in place and callers pass the result straight on.
std::string cut(std::string text, size_t maxChars) {
    cutBankText(text, maxChars);
    return text;
}

// Drops ASCII spaces only; tabs and full-width spaces stay.
std::string withoutSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// A string value of a scene and what it is: the component type, its field and, inside records,
// the record field that holds it.
struct SceneText {
    // Points into the ScenePlan it was collected from, so a SceneText must not outlive that plan.
    const Value* value;
    // Never null once collected: `collect` passes over fields that have no source file.
    const SourceFile* file;
    // `record` is empty for a value outside a map; in nested maps it is the innermost key.
    std::string objectPath, type, field, record;
    const Value* entry = nullptr;  // the record that holds it
};

// Accepts null, the `entry` of a text outside any record. With a repeated key the first one wins.
const Value* entryOf(const Value* record, std::string_view key) {
    if (!record) return nullptr;
    for (const auto& [k, v] : record->entries)
        if (k == key) return &v;
    return nullptr;
}

// Meant for one `run` per object: the pictures in use, the findings already reported and the
// loaded word data pile up in its members.
class TextChecker {
public:
    // `out` is kept by reference and must outlive the checker. With a null `spokenTexts` nothing
    // is collected.
    TextChecker(const fs::path& contentRoot, std::vector<Problem>& out, std::vector<SpokenText>* spokenTexts = nullptr)
        : cache_(contentRoot), out_(out), spokenTexts_(spokenTexts) {}

    // The order matters: the data files come first because the text checks read from them, and
    // `pictures` comes last because it reports whatever `scenes` and `banks` did not mark as used.
    void run() {
        const fs::path& root = cache_.contentRoot();
        std::string error;
        // A failure here is an error in the report, yet the run goes on with the other checks.
        if (!writing_.loadTables(openccTables(), error))
            add(cache_.display(root), 0, "", "Simplified characters are not checked: " + error, false);
        loadData(root / "check" / "mainland-words.txt", [&](std::string_view text, std::vector<DataProblem>& p) {
            writing_.parseMainlandWords(text, p);
        });
        loadData(root / "check" / "polyphones.txt",
                 [&](std::string_view text, std::vector<DataProblem>& p) { polyphones_.parse(text, p); });
        // The lexicon and the dictionary report in problem types of their own, which are turned
        // into DataProblem so that `loadData` can report them all alike.
        loadData(root / "speech" / "lexicon.txt", [&](std::string_view text, std::vector<DataProblem>& p) {
            std::vector<PinyinLexicon::Problem> found;
            engine_.lexicon().parse(text, found);
            for (auto& f : found) p.push_back({f.line, std::move(f.message)});
        });
        loadData(root / "speech" / "dictionary.txt", [&](std::string_view text, std::vector<DataProblem>& p) {
            std::vector<TaiwanDictionary::Problem> found;
            engine_.dictionary().parse(text, found);
            for (auto& f : found) p.push_back({f.line, std::move(f.message)});
        });
        // Has to be set before the first text is checked: `shown` and `spoken` skip the reading
        // engine's checks while it is false, also when the dictionary file exists but yielded no
        // entry.
        readings_ = engine_.dictionary().size() > 0;
        // Content with a voice's lexicon and no readings to go with it is told so.
        std::error_code ec;
        if (!readings_ && fs::exists(root / "speech" / "lexicon.txt", ec))
            add(cache_.display(root / "speech" / "dictionary.txt"), 0, "",
                "no Taiwan readings: spoken texts are not read through the voice's reading engine", true);
        // Needs both the polyphones and the lexicon loaded. The findings carry lines of the
        // polyphones file, so they are reported there.
        for (const DataProblem& p : polyphones_.cutByLexicon(engine_.lexicon()))
            add(cache_.display(root / "check" / "polyphones.txt"), p.line, "", p.message, true);

        if (fs::is_directory(root / "scenes", ec)) scenes();
        banks();
        pictures();
    }

private:
    // Each data file is optional: a missing one is passed over without a word, one that exists but
    // cannot be opened is an error. Whatever the parser objects to is reported as an error at its
    // line.
    template <class Parse>
    void loadData(const fs::path& file, Parse&& parse) {
        std::error_code ec;
        if (!fs::exists(file, ec)) return;
        std::string text;
        if (!readFile(file, text)) {
            add(cache_.display(file), 0, "", "cannot read the file", false);
            return;
        }
        std::vector<DataProblem> problems;
        parse(text, problems);
        for (DataProblem& p : problems) add(cache_.display(file), p.line, "", std::move(p.message), false);
    }

    // Reports a finding once per file, line and message. The object path is not part of the key,
    // so when several objects reach the same value only the first one's path is shown.
    void add(const std::string& file, int line, const std::string& path, std::string message, bool warning) {
        // The key takes a copy of the message, which is still needed for the move below.
        if (!seen_.emplace(file, line, message).second) return;
        out_.push_back({file, line, path, std::move(message), warning});
    }

    // A text that runs over several lines of a bank is reported at the line of the finding; a
    // scene's value at its own line, since escapes ("\n") put line breaks into one-line strings.
    static int lineIn(const std::string& text, int line, size_t offset, bool countBreaks) {
        if (!countBreaks || line == 0) return line;
        return line + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
    }

    // Checks a text as the player reads it. The writing check runs in any case, the two reading
    // checks only with a dictionary.
    void shown(const std::string& text, const std::string& file, int line, const std::string& path, bool countBreaks = false) {
        for (TextFinding& f : writing_.check(text))
            add(file, lineIn(text, line, f.offset, countBreaks), path, std::move(f.message), f.warning);
        if (readings_) {
            for (TextFinding& f : reading_.annotated(text))
                add(file, lineIn(text, line, f.offset, countBreaks), path, std::move(f.message), f.warning);
            for (TextFinding& f : reading_.unread(text))
                add(file, lineIn(text, line, f.offset, countBreaks), path, std::move(f.message), f.warning);
        }
    }

    // Checks a text as the voice says it. Collecting comes first and does not depend on the
    // dictionary or on any finding, so `spokenTexts` gets the text even when nothing is wrong with
    // it.
    void spoken(const std::string& text, const std::string& file, int line, const std::string& path, bool countBreaks = false) {
        if (spokenTexts_) spokenTexts_->push_back({file, line, text});
        // Unlike the check below, this one runs without a dictionary too.
        for (TextFinding& f : polyphones_.check(text, engine_.lexicon(), reading_.wholeWords(text)))
            add(file, lineIn(text, line, f.offset, countBreaks), path, std::move(f.message), f.warning);
        if (readings_)
            for (TextFinding& f : reading_.spoken(text))
                add(file, lineIn(text, line, f.offset, countBreaks), path, std::move(f.message), f.warning);
    }

    // A name of a file in a folder of the content ("Images/狗", "banks/水果.xml"), not a text.
    bool resourceName(const std::string& s) {
        // Only the part before the first slash decides, and whether the file itself exists is not
        // asked. "是/否" remains a text as long as the content has no folder 是.
        size_t slash = s.find('/');
        // A leading slash would leave an empty folder name, which resolves to the content root
        // itself and would pass as a folder.
        if (slash == std::string::npos || slash == 0) return false;
        std::string folder = s.substr(0, slash);
        auto known = folders_.find(folder);
        if (known == folders_.end()) {
            std::error_code ec;
            // Remembers the misses as well, so each first part costs one look at the disk.
            known = folders_.emplace(folder, fs::is_directory(cache_.contentRoot() / folder, ec)).first;
        }
        return known->second;
    }

    void scenes() {
        SceneIndex index;
        index.refresh(cache_);
        Problems ignored;  // the scene check reports them
        for (const SceneEntry& entry : index.entries()) {
            // Lives for one turn of the loop: `texts` points into it, so `scene` has to be done
            // with them before the turn ends.
            ScenePlan plan;
            Expander expander(cache_, index, ignored);
            // A scene that does not expand adds no texts, and the pictures it names do not count
            // as used through it.
            if (!expander.scene(entry, plan)) continue;
            std::vector<SceneText> texts;
            std::set<std::string> types;
            for (const ObjectPlan& o : plan.roots) collect(o, "", texts, types);
            scene(texts, types);
        }
    }

    void collect(const ObjectPlan& o, const std::string& parent, std::vector<SceneText>& texts, std::set<std::string>& types) {
        const std::string path = parent.empty() ? o.name : parent + "/" + o.name;
        for (const ComponentPlan& c : o.components) {
            // "JumbleWords#2" gives "JumbleWords"; a key without '#' is kept whole, since `find`
            // then returns npos.
            const std::string type = c.key.substr(0, c.key.find('#'));
            // Noted even when the component sets no field: `scene` tells a bare SimplifiedForms by
            // its type alone.
            types.insert(type);
            for (const auto& [field, entry] : c.fields)
                if (entry.file) collectValue(entry.value, {nullptr, entry.file, path, type, field, ""}, texts);
        }
        for (const ObjectPlan& child : o.children) collect(child, path, texts, types);
    }

    // Walks lists and maps down to their strings. `where` comes by value, so every string gets its
    // own description. A `pairsTextText` list of records ends up as field "pairsTextText" with
    // record "firstText" or the record's other keys, while the items of a plain list keep the
    // field and an empty record.
    void collectValue(const Value& v, SceneText where, std::vector<SceneText>& texts) {
        if (v.kind == Value::Kind::String) {
            where.value = &v;
            texts.push_back(std::move(where));
        } else if (v.kind == Value::Kind::List) {
            for (const Value& item : v.items) collectValue(item, where, texts);
        } else if (v.kind == Value::Kind::Map) {
            for (const auto& [key, item] : v.entries) {
                // A fresh copy per key, so that the name of one key does not carry over to the
                // next.
                SceneText inner = where;
                inner.record = key;
                // The whole record goes along, so that a question can be asked later whether a
                // "speak" stands beside it.
                inner.entry = &v;
                collectValue(item, std::move(inner), texts);
            }
        }
    }

    void scene(const std::vector<SceneText>& texts, const std::set<std::string>& types) {
        // Gathered in a pass of its own, because the component that names the fields may come
        // after the texts it exempts. The names hold for the whole scene, not just for one object.
        std::set<std::string> simplifiedFields;
        for (const SceneText& t : texts)
            if (t.type == "SimplifiedForms" && t.field == "fields") simplifiedFields.insert(t.value->text);
        // A SimplifiedForms that lists no fields exempts every text of the scene.
        const bool allSimplified = types.count("SimplifiedForms") && simplifiedFields.empty();

        // Also taken from the whole scene, before any word is compared.
        std::set<std::string> meantInside;
        for (const SceneText& t : texts)
            if (t.type == "WordsInWords" && t.field == "meant") meantInside.insert(t.value->text);
        // Keyed by object path and component type, so words are compared only within one list and
        // not across the scene.
        std::map<std::string, std::vector<const SceneText*>> pictureWords;  // of each list of pairs

        std::map<std::string, const SceneText*> firstSeen;
        for (const SceneText& t : texts) {
            const std::string& s = t.value->text;
            const std::string& file = t.file->display;
            const int line = t.value->line;
            // These strings are settings for this checker, field names and words, not texts of the
            // game.
            if (t.type == "SimplifiedForms" || t.type == "WordsInWords") continue;
            // Must come before the skip of resource names below, or a picture named by an ordinary
            // field would be reported as unused.
            if (s.rfind("Images/", 0) == 0) usedPictures_.insert(s);
            // A bank handed over whole as an operation's argument names its pictures inside.
            for (size_t at = s.find("<Image>"); at != std::string::npos; at = s.find("<Image>", at + 1)) {
                // 7 is the length of "<Image>": "<Image>狗</Image>" marks "Images/狗". A tag that is
                // not closed marks nothing.
                size_t end = s.find("</Image>", at);
                if (end != std::string::npos) usedPictures_.insert("Images/" + s.substr(at + 7, end - at - 7));
            }
            const bool pairs = t.type == "DuoGameController" || t.type == "DuoPairsImageText" || t.type == "DuoPairsTextText";
            const bool imagePair = pairs && t.field == "pairs";
            const bool firstText = pairs && t.field == "pairsTextText" && t.record == "firstText";
            // The picture of a pair goes on, because its file name is also the word that the
            // player sees and hears.
            if (resourceName(s) && !imagePair) continue;
            // "Images/狗" gives 狗. Without a slash `rfind` returns npos, and adding 1 wraps it to
            // 0, which keeps the whole string.
            const std::string text = imagePair ? s.substr(s.rfind('/') + 1) : s;
            if (imagePair) pictureWords[t.objectPath + '\n' + t.type].push_back(&t);

            // Covers the written form only; an exempt text still goes through `spoken` below.
            const bool exempt = allSimplified || simplifiedFields.count(t.field) || (!t.record.empty() && simplifiedFields.count(t.record));
            if (!exempt) shown(text, file, line, t.objectPath);

            // A sentence of words is spoken without the spaces that part them.
            const bool solved = (t.type == "JumbleWords" && t.field == "words") ||
                                (t.type == "JumbleWordsWithHints" && t.field == "wordsWithHints" && t.record == "word");
            // "我 喜歡 狗" is checked as 我喜歡狗, since spaces would hide words from the reading checks.
            if (solved)
                spoken(withoutSpaces(text), file, line, t.objectPath);
            else if (imagePair || firstText)
                spoken(text, file, line, t.objectPath);
            // A question is spoken unless its entry names what to say instead.
            else if (t.type == "BrainGameController" && t.field == "questions" &&
                     ((t.record == "question" && !entryOf(t.entry, "speak")) || t.record == "speak"))
                if (!text.empty()) spoken(text, file, line, t.objectPath);

            // Matching compares first texts: two pairs with one first text let their cards match crosswise.
            if (firstText) {
                // `emplace` leaves an existing entry alone, so a third pair with the same text is
                // also compared with the first, not with the second.
                auto [earlier, fresh] = firstSeen.emplace(t.objectPath + '\n' + t.type + '\n' + s, &t);
                if (!fresh)
                    add(file, line, t.objectPath,
                        "the first text " + s + " is that of line " + std::to_string(earlier->second->value->line) +
                            " too: the cards of the two pairs would match each other",
                        false);
            }
        }
        // Waits until the lists are complete, as the longer word may stand before or after the
        // shorter one.
        for (const auto& [list, words] : pictureWords) wordsInWords(words, meantInside);
    }

    // A word beside its own kinds (鞋子 beside 高跟鞋, 船 beside 帆船) makes a right guess wrong: the
    // general word fits the specific picture too. A word without its noun suffix 子 counts, as
    // 鞋 for 鞋子; a level lists the longer words it means in `WordsInWords`.
    void wordsInWords(const std::vector<const SceneText*>& words, const std::set<std::string>& meant) {
        auto word = [](const SceneText* t) { return t->value->text.substr(t->value->text.rfind('/') + 1); };
        const std::string suffix = "子";
        for (const SceneText* inner : words) {
            std::string stem = word(inner);
            // The suffix is compared as UTF-8 bytes. The size test leaves a word that is just 子
            // whole; an empty stem would be found in every word.
            if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
                stem.resize(stem.size() - suffix.size());
            // Goes over every ordered pair, since either word may be the one that holds the other.
            for (const SceneText* outer : words) {
                const std::string longer = word(outer);
                // Skips the word itself and exact repeats of it. A word listed as meant is excused
                // whichever shorter word it holds.
                if (longer == word(inner) || longer.find(stem) == std::string::npos || meant.count(longer)) continue;
                // Reported at the longer word, the one a level would list in `WordsInWords`.
                add(outer->file->display, outer->value->line, outer->objectPath,
                    "the word " + longer + " holds " + word(inner) + " (line " + std::to_string(inner->value->line) +
                        "), another word of the level: its picture fits both names",
                    false);
            }
        }
    }

    void banks() {
        std::error_code ec;
        const fs::path folder = cache_.contentRoot() / "banks";
        if (!fs::is_directory(folder, ec)) return;
        std::vector<fs::path> files;
        // The error_code forms end the walk on a failure instead of throwing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".xml") files.push_back(it->path());
        // Directory order is unspecified; sorting keeps the report the same from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // Read as the game reads it; the bank check says why when it cannot be.
            std::optional<std::string> read = readBankFile(cache_.contentRoot(), "banks/" + file.filename().string(), nullptr);
            if (!read) continue;
            const std::string& text = *read;
            std::string error;
            std::optional<XmlDocument> doc = XmlDocument::parse(text, &error);
            if (!doc) continue;
            const std::string shownName = cache_.display(file);
            // Built once per bank and shared by all the line lookups below.
            const BankLines lines(text);
            auto lineOf = [&](const XmlNode& n) { return static_cast<int>(lines.lineAt(n.offset())); };
            // The line of the text itself, which may start on a line after its element's.
            auto textLine = [&](const XmlNode& element) {
                for (const XmlNode& c : element.childNodes())
                    if (c.kind() == XmlKind::Text && lineOf(c) > 0) return lineOf(c);
                return lineOf(element);
            };
            for (const XmlNode& record : doc->elementsByName("record")) {
                bool speakGiven = false;
                // Looked up ahead, as <Speak> may follow <Question> in the record. An empty
                // <Speak> counts as given too: the question is then not checked as spoken.
                for (const XmlNode& child : record.children())
                    if (child.isElement() && child.name() == "Speak") speakGiven = true;
                for (const XmlNode& child : record.children()) {
                    if (!child.isElement()) continue;
                    const std::string name = child.name();
                    // As the game keeps them: an overlong text is cut (and reported as such).
                    if (name == "Speak") {
                        const std::string t = cut(child.text(), kMaxBankQuestionChars);
                        if (!t.empty()) spoken(t, shownName, textLine(child), "", true);
                    } else if (name == "Question") {
                        // Only the part that is kept gets checked, so nothing is reported about
                        // characters the player will not see.
                        const std::string t = cut(child.text(), kMaxBankQuestionChars);
                        shown(t, shownName, textLine(child), "", true);
                        if (!speakGiven) spoken(t, shownName, textLine(child), "", true);
                    } else if (name == "Followup") {
                        shown(cut(child.text(), kMaxBankQuestionChars), shownName, textLine(child), "", true);
                    } else if (name == "Image") {
                        // Stored under the same "Images/" prefix as the scenes' names, which
                        // `pictures` looks up.
                        usedPictures_.insert("Images/" + child.text());
                    } else if (name == "Answers") {
                        // Answers are checked as written text only; they are not passed to
                        // `spoken`.
                        for (const XmlNode& a : child.children())
                            if (a.isElement() && a.name() == "Answer")
                                shown(cut(a.text(), kMaxBankAnswerChars), shownName, textLine(a), "", true);
                    }
                }
            }
        }
    }

    // Right only after `scenes` and `banks` have filled `usedPictures_`; run earlier, it would
    // report pictures that are in use.
    void pictures() {
        std::error_code ec;
        const fs::path folder = cache_.contentRoot() / "Images";
        if (!fs::is_directory(folder, ec)) return;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            // Makes ".PNG" count as ".png". The unsigned char matters because `tolower` is
            // undefined for negative values.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (it->is_regular_file(ec) && (ext == ".png" || ext == ".svg")) files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            fs::path name = fs::path("Images") / file.lexically_relative(folder);
            // `replace_extension` changes `name` itself, which is why the full name below is built
            // anew.
            const std::string bare = name.replace_extension().generic_string();
            const std::string full = (fs::path("Images") / file.lexically_relative(folder)).generic_string();
            // Content may name a picture either way: Images/動物/狗.png is in use if "Images/動物/狗" or
            // "Images/動物/狗.png" was seen.
            if (!usedPictures_.count(bare) && !usedPictures_.count(full))
                add(cache_.display(file), 0, "", "no level, bank or scene shows this picture", true);
        }
    }

    FileCache cache_;
    std::vector<Problem>& out_;
    TaiwanWriting writing_;
    Polyphones polyphones_;
    ReadingEngine engine_;
    // Initialised from `engine_`, so it has to stay declared after it.
    ReadingCheck reading_{engine_};
    bool readings_ = false;  // a dictionary is there to read with
    std::vector<SpokenText>* spokenTexts_;
    std::set<std::string> usedPictures_;
    // First part of a slashed string, and whether the content has a folder of that name.
    std::map<std::string, bool> folders_;
    // File, line and message of each finding already reported.
    std::set<std::tuple<std::string, int, std::string>> seen_;
};

void checkTexts(const fs::path& contentRoot, std::vector<Problem>& problems) { TextChecker(contentRoot, problems).run(); }

// The initialiser registers the checker before `main` starts; the comma expression only gives the
// constant a value.
[[maybe_unused]] const bool registered = (addContentChecker(checkTexts), true);

}  // namespace

// Runs the whole check for its side effect and drops the findings. The list holds the scenes'
// texts first, then the banks', and repeated texts stay in it, since only findings are filtered
// for repeats.
std::vector<SpokenText> spokenTexts(const fs::path& contentRoot) {
    std::vector<Problem> ignored;
    std::vector<SpokenText> out;
    TextChecker(contentRoot, ignored, &out).run();
    return out;
}
}  // namespace zy
