#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Codec.h"

using namespace zy;

namespace {

struct Errors : DecodeContext {
    std::vector<std::string> messages;
    void error(int, const std::string& message) override { messages.push_back(message); }
    void defer(std::function<void()> fn) override { fn(); }
    SceneObject* resolveObject(const Value&) override { return nullptr; }
    std::shared_ptr<void> loadAsset(std::string_view, const Value&) override { return nullptr; }
};

Value number(const char* text) {
    Value v = Value::makeNumber(std::strtod(text, nullptr), 3);
    v.text = text;
    return v;
}

// Decodes text into a T that holds 7; the message on refusal, else "" with the value kept.
template <class T>
std::string decode(const char* text, T& out) {
    Errors ctx;
    out = T(7);
    bool ok = FieldCodec<T>::decode(number(text), ctx, out);
    EXPECT_EQ(ok, ctx.messages.empty()) << text;
    return ctx.messages.empty() ? "" : ctx.messages.front();
}

}  // namespace

// A number beyond the field's type would convert with undefined behaviour; it is refused and the
// field keeps its value, while the ends of the range themselves fit.
TEST(CoreCodec, NumbersBeyondTheFieldsTypeAreRefusedWithItsRange) {
    struct Case {
        const char* text;
        const char* problem;  // empty: fits
    };
    const std::string ints = "expected a whole number from -2147483648 to 2147483647, found ";
    const Case intCases[] = {{"2147483647", ""},      {"-2147483648", ""},   {"2147483648", "2147483648"},
                             {"-2147483649", "-2147483649"}, {"1e300", "1e300"}};
    for (const Case& c : intCases) {
        int32_t out;
        std::string problem = decode(c.text, out);
        EXPECT_EQ(problem, *c.problem ? ints + c.problem : "") << c.text;
        if (*c.problem) EXPECT_EQ(out, 7) << c.text;
        else EXPECT_EQ(out, static_cast<int32_t>(std::strtoll(c.text, nullptr, 10))) << c.text;
    }
    uint32_t u;
    EXPECT_EQ(decode("-1", u), "expected a whole number from 0 to 4294967295, found -1");
    EXPECT_EQ(decode("4294967295", u), "");
    EXPECT_EQ(u, 4294967295u);
    int64_t big;
    // 2^63 is exact as a double, and one past the largest int64.
    EXPECT_EQ(decode("9223372036854775808", big),
              "expected a whole number from -9223372036854775808 to 9223372036854775807, found 9223372036854775808");
    EXPECT_EQ(decode("-9223372036854775808", big), "");
    float f;
    EXPECT_EQ(decode("1e39", f), "expected a number from -3.40282e+38 to 3.40282e+38, found 1e39");
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(decode("-3e38", f), "");
    EXPECT_FLOAT_EQ(f, -3e38f);
}
