// XML question banks (banks/*.xml): loaded as the quiz loads them and checked as `ziyou check`
// checks them, pictures and sounds looked up in the packaged content.
#include "fuzz/FuzzCommon.h"
#include "quiz/bank/Bank.h"
#include "quiz/bank/BankCheck.h"

using namespace zy;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    BankOptions options;
    options.answerObjects = 4;
    BankLoad load = loadBank(text, fuzz::content(), options);
    volatile size_t n = load.recordsRead + checkBank(text, fuzz::content()).size();
    (void)n;
    return 0;
}
