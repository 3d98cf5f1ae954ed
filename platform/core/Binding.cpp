/*
 * Decodes bindings from scene data and runs them when a control fires. Decoding has two stages:
 * the map's shape is checked at once, while the target, its operation and the argument wait for a
 * deferred function, because the argument's type comes from the operation found on the target. At
 * run time invoke() chooses the stored argument, the firing object or the control's value and
 * sends it as a request.
 */
#include "platform/core/Binding.h"
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

namespace zy {

void invoke(const Binding& b, SceneObject* self, const std::any& value) {
    SceneObject* target = b.target.get();
    if (!target) {
        Log::error("binding '" + b.op + "' has no target (it is gone or was never set); skipped");
        return;
    }
    std::any arg = b.argument;
    // The any then holds a SceneObject*, even when self is null, so it is not empty.
    if (b.passSelf) arg = self;
    if (b.passValue) arg = value;
    if (sendRequest(*target, b.op, arg) == 0)
        Log::error("no component of '" + target->path() + "' has the operation '" + b.op + "'; skipped");
}

void invokeAll(const std::vector<Binding>& bindings, SceneObject* self, const std::any& value) {
    // A copy: an operation may change the list (a button that rewires itself).
    std::vector<Binding> copy = bindings;
    // Tells whether the control still exists after each call; with a null self the check is
    // skipped and all bindings run.
    Ref<SceneObject> alive(self);
    for (auto& b : copy) {
        if (self && !alive) return;  // an earlier call took the control away
        invoke(b, self, value);
    }
}

bool FieldCodec<Binding>::decode(const Value& v, DecodeContext& ctx, Binding& out) {
    out = Binding{};
    out.line = v.line;
    if (v.kind != Value::Kind::Map) {
        ctx.error(v.line, "expected a binding {target: path, op: name, arg: value}");
        return false;
    }
    bool ok = true;
    const Value* target = nullptr;
    const Value* arg = nullptr;
    for (auto& [key, value] : v.entries) {
        if (key == "target") target = &value;
        else if (key == "op") out.op = value.text;
        else if (key == "arg") arg = &value;
        else {
            ctx.error(value.line, "unknown key '" + key + "' in binding (target, op, arg)");
            // Decoding goes on, so a missing target or op is reported in the same pass.
            ok = false;
        }
    }
    if (!target || target->isNull()) {
        ctx.error(v.line, "binding needs a target object");
        return false;
    }
    if (out.op.empty()) {
        ctx.error(v.line, "binding needs an op");
        return false;
    }
    // The words self and value are reserved, so neither can be passed as a literal string.
    if (arg && arg->kind == Value::Kind::String && arg->text == "self") {
        out.passSelf = true;
        arg = nullptr;
    } else if (arg && arg->kind == Value::Kind::String && arg->text == "value") {
        out.passValue = true;
        arg = nullptr;
    }
    Value targetRef = *target;
    std::optional<Value> argValue;
    if (arg) argValue = *arg;
    // The values are copied for the later run, but out and ctx are held by reference: the binding
    // must stay at its address until then.
    ctx.defer([&out, targetRef, argValue, &ctx] {
        SceneObject* t = ctx.resolveObject(targetRef);
        if (!t) return;
        out.target.reset(t);
        const OpInfo* op = nullptr;
        // The first component that has the operation decides how the argument is decoded.
        for (auto& c : t->components())
            if (c->typeInfo())
                if ((op = c->typeInfo()->op(out.op))) break;
        if (!op) {
            ctx.error(targetRef.line, "unknown operation '" + out.op + "' on '" + t->path() + "'");
            return;
        }
        // Bindings that pass self or value also end here, since their argument is supplied by
        // invoke().
        if (!argValue) return;
        if (!op->param.present) {
            ctx.error(argValue->line, "operation '" + out.op + "' takes no argument");
            return;
        }
        op->param.decode(*argValue, ctx, out.argument);
    });
    return ok;
}

}  // namespace zy
