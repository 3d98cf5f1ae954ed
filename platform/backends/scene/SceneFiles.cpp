/*
 * Turns an expanded scene plan into live objects in a World, and serves whole scenes by name from
 * the content folder. A build by name finds the scene's entry, takes a kept plan or expands a new
 * one, creates the objects with their components and fields, runs deferred work, and then checks
 * the components' declared lookups against the result. Problems are collected in lists and logged
 * at the end, and one problem in the plan or the build refuses the scene. A single background
 * prefetch may share the cache, index and kept plans, so it has to finish before the foreground
 * touches them.
 */
#include "platform/backends/scene/SceneFiles.h"

#include <algorithm>
#include <future>
#include <utility>

#include "platform/backends/scene/SceneBuild.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/media/AnimationClip.h"

namespace zy {
namespace scenefile {
namespace {

// A named pair of anchor corners as fractions of the parent, x to the right and y upwards. When
// min equals max the preset is a point; otherwise it stretches along the axes that differ.
struct Preset {
    const char* name;
    Vec2 min, max;
};

const Preset kAnchors[] = {
    {"top-left", {0, 1}, {0, 1}},          {"top", {0.5f, 1}, {0.5f, 1}},        {"top-right", {1, 1}, {1, 1}},
    {"left", {0, 0.5f}, {0, 0.5f}},        {"center", {0.5f, 0.5f}, {0.5f, 0.5f}}, {"right", {1, 0.5f}, {1, 0.5f}},
    {"bottom-left", {0, 0}, {0, 0}},       {"bottom", {0.5f, 0}, {0.5f, 0}},     {"bottom-right", {1, 0}, {1, 0}},
    {"stretch", {0, 0}, {1, 1}},           {"top-stretch", {0, 1}, {1, 1}},      {"middle-stretch", {0, 0.5f}, {1, 0.5f}},
    {"bottom-stretch", {0, 0}, {1, 0}},    {"stretch-left", {0, 0}, {0, 1}},     {"stretch-center", {0.5f, 0}, {0.5f, 1}},
    {"stretch-right", {1, 0}, {1, 1}},
};

// With pointsOnly set, stretching presets do not match: "top-left" is found for a pivot while
// "stretch" gives null, because a pivot is one point. The pointer refers to the static table, so
// it stays valid.
const Preset* preset(const std::string& name, bool pointsOnly) {
    for (const Preset& p : kAnchors)
        if (name == p.name && (!pointsOnly || p.min == p.max)) return &p;
    return nullptr;
}

// Applies the same point filter as preset(), so the message for a bad pivot does not offer a word
// that preset() would then refuse.
std::string presetNames(bool pointsOnly) {
    std::string s;
    for (const Preset& p : kAnchors)
        if (!pointsOnly || p.min == p.max) s += (s.empty() ? "" : ", ") + std::string(p.name);
    return s;
}

std::vector<std::string> presetList(bool pointsOnly) {
    std::vector<std::string> out;
    for (const Preset& p : kAnchors)
        if (!pointsOnly || p.min == p.max) out.push_back(p.name);
    return out;
}

// As for choice fields: the near word when there is one, else every word.
std::string unknownPreset(const char* what, const std::string& word, bool pointsOnly) {
    std::string hint = didYouMean(word, presetList(pointsOnly));
    return "unknown " + std::string(what) + " '" + word + "'" +
           (hint.empty() ? " (" + presetNames(pointsOnly) + ", or [x, y])" : hint);
}

// Added by Builder::error when the value on the reported line came out null because its text began
// with '#'.
const char* kHashHint = " (after a space, '#' starts a comment: write colours in quotes, \"#ffffff\")";

// Makes the objects of one plan and is also the context their field decoders call back into, for
// errors, deferred work, object references and assets. One Builder serves one build: its tables of
// objects, plans and components are filled by create() and are never reset. It keeps pointers and
// string views into the plan, so the plan has to outlive it.
class Builder final : public DecodeContext {
public:
    Builder(World& world, Resources& resources, Problems& problems, bool templateAlone)
        : world_(world), resources_(resources), problems_(problems), templateAlone_(templateAlone) {}

    // Checks what every component finds in the built scene (LookupDecl.h) against its declarations.
    void checkLookups(Problems& out);

