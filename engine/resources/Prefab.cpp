// Sections: helpers (depths, members of a read value); the builder; the entry points.
#include "engine/resources/Prefab.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/reflect/Json.h"
#include "engine/reflect/JsonTape.h"
#include "engine/resources/Resources.h"
#include "engine/services/Files.h"
#include "engine/services/TextLimits.h"

namespace engine {

// The prefab's text is read into one flat table (no allocation per value); the builder reads its values.
using Json = json::tape::Value;
using reflect::Type;
using reflect::Value;

namespace {

// Objects being built right now, on the stack, across the prefab files that nested instances load.
int g_buildDepth = 0;

// Counts one ApplyObject call for as long as it runs. The destructor takes the count back on every
// way out, including when Fail throws through several levels, so a failed prefab leaves nothing
// behind in g_buildDepth for the next one. Copying is deleted because a copy would decrement
// without having incremented.
struct BuildDepth {
    BuildDepth() { ++g_buildDepth; }
    ~BuildDepth() { --g_buildDepth; }
    BuildDepth(const BuildDepth&) = delete;
    BuildDepth& operator=(const BuildDepth&) = delete;
};

// Levels of objects from t down to its deepest descendant (1 for an object without children); walked
// without recursion.
int Height(Transform* t) {
    // An explicit stack of (node, level) pairs stands in for recursion; the order of visits
    // doesn't matter, since just the greatest level is kept. A root with one child that has one
    // child of its own gives 3.
    int height = 0;
    std::vector<std::pair<Transform*, int>> stack{{t, 1}};
    while (!stack.empty()) {
        auto [node, level] = stack.back();
        stack.pop_back();
        height = std::max(height, level);
        for (int i = 0; i < node->childCount(); ++i) stack.emplace_back(node->GetChild(i), level + 1);
    }
    return height;
}

// Levels from the root down to t (1 for a root).
int DepthOf(Transform* t) {
    int depth = 0;
    for (; t; t = t->parent()) ++depth;
    return depth;
}

using json::tape::Member;

// A value as JSON text, for errors.
void AppendText(std::string& out, const Json& v) {
    using Kind = json::tape::Kind;
    // Signed and unsigned integers are printed through their own 64-bit types, so large values of
    // either keep their digits. Arrays and objects recurse and are written without spaces, in the
    // order in which the value lists them.
    switch (v.type()) {
        case Kind::null: out += "null"; return;
        case Kind::boolean: out += v.get<bool>() ? "true" : "false"; return;
        case Kind::number_integer: out += std::to_string(v.get<int64_t>()); return;
        case Kind::number_unsigned: out += std::to_string(v.get<uint64_t>()); return;
        case Kind::number_float: json::AppendDouble(out, v.get<double>()); return;
        case Kind::string: json::AppendString(out, v.text()); return;
        case Kind::array: {
            out += '[';
            for (size_t i = 0; i < v.size(); ++i) {
                if (i) out += ',';
                AppendText(out, v[i]);
            }
            out += ']';
            return;
        }
        default: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ',';
                first = false;
                json::AppendString(out, it.key());
                out += ':';
                AppendText(out, it.value());
            }
            out += '}';
            return;
        }
    }
}

std::string Dump(const Json& v) {
    std::string out;
    AppendText(out, v);
    return out;
}

// Where a value stands in the prefab's text, made into a pointer only for an error.
using Where = engine::json::Place;

// The "fields" object of one component entry, put aside until all objects of the prefab exist. The
// type is the one the entry named, and SetFields looks fields up in it. Component is not owned,
// and fields reads from the tape, so both must stay alive until Run has gone through the list.
struct PendingFields {
    Component* component;
    const Type* type;
    Json fields;
    std::string pointer;
};

