/*
 * Finds the object a clip's curve points at and reads or writes one float on it. Transform
 * properties and fill are handled inside the two switches, while the colour properties fall out of
 * them to forEachColour, which visits the holders. A read returns one value even where several
 * holders exist, and a write sets all of them.
 */
#include "platform/media/AnimatedProperty.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

namespace zy {
namespace {

// Any value other than red, green or blue yields alpha, so callers must have sorted out the
// non-colour properties first.
float* channel(Color& c, AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::ColorR: return &c.r;
        case AnimatedProperty::ColorG: return &c.g;
        case AnimatedProperty::ColorB: return &c.b;
        default: return &c.a;
    }
}

bool isColour(AnimatedProperty p) {
    return p == AnimatedProperty::ColorR || p == AnimatedProperty::ColorG || p == AnimatedProperty::ColorB ||
           p == AnimatedProperty::ColorA;
}

// Calls fn with the colour of every holder on the object, in a fixed order; returns how many.
template <class Fn>
int forEachColour(const SceneObject& o, Fn&& fn) {
    int n = 0;
    // Images come first, so for an object with both an Image and a Text readProperty reports the
    // Image's colour.
    o.forEach<Image>([&](Image* c) { fn(c->color), ++n; });
    o.forEach<Text>([&](Text* c) { fn(c->color), ++n; });
    o.forEach<TextMesh>([&](TextMesh* c) { fn(c->color), ++n; });
    o.forEach<SpriteRenderer>([&](SpriteRenderer* c) { fn(c->color), ++n; });
    return n;
}

}  // namespace

SceneObject* curveTarget(SceneObject& root, std::string_view path) {
    return path.empty() ? &root : root.findChild(path);
}

bool readProperty(const SceneObject& o, AnimatedProperty p, float& out) {
    const Transform& t = o.transform();
    switch (p) {
        case AnimatedProperty::PositionX: out = t.hasRect() ? t.anchoredPosition().x : t.localPosition().x; return true;
        case AnimatedProperty::PositionY: out = t.hasRect() ? t.anchoredPosition().y : t.localPosition().y; return true;
        case AnimatedProperty::PositionZ: out = t.localPosition().z; return true;
        case AnimatedProperty::ScaleX: out = t.localScale().x; return true;
        case AnimatedProperty::ScaleY: out = t.localScale().y; return true;
        case AnimatedProperty::ScaleZ: out = t.localScale().z; return true;
        case AnimatedProperty::RotationZ: out = t.localRotation().z; return true;
        case AnimatedProperty::Fill:
            if (auto* img = o.get<Image>()) return out = img->fillAmount(), true;
            return false;
        case AnimatedProperty::Unknown: return false;
        default: break;
    }
    // Only the four colour properties get this far; the others have returned from the switch.
    bool found = false;
    forEachColour(o, [&](Color& c) {
        // The first holder decides the value read; later ones are visited without changing it.
        if (!found) out = *channel(c, p);
        found = true;
    });
    return found;
}

void writeProperty(SceneObject& o, AnimatedProperty p, float v) {
    Transform& t = o.transform();
    switch (p) {
        case AnimatedProperty::PositionX:
        case AnimatedProperty::PositionY:
            if (t.hasRect()) {
                // The setter takes both axes, so the current pair is read first and a curve on x
                // leaves y as it was.
                Vec2 a = t.anchoredPosition();
                (p == AnimatedProperty::PositionX ? a.x : a.y) = v;
                t.setAnchoredPosition(a);
            } else {
                Vec3 l = t.localPosition();
                (p == AnimatedProperty::PositionX ? l.x : l.y) = v;
                t.setLocalPosition(l);
            }
            return;
        case AnimatedProperty::PositionZ: {
            Vec3 l = t.localPosition();
            // Must be read before setLocalPosition, since it is the value put back afterwards on a
            // rect object.
            Vec2 anchored = t.anchoredPosition();
            l.z = v;
            t.setLocalPosition(l);
            // Going through the anchor reference and back may round the anchored position.
            if (t.hasRect()) t.setAnchoredPosition(anchored);
            return;
        }
        case AnimatedProperty::ScaleX:
        case AnimatedProperty::ScaleY:
        case AnimatedProperty::ScaleZ: {
            // Only the chosen component changes: scale (1, 2, 3) written with ScaleY and 5 becomes
            // (1, 5, 3).
            Vec3 s = t.localScale();
            (p == AnimatedProperty::ScaleX ? s.x : p == AnimatedProperty::ScaleY ? s.y : s.z) = v;
            t.setLocalScale(s);
            return;
        }
        case AnimatedProperty::RotationZ: {
            Vec3 r = t.localRotation();
            r.z = v;
            t.setLocalRotation(r);
            return;
        }
        case AnimatedProperty::Fill:
            o.forEach<Image>([v](Image* img) { img->setFillAmount(v); });
            return;
        case AnimatedProperty::Unknown: return;
        default: break;
    }
    // The check matters because channel would treat any other property as alpha.
    if (isColour(p)) forEachColour(o, [&](Color& c) { *channel(c, p) = v; });
}

}  // namespace zy
