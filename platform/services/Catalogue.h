#pragma once
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zy {

class Runtime;

// Plural-Forms of a PO header ("nplurals=2; plural=(n != 1);"): C's integer operators on n.
class PluralRule {
public:
    // Null with *error set when the header's expression cannot be read.
    static std::unique_ptr<PluralRule> parse(std::string_view pluralForms, std::string* error = nullptr);
    ~PluralRule();
    int count() const { return count_; }
    // The form for n, clamped into [0, count).
    int form(unsigned long n) const;

    struct Node;

private:
    PluralRule() = default;
    int count_ = 2;
    std::unique_ptr<Node> expr_;
};

// One language's texts, read from GNU gettext's PO format and keyed by the English text.
struct PoCatalogue {
    struct Entry {
        std::string plural;                // msgid_plural, empty when none
        std::vector<std::string> strings;  // msgstr or msgstr[0..]
    };
    std::map<std::string, Entry, std::less<>> entries;  // by msgid (with "context\x04" in front)
    std::string pluralForms;                            // from the header
    std::unique_ptr<PluralRule> rule;                   // null: English's n != 1

    // Problems are appended with their line numbers; what could be read is kept.
    static PoCatalogue parse(std::string_view text, std::vector<std::string>* problems = nullptr);
    // The translation; empty strings count as missing.
    const std::string* find(std::string_view msgid) const;
    const std::string* findPlural(std::string_view msgid, unsigned long n) const;
};

// The game's own texts in the interface language: runtime().use<Catalogue>().tr("Hint").
// A text without a translation is shown as its English key, and logged once.
class Catalogue {
public:
    static constexpr std::string_view kDefaultLanguage = "zh-TW";
    static constexpr std::string_view kPrefKey = "UiLanguage";  // 0: zh-TW, 1: en
    static constexpr std::string_view kLanguages[] = {"zh-TW", "en"};

    // Reads the language stored in the preferences and its catalogue from the content root's locale/.
    static std::shared_ptr<Catalogue> makeDefault(Runtime& runtime);
    // A catalogue read from `dir`/<language>.po whenever the language is set.
    explicit Catalogue(std::string dir, std::string_view language = kDefaultLanguage);

    // False (and the language kept) for a language with no catalogue.
    bool setLanguage(std::string_view language);
    const std::string& language() const { return language_; }
    static bool known(std::string_view language);
    // The language's index in kLanguages, as the preference stores it.
    static float prefValue(std::string_view language);
    static std::string_view fromPref(float value);

    const std::string& tr(std::string_view msgid);
    // English's two forms as keys; the catalogue's rule picks the form for n.
    const std::string& trn(std::string_view msgid, std::string_view plural, unsigned long n);

private:
    const std::string& missing(std::string_view msgid);

    std::string dir_;
    std::string language_;
    PoCatalogue po_;
    std::map<std::string, std::string, std::less<>> missing_;  // keys already logged, and held
};

// Placeholders in braces ("{name} wins with {points} points!") replaced by their values; an
// unknown one stays as written.
std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// Marks a text for the catalogue where it is not translated at once (a table of keys).
constexpr const char* N_(const char* msgid) { return msgid; }

}  // namespace zy