// Builds one prefab in two passes: BuildObject makes the hierarchy and its components, then
// SetFields fills the component fields. The split lets a field refer to an object or component
// that stands later in the document. Use one Builder for one Run, since the root, the pending
// fields and the heights are kept in members.
class Builder {
public:
    explicit Builder(std::string file) : _file(std::move(file)) {}

    GameObject* Run(const Json& doc) {
        Scene& templates = SceneManager::TemplateScene();
        try {
            // BuildObject also sets _root itself, as soon as the root object is made. This
            // assignment comes too late for a failure deeper in the tree, which leaves BuildObject
            // by an exception.
            _root = BuildObject(doc, nullptr, Where{}, templates);
            // Installed after the hierarchy is complete, because Resolve searches from _root. It
            // stays in place for the loop below, where reading a field may call it with the
            // reference text, the wanted type and the place for errors.
            engine::json::ScopedReferenceResolver resolver(
                [this](const std::string& text, const Type* type, const std::string& at) {
                    return Resolve(text, type, at);
                });
            for (const PendingFields& p : _pending) SetFields(p);
        } catch (...) {
            // Children are made under their parents, so destroying the root takes the whole
            // partial tree out of the template scene. _root is null when the failure came before
            // the root was made.
            if (_root) Object::DestroyImmediate(_root);
            _root = nullptr;
            throw;
        }
        return _root;
    }

private:
    [[noreturn]] void Fail(const std::string& pointer, const std::string& message) const {
        // Gives "file: pointer: message", with "/" standing for the document's root. When a nested
        // prefab fails, its whole message becomes the message here, so an error reads from the
        // outer file inwards.
        throw ResourceError(_file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message);
    }
    [[noreturn]] void Fail(const Where& at, const std::string& message) const { Fail(at.Pointer(), message); }

    // Levels of a nested prefab's template, worked out once for all its instances in this prefab.
    int HeightOf(GameObject* original) {
        // try_emplace adds a 0 just on the first request for a template, and that alone sets off
        // the walk. Ten instances of one template cost one walk and nine lookups.
        auto [it, added] = _heights.try_emplace(original, 0);
        if (added) it->second = Height(original->transform());
        return it->second;
    }

    // Makes the object, or a copy of the template that "prefab" names, and then applies the rest
    // of the entry to it. ApplyObject calls back here for each child, so the tree is built depth
    // first with each parent made before its children.
    GameObject* BuildObject(const Json& j, Transform* parent, const Where& ptr, Scene& templates) {
        if (!j.is_object()) Fail(ptr, "expected an object");
        // The level of the new object in the hierarchy, 1 for the prefab's root.
        const int level = parent ? DepthOf(parent) + 1 : 1;
        // Checked before anything is created or loaded for this entry.
        if (level > PrefabLoader::MAX_OBJECT_DEPTH)
            Fail(ptr, "objects nest deeper than " + std::to_string(PrefabLoader::MAX_OBJECT_DEPTH));
        GameObject* go = nullptr;
        if (std::optional<Json> prefab = Member(j, "prefab")) {
            const Where at = Where::Key(ptr, "prefab");
            if (!prefab->is_string()) Fail(at, "expected a resource path");
            std::string_view path = prefab->text();
            // The path comes from the document, so it is checked before Resources is asked to load
            // it.
            if (!IsSafeResourcePath(path)) Fail(at, "\"" + std::string(path) + "\" is not a valid resource path");
            GameObject* original = nullptr;
            try {
                original = static_cast<GameObject*>(Resources::LoadOrThrow(path, reflect::TypeOf<GameObject>()));
            } catch (const ResourceError& e) {
                Fail(at, e.what());
            }
            // The copy's root already stands on this level, hence the minus one: at level 4, a
            // template of height 5 reaches down to 4 + 5 - 1 = 8. Checking the template's height
            // first avoids making a copy that would be too deep.
            if (level + HeightOf(original) - 1 > PrefabLoader::MAX_OBJECT_DEPTH)
                Fail(at, "with the objects of " + std::string(path) + ", objects nest deeper than " +
                             std::to_string(PrefabLoader::MAX_OBJECT_DEPTH));
            go = parent ? GameObject::Instantiate(original, parent) : InstantiateRoot(original, templates);
            // The instance bears the template's own name, whatever Instantiate called the copy,
            // unless a "name" key in the entry changes it in ApplyObject.
            go->SetName(original->name());
        } else {
            go = GameObject::Create("GameObject", parent, &templates);
        }
        if (!_root) _root = go;  // from here on a failure destroys what was made
        ApplyObject(j, go, ptr, templates);
        return go;
    }

