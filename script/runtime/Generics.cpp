// Generic types of scripts and the members of lists, arrays, dictionaries and texts.
#include "script/runtime/Generics.h"

#include "script/runtime/HostMembers.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"
#include "script/grammar/Utf.h"

#include "engine/reflect/Builder.h"
#include "engine/services/Culture.h"

#include <algorithm>
#include <set>

namespace script {

using reflect::Kind;

namespace {

reflect::Registry& Reg() { return reflect::Registry::Instance(); }
const Type* Prim(Kind k) { return Reg().Primitive(k); }

// The generic definitions, each a named runtime type.
const Type* Definition(const char* name) {
    // The type is named, given its kind and marked scriptable before Publish hands it to the
    // registry, so it is published complete.
    Type& t = Reg().NewRuntimeType();
    Type::Setup s{t};
    s.Name(name);
    s.SetKind(Kind::Class);
    s.SetRegistered();
    s.SetScriptable(true);
    Reg().Publish(t);
    return &t;
}

// The static inside makes the definition on the first call and returns the same pointer ever
// after. Make recognises a list by comparing with this pointer, so a second type of the same name
// would not match.
const Type* ListDefinition() {
    static const Type* t = Definition("QuorScript.List`1");
    return t;
}
const Type* DictionaryDefinition() {
    static const Type* t = Definition("QuorScript.Dictionary`2");
    return t;
}
// The comma expression calls both functions during static initialization, so the two definitions
// exist even when nothing has called Make yet.
const bool DEFINITIONS_MADE = (ListDefinition(), DictionaryDefinition(), true);

// The target handed to the members built here is the address of a reflect::Value that holds the
// list, map or text, not the address of the container itself.
reflect::Value& Self(void* target) { return *static_cast<reflect::Value*>(target); }

// Null means the value holds no script list, which sends callers on to NativeContainer. The result
// is a copy of the shared pointer, so the list stays alive while the caller works on it.
std::shared_ptr<reflect::ValueList> ListOfValue(const reflect::Value& v) {
    if (auto* l = v.TryGet<std::shared_ptr<reflect::ValueList>>()) return *l;
    return nullptr;
}

// Unlike ListOfValue this throws instead of returning null: dictionary members have no native
// route to fall back on.
reflect::ValueMap& MapOfValue(void* target) {
    auto* m = Self(target).TryGet<std::shared_ptr<reflect::ValueMap>>();
    if (!m || !*m) throw ScriptError("The dictionary is not a script dictionary");
    return **m;
}

// A native container reached through a field: its address and type.
void* NativeContainer(const reflect::Value& v, const Type** type) {
    // `type` is written only when the value holds an object reference, so callers start it at null
    // and look at the returned address before they use the type's containerOps.
    if (auto* r = v.TryGet<reflect::ObjectRef>()) {
        *type = r->type;
        return r->get();
    }
    return nullptr;
}

// What AddMethod needs for one method, in an order that lets the calls below be written as a brace
// list. `params` holds the types by position, and the invoker receives its arguments in that same
// order.
struct MethodSpec {
    const char* name;
    const Type* returnType;
    std::vector<const Type*> params;
    reflect::Method::Invoker invoker;
};

// Builds the method and gives its ownership to the type. The plain pointer is taken before the
// move, because `m` is empty afterwards; the list Add method needs it for ListAdds. Parameters are
// named arg0, arg1 and so on.
const reflect::Method* AddMethod(Type& t, MethodSpec spec) {
    auto m = std::make_unique<reflect::Method>();
    const reflect::Method* made = m.get();
    m->name = spec.name;
    m->declaringType = &t;
    m->returnType = spec.returnType;
    m->scriptable = true;
    for (size_t i = 0; i < spec.params.size(); ++i)
        m->parameters.push_back({"arg" + std::to_string(i), spec.params[i], false, {}});
    m->invoker = std::move(spec.invoker);
    Type::Setup{t}.AddMethod(std::move(m));
    return made;
}

// The Add methods of list types made here (their calls may append directly, Generics::IsListAdd).
std::set<const reflect::Method*>& ListAdds() {
    static std::set<const reflect::Method*> adds;
    return adds;
}

// A property is a Field with isProperty set. Only a getter is installed here, and the field is
// marked as not serialized because its value is worked out from the container at each read.
void AddProperty(Type& t, const char* name, const Type* type, std::function<reflect::Value(const void*)> get) {
    auto f = std::make_unique<reflect::Field>();
    f->name = name;
    f->declaringType = &t;
    f->type = type;
    f->isProperty = true;
    f->scriptable = true;
    f->serialized = false;
    f->get = std::move(get);
    Type::Setup{t}.AddField(std::move(f));
}

// One index parameter only. The getter receives the index as a[0]; the setter receives the index
// as a[0] and the new value as a[1].
void AddIndexer(Type& t, const Type* index, const Type* element,
                std::function<reflect::Value(void*, std::span<const reflect::Value>)> get,
                std::function<reflect::Value(void*, std::span<const reflect::Value>)> set) {
    auto i = std::make_unique<reflect::Indexer>();
    i->declaringType = &t;
    i->type = element;
    i->parameters.push_back({"index", index, false, {}});
    i->scriptable = true;
    i->get = std::move(get);
    i->set = std::move(set);
    Type::Setup{t}.AddIndexer(std::move(i));
}

// Returns the index only when it lies from 0 to Count - 1: with three elements 2 passes, while 3
// and -1 throw, and an empty list rejects every index. Get, SetAt and removeAt do no range check
// of their own, so script indexes go through here first.
size_t CheckedIndex(const reflect::Value& list, const reflect::Value& index) {
    int64_t i = index.AsInt64();
    if (i < 0 || static_cast<size_t>(i) >= Generics::Count(list))
        throw ScriptError("Index was out of range. Must be non-negative and less than the size of the collection.");
    return static_cast<size_t>(i);
}

// Contains, IndexOf and Remove find an element as its Equals does.
bool SameElement(const reflect::Value& a, const reflect::Value& b) {
    return TypeConversions::ValueEquals(Value::FromReflect(a), Value::FromReflect(b));
}

// Reading, writing, Add and Clear work on script lists and on native containers alike. RemoveAt,
// Remove and Insert change the item vector directly, so they need a script list and throw when
// they would have to change anything else.
void AddListMembers(Type& t) {
    const Type* e = t.elementType();
    const Type* i32 = Prim(Kind::Int32);
    const Type* b = Prim(Kind::Bool);
    const Type* v = Reg().Void();
    AddProperty(t, "Count", i32, [](const void* p) {
        return reflect::Value(static_cast<int32_t>(Generics::Count(Self(const_cast<void*>(p)))));
    });
    AddIndexer(
        t, i32, e,
        [](void* p, std::span<const reflect::Value> a) { return Generics::Get(Self(p), CheckedIndex(Self(p), a[0])); },
        [](void* p, std::span<const reflect::Value> a) {
            Generics::SetAt(Self(p), CheckedIndex(Self(p), a[0]), a[1]);
            return reflect::Value();
        });
    // The method's pointer is recorded as it is made, since IsListAdd recognises the method by
    // identity and not by its name.
    ListAdds().insert(AddMethod(t, {"Add", v, {e}, [](void* p, std::span<const reflect::Value> a) {
                                        Generics::Append(Self(p), a[0]);
                                        return reflect::Value();
                                    }}));
    AddMethod(t, {"Clear", v, {}, [](void* p, std::span<const reflect::Value>) {
                      if (auto l = ListOfValue(Self(p)))
                          l->Clear();
                      else {
                          const Type* nt = nullptr;
                          if (void* c = NativeContainer(Self(p), &nt)) nt->containerOps().clear(c);
                      }
                      return reflect::Value();
                  }});
    // A linear search that gives the first match: in 4, 7, 7 the element 7 is found at 1, and a
    // missing element gives -1. IndexOf, Contains and Remove share it, so they agree on what
    // counts as equal.
    auto indexOf = [](void* p, const reflect::Value& x) -> int32_t {
        size_t n = Generics::Count(Self(p));
        for (size_t k = 0; k < n; ++k)
            if (SameElement(Generics::Get(Self(p), k), x)) return static_cast<int32_t>(k);
        return -1;
    };
    AddMethod(t, {"IndexOf", i32, {e}, [indexOf](void* p, std::span<const reflect::Value> a) {
                      return reflect::Value(indexOf(p, a[0]));
                  }});
    AddMethod(t, {"Contains", b, {e}, [indexOf](void* p, std::span<const reflect::Value> a) {
                      return reflect::Value(indexOf(p, a[0]) >= 0);
                  }});
    // Expects an index already known to be in range: RemoveAt passes it through CheckedIndex, and
    // Remove takes it from indexOf. The elements behind it move down by one.
    auto removeAt = [](void* p, size_t k) {
        auto l = ListOfValue(Self(p));
        if (!l) throw ScriptError("The list cannot be changed from a script");
        l->Items().erase(l->Items().begin() + static_cast<long>(k));
    };
    AddMethod(t, {"RemoveAt", v, {i32}, [removeAt](void* p, std::span<const reflect::Value> a) {
                      removeAt(p, CheckedIndex(Self(p), a[0]));
                      return reflect::Value();
                  }});
    // Takes out the first match only. With no match it returns false and never reaches removeAt,
    // so a native container throws here only when the element is present.
    AddMethod(t, {"Remove", b, {e}, [indexOf, removeAt](void* p, std::span<const reflect::Value> a) {
                      int32_t k = indexOf(p, a[0]);
                      if (k >= 0) removeAt(p, static_cast<size_t>(k));
                      return reflect::Value(k >= 0);
                  }});
    AddMethod(t, {"Insert", v, {i32, e}, [](void* p, std::span<const reflect::Value> a) {
                      auto l = ListOfValue(Self(p));
                      if (!l) throw ScriptError("The list cannot be changed from a script");
                      int64_t k = a[0].AsInt64();
                      // An index equal to the size is allowed, unlike in CheckedIndex, and puts
                      // the element at the end: a list of three accepts 0 to 3.
                      if (k < 0 || static_cast<size_t>(k) > l->Size())
                          throw ScriptError("Index must be within the bounds of the List.");
                      l->Items().insert(l->Items().begin() + k, a[1]);
                      return reflect::Value();
                  }});
}

// Length counts the elements of all dimensions together, so a 2 by 3 array has Length 6, Rank 2
// and GetLength(1) equal to 3. The indexer is not added here but in EnsureMembers, which knows it
// only for rank 1.
void AddArrayMembers(Type& t) {
    const Type* i32 = Prim(Kind::Int32);
    AddProperty(t, "Length", i32, [](const void* p) {
        return reflect::Value(static_cast<int32_t>(Generics::Count(Self(const_cast<void*>(p)))));
    });
    // The rank belongs to the type, so it is captured once and the target is not looked at.
    AddProperty(t, "Rank", i32, [r = t.rank()](const void*) { return reflect::Value(static_cast<int32_t>(r)); });
    AddMethod(t, {"GetLength", i32, {i32}, [](void* p, std::span<const reflect::Value> a) {
                      auto lengths = Generics::Lengths(Self(p));
                      int64_t d = a[0].AsInt64();
                      if (d < 0 || static_cast<size_t>(d) >= lengths.size())
                          throw ScriptError("Index was outside the bounds of the array.");
                      return reflect::Value(lengths[static_cast<size_t>(d)]);
                  }});
}

// Keys are strings throughout; the type's element type is the type of the values. Every member
// reaches the entries through MapOfValue.
void AddMapMembers(Type& t) {
    const Type* e = t.elementType();
    const Type* s = Prim(Kind::String);
    const Type* b = Prim(Kind::Bool);
    const Type* v = Reg().Void();
    AddProperty(t, "Count", Prim(Kind::Int32), [](const void* p) {
        return reflect::Value(static_cast<int32_t>(MapOfValue(const_cast<void*>(p)).items.size()));
    });
    AddIndexer(
        t, s, e,
        [](void* p, std::span<const reflect::Value> a) {
            // Reading a missing key throws, whereas the setter below accepts one and adds it.
            reflect::Value* found = MapOfValue(p).Find(a[0].AsString());
            if (!found) throw ScriptError("The given key '" + a[0].AsString() + "' was not present in the dictionary.");
            return *found;
        },
        [](void* p, std::span<const reflect::Value> a) {
            // Looking the key up first keeps one entry per key. An existing entry is overwritten
            // in place and so keeps its position in `items`; a new one is appended.
            auto& m = MapOfValue(p);
            if (reflect::Value* found = m.Find(a[0].AsString()))
                *found = a[1];
            else
                m.Append(a[0].AsString(), a[1]);
            return reflect::Value();
        });
    AddMethod(t,
              {"Add", v, {s, e}, [](void* p, std::span<const reflect::Value> a) {
                   // The duplicate test comes before Append, so a failed Add leaves the old value
                   // and the entry order as they were.
                   auto& m = MapOfValue(p);
                   if (m.Find(a[0].AsString()))
                       throw ScriptError("An item with the same key has already been added. Key: " + a[0].AsString());
                   m.Append(a[0].AsString(), a[1]);
                   return reflect::Value();
               }});
    AddMethod(t, {"ContainsKey", b, {s}, [](void* p, std::span<const reflect::Value> a) {
                      return reflect::Value(MapOfValue(p).Find(a[0].AsString()) != nullptr);
                  }});
    AddMethod(t, {"Remove", b, {s}, [](void* p, std::span<const reflect::Value> a) {
                      auto& m = MapOfValue(p);
                      run::ChargeWork(m.items.size());  // the entries after it move, and the index is rebuilt
                      return reflect::Value(m.Erase(a[0].AsString()));
                  }});
    AddMethod(t, {"Clear", v, {}, [](void* p, std::span<const reflect::Value>) {
                      MapOfValue(p).Clear();
                      return reflect::Value();
                  }});
    // Each read builds a new list, so adding to or clearing the result does not touch the
    // dictionary. Keys and Values both walk `items` from the front, so equal positions belong to
    // the same entry as long as the dictionary is not changed between the reads.
    const Type* keys = Reg().ListOf(s);
    AddProperty(t, "Keys", keys, [keys](const void* p) {
        auto l = std::make_shared<reflect::ValueList>();
        l->type = keys;
        for (auto& kv : MapOfValue(const_cast<void*>(p)).items) l->Items().emplace_back(kv.first);
        return reflect::Value(l);
    });
    const Type* values = Reg().ListOf(e);
    AddProperty(t, "Values", values, [values](const void* p) {
        auto l = std::make_shared<reflect::ValueList>();
        l->type = values;
        for (auto& kv : MapOfValue(const_cast<void*>(p)).items) l->Items().push_back(kv.second);
        return reflect::Value(l);
    });
}

const std::string& Text(void* p) { return Self(p).AsString(); }

// The length of a text in UTF-16 code units, as Utf8ToUtf16 gives it: counted in place for ASCII.
size_t Utf16Length(std::string_view text) {
    // In UTF-8 a byte of 0x80 or above belongs to a character of several bytes, and then the byte
    // count is no longer the answer. An "é" takes two bytes but one unit; a character beyond
    // U+FFFF takes four bytes and two units.
    for (unsigned char c : text)
        if (c >= 0x80) return Utf8ToUtf16(text).size();
    return text.size();
}

// Texts are held as UTF-8, but scripts count in UTF-16 code units. Length, Substring and IndexOf
// therefore translate positions, while Contains, StartsWith, EndsWith and Replace compare bytes
// and need no conversion.
void AddStringMembers(Type& t) {
    const Type* s = Prim(Kind::String);
    const Type* i32 = Prim(Kind::Int32);
    const Type* b = Prim(Kind::Bool);
    using Args = std::span<const reflect::Value>;
    AddProperty(t, "Length", i32, [](const void* p) {
        return reflect::Value(static_cast<int32_t>(Utf16Length(Text(const_cast<void*>(p)))));
    });
    // Both overloads of Substring end here. The whole text is converted however short the piece
    // is, so its full size is charged first. A start equal to the length with length 0 is valid
    // and gives an empty text.
    auto sub = [](void* p, int64_t start, int64_t length) {
        run::ChargeWork(Text(p).size());
        std::u16string u = Utf8ToUtf16(Text(p));
        if (start < 0 || length < 0 || static_cast<size_t>(start + length) > u.size())
            throw ScriptError("Index and length must refer to a location within the string.");
        return reflect::Value(Utf16ToUtf8(u.substr(static_cast<size_t>(start), static_cast<size_t>(length))));
    };
    AddMethod(t, {"Substring", s, {i32}, [sub](void* p, Args a) {
                      // The rest of the text is asked for as n - start. For "abc", start 3 gives
                      // length 0 and an empty text; start 4 gives length -1, which `sub` rejects.
                      int64_t n = static_cast<int64_t>(Utf16Length(Text(p)));
                      return sub(p, a[0].AsInt64(), n - a[0].AsInt64());
                  }});
    AddMethod(t,
              {"Substring", s, {i32, i32}, [sub](void* p, Args a) { return sub(p, a[0].AsInt64(), a[1].AsInt64()); }});
    AddMethod(t, {"Contains", b, {s}, [](void* p, Args a) {
                      run::ChargeWork(Text(p).size());
                      return reflect::Value(Text(p).find(a[0].AsString()) != std::string::npos);
                  }});
    AddMethod(t, {"StartsWith", b, {s}, [](void* p, Args a) {
                      // Searching backward from position 0 can match only at 0, so the rest of the
                      // text is not scanned as `find` would do.
                      return reflect::Value(Text(p).rfind(a[0].AsString(), 0) == 0);
                  }});
    AddMethod(t, {"EndsWith", b, {s}, [](void* p, Args a) {
                      const std::string &x = Text(p), &y = a[0].AsString();
                      // The size test must come first: with a longer `y` the unsigned subtraction
                      // would wrap around.
                      return reflect::Value(x.size() >= y.size() && x.compare(x.size() - y.size(), y.size(), y) == 0);
                  }});
    AddMethod(t, {"IndexOf", i32, {s}, [](void* p, Args a) {
                      run::ChargeWork(Text(p).size());
                      size_t at = Text(p).find(a[0].AsString());
                      if (at == std::string::npos) return reflect::Value(int32_t{-1});
                      // `find` gives a byte offset, so the part before the match is measured in
                      // UTF-16 units. In "éa" the "a" is at byte 2, and the result is 1.
                      return reflect::Value(static_cast<int32_t>(Utf16Length(std::string_view(Text(p)).substr(0, at))));
                  }});
    AddMethod(t, {"Replace", s, {s, s}, [](void* p, Args a) {
                      const std::string& x = Text(p);
                      const std::string &from = a[0].AsString(), &to = a[1].AsString();
                      // An empty search text would match at `done` without moving it on, and the
                      // loop below would never end.
                      if (from.empty()) throw ScriptError("String cannot be of zero length.");
                      // One pass, the copy made as it goes: the work is the text read plus the text written.
                      run::ChargeWork(x.size());
                      // Output is charged in steps of at least 65536 bytes instead of at every
                      // match. `charged` is the output size already paid for, and `done` is the
                      // position in `x` just behind the last match.
                      constexpr size_t CHARGE_EVERY = 1 << 16;
                      std::string out;
                      size_t done = 0, charged = 0;
                      // The search goes on behind the replaced part of `x` and never looks at
                      // inserted text, so replacing "a" with "aa" ends normally.
                      for (size_t at = x.find(from); at != std::string::npos; at = x.find(from, done)) {
                          // The sum is the size `out` will have after this match. It is charged
                          // before the append, so the work is accounted for before the memory
                          // grows.
                          if (out.size() + at - done + to.size() >= charged + CHARGE_EVERY) {
                              run::ChargeWork(out.size() + at - done + to.size() - charged);
                              charged = out.size() + at - done + to.size();
                          }
                          out.append(x, done, at - done).append(to);
                          done = at + from.size();
                      }
                      // The search text is not empty, so any match moves `done` past 0; 0 here
                      // means nothing was found.
                      if (done == 0) return reflect::Value(x);
                      // Pays for the output not yet charged, including the tail appended next.
                      // Replacing "X" with "YY" in "aXbX" charges 4 for reading and then 6 + 4 - 4
                      // - 0 = 6 for "aYYbYY".
                      run::ChargeWork(out.size() + x.size() - done - charged);
                      out.append(x, done, std::string::npos);
                      return reflect::Value(std::move(out));
                  }});
    AddMethod(t, {"ToUpper", s, {}, [](void* p, Args) {
                      run::ChargeWork(Text(p).size());
                      return reflect::Value(engine::ToUpperInvariant(Text(p)));
                  }});
    AddMethod(t, {"ToLower", s, {}, [](void* p, Args) {
                      run::ChargeWork(Text(p).size());
                      return reflect::Value(engine::ToLowerInvariant(Text(p)));
                  }});
    AddMethod(t, {"Trim", s, {}, [](void* p, Args) {
                      const std::string& x = Text(p);
                      // Only space, tab, carriage return and line feed are cut. For " ab " the
                      // ends are 1 and 2, which gives two characters; a text of nothing but these
                      // has no first position and becomes empty.
                      size_t a0 = x.find_first_not_of(" \t\r\n"), a1 = x.find_last_not_of(" \t\r\n");
                      return reflect::Value(a0 == std::string::npos ? std::string() : x.substr(a0, a1 - a0 + 1));
                  }});
}

}  // namespace

// Gives null for a missing definition or argument. A dictionary's type depends on its value
// argument alone, because map keys are strings. Other definitions, or a list or dictionary with
// the wrong number of arguments, go to HostMembers. The members are attached before the type is
// returned, so the caller can look them up at once.
const Type* Generics::Make(const Type* definition, std::span<const Type* const> args) {
    if (!definition) return nullptr;
    for (const Type* a : args)
        if (!a) return nullptr;
    const Type* made = nullptr;
    if (definition == ListDefinition() && args.size() == 1)
        made = Reg().ListOf(args[0]);
    else if (definition == DictionaryDefinition() && args.size() == 2)
        made = Reg().MapOf(args[1]);
    else
        made = HostMembers::MakeGeneric(definition, args);
    if (made) EnsureMembers(made);
    return made;
}

// Attaches the built-in members to a type once. `done` prevents a second run, which would add
// every method and property again. A type that is turned away is not recorded, so a later call
// examines it afresh.
void Generics::EnsureMembers(const Type* type) {
    static std::set<const Type*> done;
    if (!type || done.count(type)) return;
    Kind k = type->kind();
    if (k != Kind::List && k != Kind::Array && k != Kind::Map && k != Kind::String && k != Kind::Object &&
        !HostMembers::Covers(type))
        return;
    done.insert(type);
    // The registry hands out types as const, but adding members changes the type itself, so every
    // holder of the pointer sees them.
    Type& t = const_cast<Type&>(*type);
    switch (k) {
        case Kind::List: AddListMembers(t); break;
        case Kind::Array:
            AddArrayMembers(t);
            // A single index fits only one dimension, so arrays of a higher rank get no indexer
            // here.
            if (t.rank() == 1) {
                const Type* i32 = Prim(Kind::Int32);
                AddIndexer(
                    t, i32, t.elementType(),
                    [](void* p, std::span<const reflect::Value> a) {
                        return Get(Self(p), CheckedIndex(Self(p), a[0]));
                    },
                    [](void* p, std::span<const reflect::Value> a) {
                        SetAt(Self(p), CheckedIndex(Self(p), a[0]), a[1]);
                        return reflect::Value();
                    });
            }
            break;
        case Kind::Map: AddMapMembers(t); break;
        case Kind::String: AddStringMembers(t); break;
        // Both members turn the held value into a script value first. Equals uses the same
        // ValueEquals as the search in lists, so the two give the same answer.
        case Kind::Object:
            AddMethod(t, {"ToString", Prim(Kind::String), {}, [](void* p, std::span<const reflect::Value>) {
                              return reflect::Value(TypeConversions::ToText(Value::FromReflect(Self(p))));
                          }});
            AddMethod(
                t, {"Equals", Prim(Kind::Bool), {Reg().ObjectRoot()}, [](void* p, std::span<const reflect::Value> a) {
                        return reflect::Value(
                            TypeConversions::ValueEquals(Value::FromReflect(Self(p)), Value::FromReflect(a[0])));
                    }});
            break;
        default: break;
    }
    // Runs for every type that got this far; for a covered type of another kind, which takes the
    // default branch, this is the only source of members.
    HostMembers::Add(t);
}

// A value that is neither a script list nor a native container with a size operation counts as 0,
// so CheckedIndex refuses every index into it.
size_t Generics::Count(const reflect::Value& list) {
    if (auto l = ListOfValue(list)) return l->Size();
    const Type* t = nullptr;
    if (void* c = NativeContainer(list, &t)) return t->containerOps().size ? t->containerOps().size(c) : 0;
    return 0;
}

// `i` must already be below Count; the callers here use CheckedIndex or a loop bounded by Count. A
// native container without a loadAt operation throws.
reflect::Value Generics::Get(const reflect::Value& list, size_t i) {
    if (auto l = ListOfValue(list)) return l->At(i);
    const Type* t = nullptr;
    if (void* c = NativeContainer(list, &t); c && t->containerOps().loadAt) return t->containerOps().loadAt(c, i);
    throw ScriptError("The value cannot be indexed");
}

// `list` is const, yet its contents change: it only holds a pointer to the container, so everyone
// sharing that container sees the new element. The index is expected to be checked already.
void Generics::SetAt(const reflect::Value& list, size_t i, const reflect::Value& v) {
    if (auto l = ListOfValue(list)) {
        l->SetAt(i, v);
        return;
    }
    const Type* t = nullptr;
    if (void* c = NativeContainer(list, &t); c && t->containerOps().storeAt) return t->containerOps().storeAt(c, i, v);
    throw ScriptError("The value cannot be indexed");
}

bool Generics::IsListAdd(const reflect::Method* m) { return ListAdds().count(m) != 0; }

// A native container can grow here if its type supplies appendValue, although Insert and RemoveAt
// refuse it.
void Generics::Append(const reflect::Value& list, const reflect::Value& v) {
    if (auto l = ListOfValue(list)) {
        l->Push(v);
        return;
    }
    const Type* t = nullptr;
    if (void* c = NativeContainer(list, &t); c && t->containerOps().appendValue)
        return t->containerOps().appendValue(c, v);
    throw ScriptError("The list cannot be changed from a script");
}

Value Generics::NewArray(const Type* arrayType, std::span<const int32_t> lengths) {
    size_t total = 1;
    for (int32_t n : lengths) {
        // A length of 0 is allowed and makes the whole array empty.
        if (n < 0) throw ScriptError("Arithmetic operation resulted in an overflow.");
        total *= static_cast<size_t>(n);
        // Checked after each factor, not once at the end: the product so far is at most 2^26 and a
        // length is below 2^31, so a 64-bit total cannot wrap. 8192 by 8192 is exactly 2^26 and
        // passes; 10000 by 10000 throws. The limit counts elements, not bytes.
        if (total > (size_t(1) << 26)) throw ScriptError("Array dimensions exceeded supported range.");
    }
    auto l = std::make_shared<reflect::ValueList>();
    l->type = arrayType;
    // Separate lengths are stored only for several dimensions; Lengths reads an empty vector as
    // one dimension of the list's size.
    if (lengths.size() > 1) l->lengths.assign(lengths.begin(), lengths.end());
    const Type* e = arrayType->elementType();
    reflect::Value def = TypeConversions::DefaultValue(e).ToReflect();
    // The element type is set while the list is still empty, before Fill writes `total` default
    // values.
    l->HoldUnboxed(e);
    l->Fill(total, def);
    // An array type can arrive here without having gone through Make, so its members are attached
    // now.
    EnsureMembers(arrayType);
    return Value::FromReflect(reflect::Value(std::move(l)));
}

// One entry per dimension: a 2 by 3 array gives 2 and 3. A script list without stored lengths, or
// a native container, gives its element count as the only entry.
std::vector<int32_t> Generics::Lengths(const reflect::Value& array) {
    if (auto l = ListOfValue(array)) {
        if (!l->lengths.empty()) return l->lengths;
        return {static_cast<int32_t>(l->Size())};
    }
    return {static_cast<int32_t>(Count(array))};
}

}  // namespace script
