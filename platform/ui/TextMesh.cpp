#include "platform/ui/TextMesh.h"

#include "platform/core/Registry.h"
#include "platform/ui/Choice.h"

namespace zy {
namespace {
constexpr std::string_view kAlign[] = {"center", "left", "right"};
constexpr float kAnchor[] = {0.5f, 0, 1};
}  // namespace

float TextMesh::anchorX() const { return kAnchor[choiceIndex(align, kAlign)]; }

void TextMesh::wake() { checkChoice(*this, "align", align, kAlign); }

ZY_REGISTER(TextMesh, field("text", &TextMesh::text), field("color", &TextMesh::color),
            field("fontSize", &TextMesh::fontSize), field("align", &TextMesh::align))

}  // namespace zy