    GameObject* InstantiateRoot(GameObject* original, Scene& templates) {
        // Instantiate places a copy without a parent in the active scene, so the copy is made under a
        // holder in the template scene and then made a root there.
        GameObject* holder = GameObject::Create("PrefabHolder", nullptr, &templates);
        GameObject* copy = GameObject::Instantiate(original, holder->transform());
        // The copy has to leave the holder before the holder is destroyed, or it would be
        // destroyed along with it.
        copy->transform()->SetParent(nullptr, false);
        Object::DestroyImmediate(holder);
        return copy;
    }

    // Applies one entry's keys to an object that already exists. It serves new objects, prefab
    // instances and the targets of "overrides" alike, and keys that are absent leave the object as
    // it is. Keys take effect in document order, so "overrides" can reach a child that an earlier
    // "children" key added.
    void ApplyObject(const Json& j, GameObject* go, const Where& ptr, Scene& templates) {
        BuildDepth level;
        // Unlike the level check in BuildObject, which measures the hierarchy of one prefab, this
        // counts the calls in progress. It therefore also bounds overrides nested in overrides and
        // prefabs loaded while an outer one is being built.
        if (g_buildDepth > PrefabLoader::MAX_OBJECT_DEPTH)
            Fail(ptr, "objects nest deeper than " + std::to_string(PrefabLoader::MAX_OBJECT_DEPTH));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string_view key = it.key();
            const Json v = it.value();
            const Where at = Where::Key(ptr, key);
            if (key == "name") {
                if (!v.is_string()) Fail(at, "expected a name");
                std::string_view name = v.text();
                // Find and "#" references separate the names in a path with '/', so a name that
                // held one could not be reached by path.
                if (name.empty() || name.find('/') != std::string_view::npos)
                    Fail(at, "a name must be non-empty and hold no '/'");
                go->SetName(std::string(name));
            } else if (key == "active") {
                if (!v.is_boolean()) Fail(at, "expected true or false");
                go->SetActive(v.get<bool>());
            } else if (key == "layer") {
                // Stays -1 for a value that is neither an integer nor a string, so the range check
                // below rejects wrong kinds and out-of-range numbers with one message. Valid
                // layers are 0 to 31.
                int layer = -1;
                if (v.is_number_integer())
                    layer = v.get<int>();
                else if (v.is_string())
                    layer = LayerMask::NameToLayer(v.get<std::string>());
                if (layer < 0 || layer > 31) Fail(at, "unknown layer " + Dump(v));
                go->SetLayer(layer);
            } else if (key == "tag") {
                if (!v.is_string()) Fail(at, "expected a tag");
                go->SetTag(v.get<std::string>());
            } else if (key == "transform") {
                ApplyTransform(v, go->transform(), at);
            } else if (key == "components") {
                if (!v.is_array()) Fail(at, "expected an array of components");
                for (size_t i = 0; i < v.size(); ++i) AddComponent(v[i], go, Where::Index(at, i));
            } else if (key == "children") {
                if (!v.is_array()) Fail(at, "expected an array of objects");
                for (size_t i = 0; i < v.size(); ++i)
                    BuildObject(v[i], go->transform(), Where::Index(at, i), templates);
            } else if (key == "overrides") {
                // Tests the entry being applied, not the object, so the key needs "prefab" beside
                // it in the same entry.
                if (!Member(j, "prefab")) Fail(at, "overrides apply to prefab instances only");
                if (!v.is_object()) Fail(at, "expected an object of paths");
                for (auto o = v.begin(); o != v.end(); ++o) {
                    const std::string_view path = o.key();
                    // The key is itself a path and may hold '/', which in a JSON pointer would
                    // begin a new step. Escaping keeps "Lid/Hinge" a single step in the error's
                    // pointer.
                    const Where there = Where::Escaped(at, path);
                    Transform* target = go->transform()->Find(path);
                    if (!target) Fail(there, "no object \"" + std::string(path) + "\" in the prefab");
                    ApplyObject(o.value(), target->gameObject(), there, templates);
                }
            } else if (key != "prefab") {
                Fail(at, "unknown key");
            }
        }
    }

    Vector3 ReadVector(const Json& v, const Where& at) {
        // Accepts exactly three numbers, whole or fractional. An object is read by reflection as a
        // Vector3 instead, and its JsonError is turned into a ResourceError that names this file;
        // anything else fails.
        if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number())
            return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        if (v.is_object()) {
            Vector3 out;
            try {
                reflect::Value r = engine::json::FlatToValue(v, reflect::TypeOf<Vector3>(), at.Pointer());
                out = r.To<Vector3>();
            } catch (const engine::json::JsonError& e) {
                Fail(e.pointer(), e.message());
            }
            return out;
        }
        Fail(at, "expected [x, y, z]");
    }

    // All three values are local to the parent, and rotation is given as Euler angles. They are
    // set at once, not deferred like component fields, because they can hold no references.
    void ApplyTransform(const Json& v, Transform* t, const Where& at) {
        if (!v.is_object()) Fail(at, "expected an object");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string_view key = it.key();
            const Where p = Where::Key(at, key);
            if (key == "position")
                t->SetLocalPosition(ReadVector(it.value(), p));
            else if (key == "rotation")
                t->SetLocalEulerAngles(ReadVector(it.value(), p));
            else if (key == "scale")
                t->SetLocalScale(ReadVector(it.value(), p));
            else
                Fail(p, "unknown key");
        }
    }

    // Finds or makes the component an entry names, sets "enabled" at once and puts "fields" aside
    // for SetFields. Since an existing component of the same type is reused, two entries of one
    // type on an object both configure the same component.
    void AddComponent(const Json& c, GameObject* go, const Where& at) {
        if (!c.is_object()) Fail(at, "expected an object");
        std::optional<Json> typeName = Member(c, "type");
        if (!typeName || !typeName->is_string()) Fail(Where::Key(at, "type"), "expected a component type name");
        std::string_view name = typeName->text();
        reflect::Registry& reg = reflect::Registry::Instance();
        // The full name is tried first, so a short name counts just when no type is registered
        // under that full name.
        const Type* type = reg.Find(name);
        if (!type) type = reg.FindByShortName(name);
        const Type* componentType = reflect::TypeOf<Component>();
        if (!type || !type->IsSubclassOf(componentType))
            Fail(Where::Key(at, "type"), "unknown component type \"" + std::string(name) + "\"");

        Component* component = nullptr;
        const Type* transformType = reflect::TypeOf<Transform>();
        // An object already has its transform, so an entry of this type configures that one and
        // makes nothing.
        if (type == transformType) {
            component = go->transform();
        } else {
            // A prefab instance's own component of that type takes the override.
            for (auto& existing : go->components())
                if (Value::From(existing.get()).type() == type) component = existing.get();
            if (!component) {
                // A type without a default factory can be configured where a template already has
                // such a component, but can't be added here.
                if (!type->ops().newDefault)
                    Fail(Where::Key(at, "type"), type->fullName() + " cannot be made from data");
                void* made = type->ops().newDefault();
                // From here the unique_ptr owns the component until the object takes it over. The
                // dynamic_cast gives null for an object that is no Component.
                auto owned = std::unique_ptr<Component>(dynamic_cast<Component*>(type->ToObject(made)));
                if (!owned) Fail(Where::Key(at, "type"), type->fullName() + " is not a component");
                // A type derived from Transform takes the place of the object's present transform
                // rather than being added beside it.
                if (type->IsSubclassOf(transformType))
                    component =
                        go->ReplaceTransform(std::unique_ptr<Transform>(static_cast<Transform*>(owned.release())));
                else
                    component = go->AddComponent(std::move(owned));
            }
        }
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string_view key = it.key();
            if (key == "type") continue;
            if (key == "enabled") {
                if (!it.value().is_boolean()) Fail(Where::Key(at, key), "expected true or false");
                component->SetEnabled(it.value().get<bool>());
            } else if (key == "fields") {
                if (!it.value().is_object()) Fail(Where::Key(at, key), "expected an object");
                // The place is stored as text because the Where values of this call are gone by
                // the time Run sets the fields.
                _pending.push_back({component, type, it.value(), Where::Key(at, key).Pointer()});
            } else {
                Fail(Where::Key(at, key), "unknown key");
            }
        }
    }

    // "#" the root, "#Lid/Hinge" an object by path from the root, "#Lid:Hinge" a component by type name on
    // it, "@Sprites/coin" a resource; for a component field, "@Prefabs/Cat" is that component on the root
    // of the prefab template.
    Value Resolve(const std::string& text, const Type* type, const std::string& at) {
        // Turns a reference text into a Value of the wanted type, or fails with the place of the
        // field. The first character chooses between a resource and this prefab; a lone "@" names
        // nothing and ends in the "expected a reference" error.
        const std::string_view ref(text);
        if (ref.size() > 1 && ref[0] == '@') {
            const std::string_view resource = ref.substr(1);
            const Type* component = reflect::TypeOf<Component>();
            // Component types go through the template's GameObject, because the resource is a
            // prefab and not a component. The result is the first component on its root that fits,
            // and it belongs to the template itself, not to a copy.
            if (type != reflect::TypeOf<GameObject>() && type->IsAssignableTo(component)) {
                GameObject* tpl = nullptr;
                try {
                    tpl = static_cast<GameObject*>(Resources::LoadOrThrow(resource, reflect::TypeOf<GameObject>()));
                } catch (const ResourceError& e) {
                    Fail(at, e.what());
                }
                for (auto& c : tpl->components())
                    if (Value v = Value::From(c.get()); v.type()->IsAssignableTo(type)) return v;
                Fail(at, "no " + type->fullName() + " on the root of \"" + std::string(resource) + "\"");
            }
            try {
                return Resources::ReferenceTo(resource, type);
            } catch (const ResourceError& e) {
                Fail(at, e.what());
            }
        }
        if (ref.empty() || ref[0] != '#')
            Fail(at, "expected a reference (\"#Path\" in the prefab or \"@Resource/Path\")");
        std::string_view path = ref.substr(1), componentName;
        // "#Lid:Hinge" has lost its "#" here, so the colon is at 3: the component name is "Hinge"
        // and the path "Lid". In "#:Hinge" the path is empty, which means the root.
        if (size_t colon = path.find(':'); colon != std::string_view::npos) {
            componentName = path.substr(colon + 1);
            path = path.substr(0, colon);
        }
        Transform* t = path.empty() ? _root->transform() : _root->transform()->Find(path);
        if (!t) Fail(at, "no object \"" + std::string(path) + "\" in the prefab");
        GameObject* go = t->gameObject();
        Object* target = nullptr;
        if (!componentName.empty()) {
            target = go->GetComponentByTypeName(componentName);
            if (!target) Fail(at, "no " + std::string(componentName) + " on \"" + std::string(path) + "\"");
        } else if (type == reflect::TypeOf<GameObject>() || type->kind() == reflect::Kind::Object) {
            target = go;
        } else {
            // With no component named, the wanted type chooses: the first component assignable to
            // it is taken, so name the component where an object has several that fit.
            for (auto& c : go->components())
                if (Value::From(c.get()).type()->IsAssignableTo(type)) {
                    target = c.get();
                    break;
                }
            if (!target) Fail(at, "no " + type->fullName() + " on \"" + std::string(path) + "\"");
        }
        Value v = Value::From(target);
        // Needed above all for a component chosen by name, which was found without regard to the
        // field's type.
        if (!v.type()->IsAssignableTo(type))
            Fail(at, "\"" + text + "\" is a " + v.type()->fullName() + ", not a " + type->fullName());
        return v;
    }

    // Run's reference resolver is in place while this runs.
    void SetFields(const PendingFields& p) {
        // Writes each listed field of one component; fields not listed keep the value from the
        // constructor or the template. An error here ends the whole build, and Run then destroys
        // the tree.
        Value target = Value::From(p.component);
        for (auto it = p.fields.begin(); it != p.fields.end(); ++it) {
            const std::string_view name = it.key();
            // The field's pointer, in storage reused from one field to the next.
            _at.assign(p.pointer);
            engine::json::AppendPointerKey(_at, name);
            const std::string& at = _at;
            const reflect::Field* f = p.type->FindField(name);
            // A static field is reported as missing, since a prefab sets the values of one
            // component and not of its class.
            if (!f || f->isStatic) Fail(at, "no field " + std::string(name) + " in " + p.type->fullName());
            if (!f->canWrite()) Fail(at, p.type->fullName() + "." + std::string(name) + " cannot be written");
            try {
                // The field may be declared in a base class, so the address is taken for the
                // declaring type; its accessors expect that base and not the most derived object.
                void* base = target.Address(f->declaringType);
                // A field with an address is read straight into the component's memory. One
                // without goes through its setter, which needs the finished value first.
                if (f->address)
                    engine::json::ReadFlatValue(it.value(), f->type, f->address(base), at);
                else
                    f->set(base, engine::json::FlatToValue(it.value(), f->type, at));
            } catch (const engine::json::JsonError& e) {
                // A pointer that already begins with this file's name goes on unchanged, so the
                // prefix is not added twice.
                if (e.pointer().rfind(_file, 0) == 0) throw;
                Fail(e.pointer().empty() ? at : e.pointer(), e.message());
            } catch (const ResourceError&) {
                // Resolve's errors already carry the file and the place. This handler stands
                // before the one for std::exception so that they are not wrapped again.
                throw;
            } catch (const std::exception& e) {
                // Other exceptions, such as one thrown by a setter, know nothing of the document,
                // so they are given the field's place here.
                Fail(at, e.what());
            }
        }
    }

    std::string _file;
    // Null until the first object is made. Resolve starts "#" paths from it, and Run destroys it
    // on failure.
    GameObject* _root = nullptr;
    std::vector<PendingFields> _pending;
    std::unordered_map<const GameObject*, int> _heights;
    std::string _at;
};

}  // namespace

// ---- The entry points ----

GameObject* PrefabLoader::Build(const nlohmann::json& document, const std::string& file) {
    // Written out and parsed again, so that both entry points share one reader and one set of
    // errors.
    return BuildFromText(document.dump(), file);
}

GameObject* PrefabLoader::BuildFromText(std::string_view text, const std::string& file) {
    // The values hold a pointer to this tape, so it has to outlive the builder's Run, pending
    // fields included.
    json::tape::Tape tape;
    std::string spare, error;
    if (!json::tape::ParseAsDocument(text, tape, spare, error)) throw ResourceError(file + ": " + error);
    // Index 0 is the document's outermost value. The root comes back living in the template scene;
    // on failure a ResourceError leaves instead.
    return Builder(file).Run(Json(&tape, 0));
}

}  // namespace engine
