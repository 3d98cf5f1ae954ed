#pragma once
#include <any>
#include <string>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Ref.h"

namespace zy {

class SceneObject;

// A call set in scene data, such as a button's click: run operation `op` on every component of
// `target` that has it, with an optional argument. In scene files:
//   { target: Canvas/Loader, op: LoadLevel }
//   { target: GameController, op: SelectObject, arg: self }    # the clicked object itself
//   { target: Canvas/Panel, op: SetVolume, arg: 0.5 }
struct Binding {
    Ref<SceneObject> target;
    std::string op;
    std::any argument;
    bool passSelf = false;   // the argument is the object whose control fired
    bool passValue = false;  // the argument is the control's value (a slider's float)
    int line = 0;
};

// Runs the binding; `self` is the object whose control fired, `value` the control's value if any.
// A target that is gone, or no component with the operation, logs one error and does nothing.
void invoke(const Binding& binding, SceneObject* self, const std::any& value = {});
void invokeAll(const std::vector<Binding>& bindings, SceneObject* self, const std::any& value = {});

template <>
struct FieldCodec<Binding> {
    static std::string kind() { return "binding {target, op, arg}"; }
    static bool decode(const Value& v, DecodeContext& ctx, Binding& out);
};

template <>
struct FieldRemap<Binding> {
    static void apply(Binding& b, const ObjectRemap& m) { FieldRemap<Ref<SceneObject>>::apply(b.target, m); }
};

}  // namespace zy