    // Objects are all created before the first deferred function runs, so a reference may name an
    // object that stands later in the plan.
    void build(const ScenePlan& plan) {
        for (const ObjectPlan& o : plan.roots) create(o, nullptr);
        // Deferred work may defer more (a reference inside a value resolved late); a bound on the
        // rounds keeps a decoder that always defers again from hanging the load.
        for (int round = 0; !deferred_.empty(); ++round) {
            // Rounds 0 to 99 run their work; if something is still waiting at round 100, one
            // problem is added and the rest is dropped. That problem makes the build fail.
            if (round == 100) {
                problems_.add({"", 0, "", "references keep deferring each other; loading stopped"});
                break;
            }
            // The list is moved out first because a running function may call defer(), and
            // appending to the vector being walked would invalidate the loop.
            auto list = std::move(deferred_);
            deferred_.clear();
            for (auto& [state, fn] : list) {
                // Restores the file, label and base in force when the work was deferred. Without
                // this, errors and relative references would use whichever value was read last.
                cur_ = state;
                fn();
            }
        }
    }

    // Builds the label from the current state: key "Image" with field "color" gives "Image.color:
    // message". The file and object also come from cur_, so enter() must have run for the value
    // being decoded.
    void error(int line, const std::string& message) override {
        std::string label(cur_.label);
        if (!cur_.field.empty()) label += "." + std::string(cur_.field);
        std::string msg = label.empty() ? message : label + ": " + message;
        if (line > 0 && line == cur_.hintLine) msg += kHashHint;
        problems_.add({cur_.file ? cur_.file->display : "", line, cur_.object ? cur_.object->path() : "", std::move(msg)});
    }

    // Stores a copy of the current state beside the function, since cur_ will have moved on to
    // other values by the time build() calls it.
    void defer(std::function<void()> fn) override { deferred_.emplace_back(cur_, std::move(fn)); }

    // Walks a path such as "../Panel/Title" one segment at a time, starting from the base object
    // of the current value, or from the scene root when the path begins with '/' or the base is 0.
    // Each name must match exactly one object on its level. Null comes back either with an error
    // added, or silently when a template built alone points outside itself.
    SceneObject* resolveObject(const Value& ref) override {
        if (ref.kind != Value::Kind::String && ref.kind != Value::Kind::Number) {
            error(ref.line, std::string("expected an object path such as \"Canvas/Panel\", found ") + Value::kindName(ref.kind));
            return nullptr;
        }
        const std::string& text = ref.text;
        bool fromRoot = !text.empty() && text.front() == '/';
        SceneObject* at = nullptr;  // null: the scene root, above the root objects
        if (!fromRoot && cur_.base != 0) {
            at = static_cast<size_t>(cur_.base) < byId_.size() ? byId_[static_cast<size_t>(cur_.base)] : nullptr;
        }
        // Alone, a template cannot know the scene around it.
        if (fromRoot && templateAlone_) return nullptr;
        // The message names the written path only, so every copy of a template reports alike.
        size_t start = 0;
        bool any = false;
        // The test is <= so that an empty text still passes through once. After the last segment,
        // start becomes size + 1, which ends the loop.
        while (start <= text.size()) {
            size_t end = text.find('/', start);
            if (end == std::string::npos) end = text.size();
            std::string seg = text.substr(start, end - start);
            // The part of the path already walked, for the message. In "Canvas/Panel/X" the
            // segment X starts at 13, so this takes 12 characters, "Canvas/Panel".
            std::string before = text.substr(0, start == 0 ? 0 : start - 1);
            start = end + 1;
            if (seg.empty() || seg == ".") continue;
            any = true;
            if (seg == "..") {
                if (!at) {
                    if (templateAlone_) return nullptr;
                    error(ref.line, "reference '" + text + "' goes above the scene root");
                    return nullptr;
                }
                // The parent of a lone template's root lies in a scene that is not known here, so
                // the reference stays unresolved without an error.
                if (templateAlone_ && at->parent() == nullptr) return nullptr;
                at = at->parent();
                continue;
            }
            const std::vector<SceneObject*>& level = at ? at->children() : roots_;
            SceneObject* next = nullptr;
            int count = 0;
            // Keeps the first match but counts them all, because two siblings with the same name
            // make the reference ambiguous and it is refused rather than guessed.
            for (SceneObject* o : level)
                if (o->name() == seg) next = next ? next : o, ++count;
            if (count != 1) {
                std::vector<std::string> names;
                for (SceneObject* o : level) names.push_back(o->name());
                std::string where = before.empty() || before == "/" ? "" : " in '" + before + "'";
                error(ref.line, count == 0 ? "reference '" + text + "': no object '" + seg + "'" + where + didYouMean(seg, names)
                                           : "reference '" + text + "': " + std::to_string(count) + " objects named '" +
                                                 seg + "'" + where);
                return nullptr;
            }
            at = next;
        }
        // Still at the scene root after the walk. "Canvas/.." ends here with any set, while a lone
        // "." with no base object ends here with any unset and gets the other message.
        if (!at) {
            error(ref.line, any || text.empty() ? "the reference names no object"
                                                : "reference '" + text + "': '.' only means an object inside a template");
            return nullptr;
        }
        return at;
    }

