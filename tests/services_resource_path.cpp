/*
 * Tests the two steps that keep resource names inside a content root. The first test checks the
 * name alone, as text, without touching the disk. The others use a fixture that builds a temporary
 * directory tree with symbolic links, and check that resolveResource refuses names whose links
 * lead out of the root, while still accepting files that do not exist.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/ResourcePath.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(ResourcePathName, SafeNamesStayRelativeAndDownward) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Dots count only when a whole path component is "..", so "..foo" and "a/..." pass, while
    // "a/../b" is refused even though it would end up inside. A tilde is refused only at the
    // start, a backslash anywhere. The s suffix keeps the bytes after an embedded zero; without it
    // the string would stop there and the case would test a different name.
    const std::vector<Case> cases = {
        {"Images/狗", true},
        {"Sounds/貓叫", true},
        {"Sounds/貓叫.ogg", true},
        {"dog.png", true},
        {"a/b/c/d.txt", true},
        {"./Images/dog.png", true},
        {"Images//dog.png", true},
        {"Images/", true},
        {"..foo", true},
        {"foo..", true},
        {"a/...", true},
        {"a/..b/c", true},
        {"a~b", true},
        {"Images/~dog", true},
        {"", false},
        {"/etc/passwd", false},
        {"/", false},
        {"..", false},
        {"../secret", false},
        {"Images/../../secret", false},
        {"Images/..", false},
        {"a/../b", false},
        {"a/b/..", false},
        {"~", false},
        {"~/secret", false},
        {"~root/secret", false},
        {"Images\\dog.png", false},
        {"..\\secret", false},
        {"Images/dog\0.png"s, false},
        {"\0"s, false},
    };
    for (auto& c : cases) EXPECT_EQ(isSafeResourceName(c.name), c.safe) << "name '" << c.name << "'";
}

class ResourcePathResolve : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ziyou-res-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable buffer, and base
        // can be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        root = base / "content";
        fs::create_directories(root / "Images");
        fs::create_directories(base / "outside");
        std::ofstream(root / "Images" / "狗.png") << "dog";
        std::ofstream(base / "outside" / "secret.txt") << "secret";
        fs::create_directory_symlink(base / "outside", root / "escape");
        fs::create_symlink(base / "outside" / "secret.txt", root / "secret-link");
        // The target is deliberately never created, so this link points outside without leading to
        // an existing file.
        fs::create_symlink(base / "outside" / "not-yet-there.txt", root / "dangling-out");
        fs::create_directory_symlink(root / "Images", root / "Pictures");
        fs::create_symlink("../outside", root / "Images" / "up");
    }
    void TearDown() override {
        std::error_code ec;
        // Passing an error code keeps a failed removal from throwing during teardown. remove_all
        // deletes symbolic links themselves and does not follow them.
        fs::remove_all(base, ec);
    }
    fs::path base, root;
    LogCapture log;
};

TEST_F(ResourcePathResolve, OnlyNamesThatStayInsideTheRootResolve) {
    struct Case {
        std::string name;
        bool resolves;
    };
    const std::vector<Case> cases = {
        {"Images/狗.png", true},
        {"Images/not-there-yet.png", true},
        {"Sounds/貓叫.ogg", true},
        {"Pictures/狗.png", true},  // a link that stays inside
        {"./Images/狗.png", true},
        {"escape/secret.txt", false},
        {"escape", false},
        {"secret-link", false},
        {"dangling-out", false},
        {"Images/up/secret.txt", false},
        {"Images/up/missing/deeper.txt", false},
        {"../outside/secret.txt", false},
        {"/etc/passwd", false},
        {"~/x", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture lives for the whole test, so it is cleared to let each case count only its
        // own warning.
        log.clear();
        auto resolved = resolveResource(root, c.name);
        EXPECT_EQ(resolved.has_value(), c.resolves);
        if (resolved) {
            // The result is the root joined with the name as it was given. "Pictures/狗.png"
            // therefore keeps the link's name, and "./Images/狗.png" keeps its leading dot, because
            // path equality compares the components as written.
            EXPECT_EQ(*resolved, root / c.name);
            EXPECT_EQ(log.lines().size(), 0u);
        } else {
            EXPECT_EQ(log.count(LogLevel::Warning), 1);
        }
    }
}

TEST_F(ResourcePathResolve, ARootReachedThroughALinkStillWorks) {
    // Here the root itself is a link. The inside check has to allow for that, or each name would
    // seem to lie outside, yet the returned path still begins with the link.
    fs::create_directory_symlink(root, base / "content-link");
    auto resolved = resolveResource(base / "content-link", "Images/狗.png");
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(*resolved, base / "content-link" / "Images/狗.png");
    EXPECT_FALSE(resolveResource(base / "content-link", "escape/secret.txt").has_value());
}

TEST_F(ResourcePathResolve, ASiblingWhoseNameExtendsTheRootIsOutside) {
    fs::create_directories(base / "content-extra");
    // As plain text, "content-extra" begins with "content", so a comparison by string prefix would
    // wrongly count the link's target as inside. Whole components have to be compared.
    fs::create_directory_symlink(base / "content-extra", root / "sideways");
    EXPECT_FALSE(resolveResource(root, "sideways/file").has_value());
}

TEST_F(ResourcePathResolve, AMissingRootStillConfinesNames) {
    fs::path missing = base / "no-such-root";
    auto ok = resolveResource(missing, "Images/狗.png");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, missing / "Images/狗.png");
    // The file named here does exist in the fixture, but the name leaves the given root, so it is
    // refused.
    EXPECT_FALSE(resolveResource(missing, "../content/Images/狗.png").has_value());
}

}  // namespace
}  // namespace zy
