/*
 * Registers TextMesh with its text, colour, font size and alignment as named fields.
 */
#include "platform/ui/TextMesh.h"

#include "platform/core/Registry.h"

namespace zy {

ZY_REGISTER(TextMesh, field("text", &TextMesh::text), field("color", &TextMesh::color),
            field("fontSize", &TextMesh::fontSize), field("align", &TextMesh::align))

}  // namespace zy