    // The pointer is untyped, so the caller has to cast it back to the type that belongs to the
    // kind it asked for. A failure adds an error at the reference's line and returns null.
    std::shared_ptr<void> loadAsset(std::string_view kind, const Value& ref) override {
        if (ref.kind != Value::Kind::String) {
            error(ref.line, "expected the name of a " + std::string(kind) + " such as \"Images/狗\", found " +
                                Value::kindName(ref.kind));
            return nullptr;
        }
        std::string err;
        std::shared_ptr<void> asset;
        if (kind == "sprite") asset = resources_.sprite(ref.text, &err);
        else if (kind == "sound") asset = resources_.sound(ref.text, &err);
        else if (kind == "animation") asset = loadAnimation(resources_, ref.text, &err);
        else err = "unknown kind of asset '" + std::string(kind) + "'";
        // The loader's own explanation is preferred; the plain "missing" text is used only when it
        // left none.
        if (!asset) error(ref.line, err.empty() ? "missing " + std::string(kind) + " '" + ref.text + "'" : err);
        return asset;
    }

private:
    // Where a value being read was written, for its problems. Nothing here is copied per value: the
    // object names its path when a problem needs it (it is not renamed while the scene is built),
    // and the label's parts live in the plan or are literals.
    struct State {
        const SourceFile* file = nullptr;
        const SceneObject* object = nullptr;
        std::string_view label, field;  // the label is "label.field", or label alone
        int base = 0;
        int hintLine = 0;
    };

    // Makes e the value that error(), defer() and resolveObject() refer to. Call it before
    // decoding each value; otherwise problems carry the place of the previous one.
    void enter(const Entry& e, const SceneObject* at, std::string_view label, std::string_view field = {}) {
        cur_ = State{e.file, at, label, field, e.base, 0};
        // A null value may be a colour that was lost to a comment. In "color: #ffffff" the first
        // character after the colon and blanks is '#', so the line is remembered and error() adds
        // the quoting hint if a problem falls on it.
        if (e.value.isNull() && e.file) {
            std::string line = e.file->lineText(e.value.line);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t at = line.find_first_not_of(" \t", colon + 1);
                if (at != std::string::npos && line[at] == '#') cur_.hintLine = e.value.line;
            }
        }
    }

    template <class T>
    bool read(const Entry& e, const SceneObject* at, std::string_view label, T& out, std::string_view field = {}) {
        enter(e, at, label, field);
        return FieldCodec<T>::decode(e.value, *this, out);
    }

    // Creates an object, applies its own values, and only then creates its children, so a parent
    // is complete before anything below it exists. Objects come out in plan order, parents first.
    void create(const ObjectPlan& plan, SceneObject* parent) {
        SceneObject* o = world_.create(plan.name, parent);
        if (plan.id > 0) {
            // Ids index the table directly, so it grows to id + 1 entries: id 5 needs a size of 6.
            // Gaps hold null until their object is created.
            if (static_cast<size_t>(plan.id) >= byId_.size()) byId_.resize(static_cast<size_t>(plan.id) + 1, nullptr);
            byId_[static_cast<size_t>(plan.id)] = o;
        }
        planOf_.emplace_back(o, &plan);
        if (!parent) roots_.push_back(o);
        const SceneObject* at = o;
        std::string tag;
        if (plan.tag && read(*plan.tag, at, "tag", tag)) o->setTag(tag);
        bool active = true;
        if (plan.active && read(*plan.active, at, "active", active)) o->setActive(active);
        transform(plan, *o, at);
        for (const ComponentPlan& c : plan.components) {
            Component* comp = o->add(*c.type);
            // Recorded before the fields are decoded, so the lookup check sees the component even
            // if one of its fields fails.
            made_.push_back({comp, &c, o});
            for (auto& [name, e] : c.fields)
                if (const FieldInfo* f = c.type->field(name)) {
                    enter(e, at, c.key, name);
                    f->decode(*comp, e.value, *this);
                }
            // Applied after the fields, so the component has its values by the time it is switched
            // on or off.
            bool enabled = true;
            if (c.enabled && read(*c.enabled, at, c.key, enabled, "enabled")) comp->setEnabled(enabled);
        }
        for (const ObjectPlan& child : plan.children) create(child, o);
    }

