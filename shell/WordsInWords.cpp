/*
 * Registers the component with `meant` as its one field.
 */
#include "shell/WordsInWords.h"

#include "platform/core/Registry.h"

namespace zy {

ZY_REGISTER(WordsInWords, field("meant", &WordsInWords::meant))

}  // namespace zy
