#pragma once
#include "platform/core/Runtime.h"
#include "platform/services/Catalogue.h"

namespace zy {

// The English interface, whose texts are the rules' own: for tests that check those texts.
inline void inEnglish(Runtime& rt) { rt.use<Catalogue>().setLanguage("en"); }

}  // namespace zy