    // Reads a scale (uniform) or a rotation. The number 2 becomes {2, 2, 2} as a scale, and the
    // number 90 becomes {0, 0, 90} as a rotation. A scale list of two, [2, 3], becomes {2, 3, 1};
    // a rotation list must have three items.
    bool anglesOrNumber(const Entry& e, const SceneObject* at, const char* label, Vec3& out, bool uniform) {
        enter(e, at, label);
        const Value& v = e.value;
        if (v.kind == Value::Kind::Number) {
            float n = static_cast<float>(v.number);
            out = uniform ? Vec3{n, n, n} : Vec3{0, 0, n};
            return true;
        }
        if (!uniform && !(v.kind == Value::Kind::List && v.items.size() == 3)) {
            error(v.line, "expected degrees about z (a number) or [x, y, z]");
            return false;
        }
        // The vector codec fills a missing z with 0, which would flatten a scale.
        if (uniform && v.kind == Value::Kind::List && v.items.size() == 2) {
            Vec2 xy{};
            if (!FieldCodec<Vec2>::decode(v, *this, xy)) return false;
            out = {xy.x, xy.y, 1};
            return true;
        }
        return FieldCodec<Vec3>::decode(v, *this, out);
    }

    // Finds the entry written under a rect key, or null when the key was not given. The pointer
    // leads into the plan.
    const Entry* rectValue(const ObjectPlan& plan, const char* key) {
        for (auto& [k, e] : plan.rectValues)
            if (k == key) return &e;
        return nullptr;
    }

    // Applies position, scale and rotation, then the rect keys in a fixed order that does not
    // depend on how the file lists them. Anchors and pivot come first, then sizes and position,
    // and the inset and offsets last. Later keys work from what earlier ones left, so when two of
    // them set the same edge the later one here wins.
    void transform(const ObjectPlan& plan, SceneObject& o, const SceneObject* at) {
        Transform& t = o.transform();
        if (plan.position) {
            if (plan.rect) {
                enter(*plan.position, at, "position");
                error(plan.position->value.line, "an object with a rect is placed by rect.position");
            } else {
                Vec3 p{};
                if (read(*plan.position, at, "position", p)) t.setLocalPosition(p);
            }
        }
        Vec3 s{1, 1, 1};
        if (plan.scale && anglesOrNumber(*plan.scale, at, "scale", s, true)) t.setLocalScale(s);
        Vec3 r{};
        if (plan.rotation && anglesOrNumber(*plan.rotation, at, "rotation", r, false)) t.setLocalRotation(r);
        if (!plan.rect) return;
        t.setHasRect(true);

        // Whether some key gives the size. The anchor preset below then leaves the size delta
        // alone.
        bool sized = rectValue(plan, "size") || rectValue(plan, "sizeDelta") || rectValue(plan, "inset") ||
                     rectValue(plan, "offsetMin") || rectValue(plan, "offsetMax");
        if (const Entry* e = rectValue(plan, "anchor")) {
            enter(*e, at, "rect.anchor");
            Vec2 point{};
            if (e->value.kind == Value::Kind::String) {
                if (const Preset* p = preset(e->value.text, false)) {
                    t.setAnchors(p->min, p->max);
                    // A stretched side fills the parent unless the size is given some other way.
                    if (!sized) {
                        Vec2 d = t.sizeDelta();
                        // Only the stretched axis is reset: "top-stretch" runs from x 0 to 1 with
                        // y fixed at 1, so d.x becomes 0 and the height is kept.
                        if (p->min.x != p->max.x) d.x = 0;
                        if (p->min.y != p->max.y) d.y = 0;
                        t.setSizeDelta(d);
                    }
                } else {
                    error(e->value.line, unknownPreset("anchor", e->value.text, false));
                }
            } else if (FieldCodec<Vec2>::decode(e->value, *this, point)) {
                // A written point such as [0.5, 1] sets both corners, so the rect is anchored to a
                // point and does not stretch.
                t.setAnchors(point, point);
            }
        }
        Vec2 v{};
        // The comma expression first loads the current value into v and then decodes over it; the
        // result of read() alone decides whether the setter runs. The other corner is passed back
        // unchanged because setAnchors takes both. The lines below follow the same pattern.
        if (const Entry* e = rectValue(plan, "anchorMin"); e && (v = t.anchorMin(), read(*e, at, "rect.anchorMin", v)))
            t.setAnchors(v, t.anchorMax());
        if (const Entry* e = rectValue(plan, "anchorMax"); e && (v = t.anchorMax(), read(*e, at, "rect.anchorMax", v)))
            t.setAnchors(t.anchorMin(), v);
        if (const Entry* e = rectValue(plan, "pivot")) {
            enter(*e, at, "rect.pivot");
            if (e->value.kind == Value::Kind::String) {
                // A pivot accepts only the point presets, where min and max are equal, so min is
                // the whole answer.
                if (const Preset* p = preset(e->value.text, true))
                    t.setPivot(p->min);
                else
                    error(e->value.line, unknownPreset("pivot", e->value.text, true));
            } else if (v = t.pivot(), FieldCodec<Vec2>::decode(e->value, *this, v)) {
                t.setPivot(v);
            }
        }
        if (const Entry* e = rectValue(plan, "sizeDelta"); e && (v = t.sizeDelta(), read(*e, at, "rect.sizeDelta", v)))
            t.setSizeDelta(v);
        if (const Entry* e = rectValue(plan, "size"); e && (v = t.size(), read(*e, at, "rect.size", v))) t.setSize(v);
        if (const Entry* e = rectValue(plan, "position"); e && (v = t.anchoredPosition(), read(*e, at, "rect.position", v)))
            t.setAnchoredPosition(v);
        if (const Entry* e = rectValue(plan, "inset")) inset(*e, t, at);
        if (const Entry* e = rectValue(plan, "offsetMin"); e && (v = t.offsetMin(), read(*e, at, "rect.offsetMin", v)))
            t.setOffsetMin(v);
        if (const Entry* e = rectValue(plan, "offsetMax"); e && (v = t.offsetMax(), read(*e, at, "rect.offsetMax", v)))
            t.setOffsetMax(v);
    }

