// Built as a module of its own, which `ziyou check` opens (app/WrittenChinese.cpp): OpenCC and the
// trie library under it are then loaded by the check alone, not by every start of the game.
#include <Lexicon.hpp>
#include <MarisaDict.hpp>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/OpenccTables.h"

extern "C" __attribute__((visibility("default"))) bool ziyou_read_opencc_table(const char* file, void* sink,
                                                                                ZiyouOpenccEntry entry, char* error,
                                                                                size_t errorSize) {
    auto fail = [&](const std::string& why) {
        std::snprintf(error, errorSize, "%s", why.c_str());
        return false;
    };
    std::unique_ptr<FILE, int (*)(FILE*)> fp(std::fopen(file, "rb"), &std::fclose);
    if (!fp) return fail("cannot read OpenCC's table " + std::string(file));
    try {
        opencc::LexiconPtr lexicon = opencc::MarisaDict::NewFromFile(fp.get())->GetLexicon();
        std::vector<const char*> values;
        for (const auto& e : *lexicon) {
            const std::string key = e->Key();
            const std::vector<std::string> all = e->Values();
            values.clear();
            for (const std::string& v : all) values.push_back(v.c_str());
            entry(sink, key.c_str(), values.data(), values.size());
        }
        return true;
    } catch (const opencc::Exception& e) {
        return fail("OpenCC's table " + std::string(file) + " is not readable: " + e.what());
    } catch (const std::exception& e) {
        return fail("OpenCC's table " + std::string(file) + " is not readable: " + e.what());
    }
}