    // Distances of the edges inward from their anchors; a side not given stays where it is.
    void inset(const Entry& e, Transform& t, const SceneObject* at) {
        enter(e, at, "rect.inset");
        Vec2 min = t.offsetMin(), max = t.offsetMax();
        const Value& v = e.value;
        // Inward is positive for the writer, but the right and top offsets grow outward, so their
        // sign is turned: 10 gives min {10, 10} and max {-10, -10}. With {left: 5} only min.x
        // changes.
        if (v.kind == Value::Kind::Number) {
            float n = static_cast<float>(v.number);
            min = {n, n};
            max = {-n, -n};
        } else if (v.kind == Value::Kind::Map) {
            for (auto& [side, amount] : v.entries) {
                float n = 0;
                // One bad side does not stop the others; they are still read and applied.
                if (!FieldCodec<float>::decode(amount, *this, n)) continue;
                if (side == "left") min.x = n;
                else if (side == "bottom") min.y = n;
                else if (side == "right") max.x = -n;
                else if (side == "top") max.y = -n;
                else error(amount.line, "unknown side '" + side + "' (left, right, top, bottom)" +
                                            didYouMean(side, {"left", "right", "top", "bottom"}));
            }
        } else {
            error(v.line, "expected one inset for every side (a number) or {left, right, top, bottom}");
            return;
        }
        t.setOffsetMin(min);
        t.setOffsetMax(max);
    }

    World& world_;
    Resources& resources_;
    Problems& problems_;
    bool templateAlone_;
    // The value being read now. It is replaced by enter(), and by build() before each deferred
    // function.
    State cur_;
    std::vector<std::pair<State, std::function<void()>>> deferred_;
    std::vector<SceneObject*> byId_;  // by plan id: ids count up from 1 through an expansion
    std::vector<SceneObject*> roots_;
    // Only a problem asks which plan made an object: sorted by object when the lookups are checked.
    std::vector<std::pair<const SceneObject*, const ObjectPlan*>> planOf_;
    struct Made {
        Component* component;
        const ComponentPlan* plan;
        SceneObject* object;
    };
    // Components in the order they were made, each with the plan it came from and its object.
    // Filled by create() and read by checkLookups().
    std::vector<Made> made_;

    friend class LookupCheck;
};


// Objects of this build by path segments, inactive ones too: `found` when every segment matched,
// else `depth` is the first segment that did not and `level` the objects it was looked for among.
struct PathSearch {
    SceneObject* found = nullptr;
    size_t depth = 0;
    std::vector<SceneObject*> level;
};

// Follows the segments down through every object that matches, not just the first. "Panel/Title"
// is therefore found when the first of two Panels has no Title but the second has, whereas
// resolveObject refuses duplicate names.
PathSearch descend(std::vector<SceneObject*> level, const std::vector<std::string>& segments, bool anywhere) {
    PathSearch r;
    if (anywhere) {
        // The first name may be any object of the scene, as World::find takes it.
        std::vector<SceneObject*> all, stack(level.rbegin(), level.rend());
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            all.push_back(o);
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
        }
        level = std::move(all);
    }
    for (size_t d = 0; d < segments.size(); ++d) {
        std::vector<SceneObject*> matches;
        for (SceneObject* o : level)
            if (o->name() == segments[d]) matches.push_back(o);
        if (matches.empty()) {
            r.depth = d;
            r.level = std::move(level);
            return r;
        }
        if (d + 1 == segments.size()) {
            r.found = matches.front();
            return r;
        }
        level.clear();
        for (SceneObject* m : matches) level.insert(level.end(), m->children().begin(), m->children().end());
    }
    // Reached only when there are no segments; otherwise the loop returns at the last one at the
    // latest.
    return r;
}

// Drops empty segments, so "/Canvas//Panel/" gives Canvas and Panel. Unlike resolveObject, it
// treats "." and ".." as ordinary names.
std::vector<std::string> segmentsOf(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Runs after build(), when all objects and components exist. For each component it tries the paths
// its type declares, and reports those that find nothing or find an object that does not fit.
void Builder::checkLookups(Problems& out) {
    bool sorted = false;
    auto planOf = [&](const SceneObject* o) -> const ObjectPlan* {
        // Sorts on the first call only, so a scene without problems never pays for it. The search
        // key carries a null plan to land on the object's entry, and an object without a plan
        // gives null.
        if (!std::exchange(sorted, true)) std::sort(planOf_.begin(), planOf_.end());
        auto it = std::lower_bound(planOf_.begin(), planOf_.end(), std::pair<const SceneObject*, const ObjectPlan*>(o, nullptr));
        return it != planOf_.end() && it->first == o ? it->second : nullptr;
    };
    for (const Made& m : made_) {
        const TypeInfo* t = m.component->typeInfo();
        if (!t || t->lookups.empty() || m.component->destroying()) continue;
        const size_t n = t->lookups.size();
        // Both run parallel to the lookups: looked says that a lookup was tried, hit holds what it
        // found. A later lookup may start from an earlier one's hit.
        std::vector<SceneObject*> hit(n, nullptr);
        std::vector<char> looked(n, 0);
        const std::string owner = m.object->path();
        const std::string other = t->name + " on '" + owner + "'";

        // Places the problem where it can be mended: at the line of the object concerned when that
        // object has a plan and is not the component's own, otherwise at the component's line.
        // Errors are also noted on the component by lookup index; warnings are not.
        auto add = [&](const SceneObject* where, const std::string& message, bool warning, size_t index) {
            Problem p;
            const ObjectPlan* made = where ? planOf(where) : nullptr;
            if (made && where != m.object) {
                p = {made->file ? made->file->display : "", made->line, where->path(),
                     other + " " + message, warning};
            } else {
                p = {m.plan->file ? m.plan->file->display : "", m.plan->line, owner, t->name + " " + message, warning};
            }
            out.add(std::move(p));
            if (!warning) m.component->noteLookupReported(static_cast<int>(index));
        };

        for (size_t i = 0; i < n; ++i) {
            const LookupInfo& l = t->lookups[i];
            // A lookup that depends on another is skipped when that one was not tried or found
            // nothing, so one missing object does not bring a string of follow-up problems.
            if (l.after >= 0 && !(looked[static_cast<size_t>(l.after)] && hit[static_cast<size_t>(l.after)])) continue;
            const std::string carried = l.carriesName();
            const std::string with = carried.empty() ? "" : " with a " + carried;
            // Tags are the designer's to change at run time; only paths are checked.
            if (l.from == LookupInfo::From::Tag) continue;
            const std::vector<std::string> segments = segmentsOf(l.path);
            if (segments.empty()) continue;

            // One starting point for a path, and what to say when nothing is there.
            auto search = [&](SceneObject* base, bool& all) -> SceneObject* {
                PathSearch r = base ? descend(base->children(), segments, false) : descend(roots_, segments, true);
                if (r.found) {
                    if (l.fits && !l.fits(*r.found))
                        add(r.found, "finds this object as '" + l.path + "' and needs a " + carried + " on it", false, i);
                    return r.found;
                }
                all = false;
                std::vector<std::string> names;
                for (SceneObject* o : r.level) names.push_back(o->name());
                // Optional objects only warn on a near-certain typo; a required one may suggest more freely.
                const std::string near = l.required ? nearestName(segments[r.depth], names)
                                                    : nearestName(segments[r.depth], names, segments[r.depth].size() <= 3 ? 1 : 2);
                SceneObject* nearObject = nullptr;
                for (SceneObject* o : r.level)
                    if (!near.empty() && o->name() == near) {
                        nearObject = o;
                        break;
                    }
                // A missing optional object is normal, so it is mentioned only when a similar name
                // exists and the lookup is not marked quiet.
                if (!l.required && (!nearObject || l.quiet)) return nullptr;
                // Rebuilds the path with only the failing segment replaced: "Canvas/Tilte" with
                // Title nearby suggests 'Canvas/Title'.
                std::vector<std::string> fixed = segments;
                if (nearObject) fixed[r.depth] = near;
                std::string nearPath;
                for (auto& s : fixed) nearPath += (nearPath.empty() ? "" : "/") + s;
                const std::string hint = nearObject ? " (did you mean '" + nearPath + "'?)" : "";
                const std::string verb = l.required ? "needs" : "looks for";
                if (base)
                    add(nearObject ? nearObject : base,
                        verb + " a child '" + l.path + "'" + with + " under '" + base->path() + "', and there is none" + hint,
                        !l.required, i);
                else
                    add(nearObject, verb + " an object '" + l.path + "'" + with + ", and the scene has none" + hint,
                        !l.required, i);
                return nullptr;
            };

            bool all = true;
            if (l.from == LookupInfo::From::Scene) {
                // Alone, a template cannot know the scene around it.
                if (templateAlone_) continue;
                hit[i] = search(nullptr, all);
            } else {
                std::vector<SceneObject*> bases;
                // Starts from the one object the earlier lookup found, or else asks the
                // declaration which objects this component searches under. A null among those is a
                // base that is not set.
                if (l.after >= 0)
                    bases.push_back(hit[static_cast<size_t>(l.after)]);
                else
                    l.bases(*m.component, bases);
                for (SceneObject* b : bases) {
                    if (b) {
                        SceneObject* found = search(b, all);
                        // With several bases, the first object found becomes the hit, but the
                        // remaining bases are still searched so that their problems are reported.
                        if (!hit[i]) hit[i] = found;
                    } else if (l.from == LookupInfo::From::Child && l.required && !templateAlone_ && !l.baseField.empty()) {
                        all = false;
                        add(nullptr, "needs '" + l.baseField + "' set: it uses its child '" + l.path + "'", false, i);
                    }
                }
                // A search under each child has no single answer, so lookups that name this one as
                // their start are skipped.
                if (l.from == LookupInfo::From::EachChild) hit[i] = nullptr;
            }
            looked[i] = 1;
        }
    }
}

}  // namespace

// Returns whether the build itself added problems, by comparing counts, so earlier entries in the
// list do not count against it. Lookup findings go to their own list and do not affect the result;
// pass null to skip that check.
bool buildPlan(const ScenePlan& plan, World& world, Resources& resources, Problems& problems, Problems* lookups) {
    size_t before = problems.size();
    Builder b(world, resources, problems, plan.templateAlone);
    b.build(plan);
    bool ok = problems.size() == before;
    if (lookups) b.checkLookups(*lookups);
    return ok;
}

}  // namespace scenefile

// Everything the source keeps between calls. The prefetch thread works on it through a raw pointer
// and there is no lock: settle() is what hands it back to the caller.
struct SceneFileSource::State {
    explicit State(const std::filesystem::path& root) : cache(root) {}
    scenefile::FileCache cache;
    scenefile::SceneIndex index;
    std::future<void> prefetching;  // while valid, the cache, the index and the plans belong to it

    // Expanded plans of the last scenes built without a problem, most recent last: a restart of a
    // level, or a level entered again from its menu, builds from its plan instead of expanding and
    // freeing it, which grew faster than the scene did. Two: a plan takes about as much memory as
    // the scene built from it.
    struct Kept {
        std::string name;
        std::filesystem::path file;
        scenefile::Expander::Inputs inputs;
        std::shared_ptr<const scenefile::ScenePlan> plan;
    };
    static constexpr size_t kKeptPlans = 2;
    std::vector<Kept> kept;

    // Returns the kept plan for this name and file if its inputs are still current. A stale one is
    // removed and null returned, which makes expand() start afresh.
    std::shared_ptr<const scenefile::ScenePlan> keptPlan(const scenefile::SceneEntry& entry) {
        for (size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].name != entry.name || kept[i].file != entry.path) continue;
            if (!scenefile::Expander::current(cache, index, kept[i].inputs)) {
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                return nullptr;
            }
            // Moves the plan used to the end, as the most recent: with A and B kept, asking for A
            // leaves B, A, and B is the next to go.
            std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
            return kept.back().plan;
        }
        return nullptr;
    }

    // The plan of the scene, kept when it expanded without a problem; null when there is nothing to build.
    std::shared_ptr<const scenefile::ScenePlan> expand(const scenefile::SceneEntry& found, scenefile::Problems& problems) {
        // A copy: looking at the inputs may list the scenes again, which moves the index's entries.
        const scenefile::SceneEntry entry = found;
        if (auto plan = keptPlan(entry)) return plan;
        auto plan = std::make_shared<scenefile::ScenePlan>();
        scenefile::Expander expander(cache, index, problems);
        if (!expander.scene(entry, *plan)) return nullptr;
        // Only a plan without problems is kept, since a kept one is returned with nothing to
        // report. This relies on callers passing an empty list, as both do here.
        if (problems.size() == 0) {
            // Dropping the oldest entry does not free a plan that is still being built from,
            // because the builder's caller holds a shared pointer to it.
            if (kept.size() == kKeptPlans) kept.erase(kept.begin());
            kept.push_back({entry.name, entry.path, expander.inputs(), plan});
        }
        return plan;
    }
};

SceneFileSource::SceneFileSource(std::filesystem::path contentRoot) : state_(std::make_unique<State>(contentRoot)) {}

// Waits for the worker before any state is destroyed. Members go in reverse order, so the kept
// plans would otherwise be freed before the future, while the worker might still be adding to
// them.
SceneFileSource::~SceneFileSource() { settle(); }

// Waits for a running prefetch and empties the future, so later calls return at once. It must come
// before any use of the cache, the index or the kept plans.
void SceneFileSource::settle() const {
    if (state_->prefetching.valid()) state_->prefetching.get();
}

// Expands a scene in the background so that a later build finds its plan kept. It first waits for
// an earlier prefetch, so at most one runs at a time.
void SceneFileSource::prefetch(const std::string& name) {
    settle();
    try {
        // The async policy forces a separate thread; the default policy could put the work off
        // until get(), which would gain nothing. The name is copied because the caller's string
        // may be gone before the worker reads it.
        state_->prefetching = std::async(std::launch::async, [st = state_.get(), name] {
            try {
                if (const scenefile::SceneEntry* entry = st->index.find(st->cache, name)) {
                    // These problems are discarded. A plan that has any is not kept, so the build
                    // expands the scene again and reports them itself.
                    scenefile::Problems problems;
                    st->expand(*entry, problems);
                }
            } catch (const std::exception&) {
                // The build meets the same fault and reports it.
            }
        });
    } catch (const std::exception&) {
        // No thread: the build parses the files itself.
    }
}

const std::filesystem::path& SceneFileSource::contentRoot() const { return state_->cache.contentRoot(); }

int SceneFileSource::fileParses() const {
    // Waiting first makes the count include the files parsed by the prefetch.
    settle();
    return state_->cache.parses();
}

void SceneFileSource::provide(const std::filesystem::path& file, std::string text) {
    // The text must not change under a prefetch that is reading the cache.
    settle();
    state_->cache.provide(file, std::move(text));
}

bool SceneFileSource::has(const std::string& name) const {
    settle();
    try {
        return state_->index.find(state_->cache, name) != nullptr;
    } catch (const std::exception& e) {
        Log::error("the scenes in " + state_->cache.display(contentRoot() / "scenes") + " cannot be listed: " + e.what());
        return false;
    }
}

std::vector<std::string> SceneFileSource::sceneNames() const {
    settle();
    std::vector<std::string> out;
    try {
        state_->index.refresh(state_->cache);
        for (auto& e : state_->index.entries()) out.push_back(e.name);
    } catch (const std::exception& e) {
        Log::error("the scenes in " + state_->cache.display(contentRoot() / "scenes") + " cannot be listed: " + e.what());
    }
    // The index can hold one name more than once, so equal names are brought together by sorting
    // and then reduced to one.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool SceneFileSource::build(const std::string& name, World& world) {
    // Whatever escapes the loader (memory, above all) costs this scene only: the world drops what
    // was built and the player stays where they are.
    try {
        return buildScene(name, world);
    } catch (const std::exception& e) {
        Log::error("scene '" + name + "' cannot be loaded: " + e.what());
        return false;
    }
}

bool SceneFileSource::buildScene(const std::string& name, World& world) {
    settle();
    State& st = *state_;
    bool twice = false;
    // A name used by more than one scene also gives null, with twice set. The index's own problems
    // that quote the name are then logged instead of "no scene named".
    const scenefile::SceneEntry* entry = st.index.find(st.cache, name, &twice);
    if (!entry) {
        if (twice) {
            for (auto& p : st.index.problems())
                if (p.message.find("'" + name + "'") != std::string::npos) Log::error(formatProblem(p));
        } else {
            Log::error("no scene named '" + name + "' in " + st.cache.display(st.cache.contentRoot() / "scenes"));
        }
        return false;
    }
    scenefile::Problems problems, lookups;
    // This shared pointer keeps the plan alive through the build, which reads names and labels
    // straight from it.
    std::shared_ptr<const scenefile::ScenePlan> plan = st.expand(*entry, problems);
    bool built = plan != nullptr;
    // A plan that expanded with problems is still built, so one load reports the problems of both
    // steps together.
    if (built) {
        Runtime& rt = world.runtime();
        Resources* resources = rt.service<Resources>();
        // The first scene built in a runtime without this service creates it and registers it
        // there, so later scenes find the same one.
        if (!resources) {
            auto made = std::make_shared<Resources>(st.cache.contentRoot());
            resources = made.get();
            rt.setService<Resources>(std::move(made));
        }
        scenefile::buildPlan(*plan, world, *resources, problems, &lookups);
    }
    for (const Problem& p : problems.list()) Log::error(formatProblem(p));
    // What a component finds is reported but never refuses the scene: the game skips the step.
    if (problems.size() == 0)
        for (const Problem& p : lookups.list()) Log::write(p.warning ? LogLevel::Warning : LogLevel::Error, formatProblem(p));
    // Counts the problems of expansion and build together, which is why the result of buildPlan is
    // not needed above.
    return built && problems.size() == 0;
}

}  // namespace zy
