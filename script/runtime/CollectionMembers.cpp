// Host members of collections as C# gives them. Sections: comparing values; List.Sort (C#'s introspective
// sort, so that elements that compare equal end where C# leaves them); KeyValuePair and the entries of
// dictionaries.
#include "script/runtime/HostMembers.h"

#include "script/runtime/Decimal.h"
#include "script/runtime/Generics.h"
#include "script/runtime/NumberFormat.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"

#include "engine/reflect/Builder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace script {

using reflect::Kind;
using Tag = Value::Tag;
using Args = std::span<const reflect::Value>;

namespace {

reflect::Registry& Reg() { return reflect::Registry::Instance(); }

// ---- Comparing values ---------------------------------------------------------------------------------

// Texts compare as the invariant culture does (the root collation of Unicode), not by code units.
int CompareTexts(const std::string& a, const std::string& b) {
    // The collator is created on the first call and shared by all later ones. If ICU cannot make
    // it, the pointer stays null and every comparison takes the plain string fallback below, so a
    // sort still works but orders by bytes.
    static std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(c) : nullptr;
    }();
    if (!collator) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(a, b, status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Needs only operator<, and gives -1, 0 or 1; two values of which neither is less count as equal.
template <class T> int Order(const T& a, const T& b) { return a < b ? -1 : b < a ? 1 : 0; }

// Widening to 128 bits lets signed and unsigned values share one order: -1 stays below
// 18446744073709551615, which a cast to either 64-bit type would get wrong.
__int128 IntegerOf(const Value& v) {
    return v.tag() == Tag::UInt64 ? static_cast<__int128>(v.RawUInt()) : static_cast<__int128>(v.RawInt());
}

// C#'s default order: null first; numbers by value (NaN before every other number); texts by the
// invariant culture; characters by code; false before true; values of one enumeration by number.
int DefaultCompare(const Value& a, const Value& b) {
    bool aNull = a.IsNull(), bNull = b.IsNull();
    if (aNull || bNull) return aNull == bNull ? 0 : aNull ? -1 : 1;
    if (NumberFormat::IsNumber(a) && NumberFormat::IsNumber(b)) {
        // The cases run from exact to approximate: two integers compare without rounding, two
        // decimals by decimal arithmetic, and only mixed or floating pairs go through double.
        if (a.IsInteger() && b.IsInteger()) return Order(IntegerOf(a), IntegerOf(b));
        if (a.tag() == Tag::Decimal && b.tag() == Tag::Decimal) return DecimalMath::Compare(a.AsDecimal(), b.AsDecimal());
        double x = TypeConversions::ToDouble(a), y = TypeConversions::ToDouble(b);
        // NaN needs its own branch because it is neither less nor greater than anything, so Order
        // would call it equal to every number. Here two NaNs give 0, and NaN against 5 gives -1.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? -1 : 1;
        return Order(x, y);
    }
    // Values of different kinds, such as a text and a number, skip the switch and reach the throw,
    // as do members of two different enumerations.
    if (a.tag() == b.tag()) {
        switch (a.tag()) {
            case Tag::String: return CompareTexts(a.AsString(), b.AsString());
            case Tag::Char: return Order(a.AsChar(), b.AsChar());
            case Tag::Bool: return Order(a.AsBool(), b.AsBool());
            case Tag::Enum:
                if (a.EnumType() == b.EnumType()) return Order(a.RawInt(), b.RawInt());
                break;
            default: break;
        }
    }
    throw ScriptError("Cannot compare " + TypeName(a.GetType()) + " with " + TypeName(b.GetType()) +
                      ": at least one object must implement IComparable.");
}

// The sign of what a comparison function gave.
int SignOf(const Value& r) {
    // A floating result is judged before any conversion to integer, so 0.5 counts as 1 and is not
    // cut to 0. NaN fails both tests and gives 0.
    if (r.IsFloating()) {
        double d = TypeConversions::ToDouble(r);
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    int64_t n = TypeConversions::ToInt64(r);
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// ---- List.Sort ----------------------------------------------------------------------------------------

using Comparison = std::function<int(const Value&, const Value&)>;

[[noreturn]] void InconsistentComparer() {
    throw ScriptError(
        "Unable to sort because the comparison returns inconsistent results: a value does not compare equal to "
        "itself, or one value compared to another gives different results.");
}

// Sorts the caller's vector in place through a reference, so the vector must outlive the sorter.
// The order is not stable: where equal elements end depends on the size threshold, the pivot
// choice and the sequence of swaps, so changing any of these changes visible results.
class Sorter {
public:
    Sorter(std::vector<Value>& keys, Comparison compare) : _keys(keys), _compare(std::move(compare)) {}

    void Sort() {
        // The last argument limits how many partitions may nest: 100 elements have a bit width of
        // 7, so the limit is 14.
        if (_keys.size() > 1)
            IntroSort(0, static_cast<int>(_keys.size()), 2 * static_cast<int>(std::bit_width(_keys.size())));
    }

private:
    static constexpr int INSERTION_SORT_SIZE = 16;

    int Compare(int i, int j) { return _compare(_keys[static_cast<size_t>(i)], _keys[static_cast<size_t>(j)]); }
    void Swap(int i, int j) { std::swap(_keys[static_cast<size_t>(i)], _keys[static_cast<size_t>(j)]); }
    void SwapIfGreater(int i, int j) {
        if (Compare(i, j) > 0) Swap(i, j);
    }
    Value& At(int i) { return _keys[static_cast<size_t>(i)]; }

    // Sorts [lo, lo + size).
    void IntroSort(int lo, int size, int depthLimit) {
        while (size > 1) {
            if (size <= INSERTION_SORT_SIZE) {
                if (size == 2) return SwapIfGreater(lo, lo + 1);
                // Three compare-and-swap steps are enough for three elements: 3,2,1 becomes 2,3,1,
                // then 1,3,2, then 1,2,3.
                if (size == 3) {
                    SwapIfGreater(lo, lo + 1);
                    SwapIfGreater(lo, lo + 2);
                    SwapIfGreater(lo + 1, lo + 2);
                    return;
                }
                return InsertionSort(lo, size);
            }
            // Repeated lopsided partitions use up the limit; heap sort then finishes the range,
            // which keeps the worst case at n log n.
            if (depthLimit == 0) return HeapSort(lo, size);
            --depthLimit;
            int p = PickPivotAndPartition(lo, size);
            // The right part is sorted by recursion and the left part by the next turn of the
            // loop. The pivot at offset p is already in place and belongs to neither: with size 20
            // and p = 7, the right part has 12 elements and the left 7.
            IntroSort(lo + p + 1, size - (p + 1), depthLimit);
            size = p;
        }
    }

    // Returns the pivot's final offset from lo, not an index into the vector. The caller passes
    // more than 16 elements, so first, middle and last are distinct. After ordering these three,
    // the middle one is the pivot and the last is already not less than it.
    int PickPivotAndPartition(int lo, int size) {
        int hi = size - 1;
        int middle = hi >> 1;
        SwapIfGreater(lo, lo + middle);
        SwapIfGreater(lo, lo + hi);
        SwapIfGreater(lo + middle, lo + hi);
        Value pivot = At(lo + middle);
        // The pivot is parked just before the last element, out of the way of the scans. For size
        // 17 it moves from offset 8 to 15, and the scans start from 0 and 15, stepping before they
        // compare.
        Swap(lo + middle, lo + hi - 1);
        int left = 0, right = hi - 1;
        while (left < right) {
            do {
                // With a consistent comparison this scan stops at the parked pivot at the latest,
                // and the other at the first element. A script's comparison may break that, so the
                // bounds are tested before each read.
                if (++left >= size) InconsistentComparer();
            } while (_compare(At(lo + left), pivot) < 0);
            do {
                if (--right < 0) InconsistentComparer();
            } while (_compare(pivot, At(lo + right)) < 0);
            if (left >= right) break;
            Swap(lo + left, lo + right);
        }
        // The left scan stopped at an element not less than the pivot, so exchanging the two puts
        // the pivot between the parts.
        if (left != hi - 1) Swap(lo + left, lo + hi - 1);
        return left;
    }

    void HeapSort(int lo, int n) {
        // Heap nodes count from 1: node i lies at lo + i - 1 and its children are 2i and 2i + 1.
        // Starting at the last parent builds a heap with the largest on top; the second loop moves
        // that top to the end and repairs the shorter heap.
        for (int i = n >> 1; i >= 1; --i) DownHeap(lo, i, n);
        for (int i = n; i > 1; --i) {
            Swap(lo, lo + i - 1);
            DownHeap(lo, 1, i - 1);
        }
    }

    void DownHeap(int lo, int i, int n) {
        // The sinking value is held aside while larger children move up, and is written once where
        // it comes to rest.
        Value d = At(lo + i - 1);
        while (i <= n >> 1) {
            int child = 2 * i;
            // The test child < n keeps a missing right child from being read: with n = 6, node 3
            // has only child 6.
            if (child < n && _compare(At(lo + child - 1), At(lo + child)) < 0) ++child;
            if (!(_compare(d, At(lo + child - 1)) < 0)) break;
            At(lo + i - 1) = At(lo + child - 1);
            i = child;
        }
        At(lo + i - 1) = d;
    }

    void InsertionSort(int lo, int size) {
        for (int i = 0; i < size - 1; ++i) {
            Value t = At(lo + i + 1);
            int j = i;
            // The strict comparison stops at an equal element, so equal elements keep their order
            // within this range. The copy in t is needed because the first shift overwrites its
            // slot.
            while (j >= 0 && _compare(t, At(lo + j)) < 0) {
                At(lo + j + 1) = At(lo + j);
                --j;
            }
            At(lo + j + 1) = t;
        }
    }

    std::vector<Value>& _keys;
    Comparison _compare;
};

// The sort works on a copy of the elements and writes back only after it succeeds, so a comparison
// that throws leaves the sort's partial order out of the list.
void SortList(const reflect::Value& list, Comparison compare) {
    size_t n = Generics::Count(list);
    std::vector<Value> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i) keys.push_back(Value::FromReflect(Generics::Get(list, i)));
    // The estimated work is charged before sorting starts: 1000 elements have a bit width of 10
    // and cost 10000.
    run::ChargeWork(n * static_cast<size_t>(std::bit_width(n)));
    try {
        Sorter(keys, std::move(compare)).Sort();
    } catch (const ScriptLimitError&) {
        // A limit error passes through unchanged; the handler below would turn it into an ordinary
        // script error.
        throw;
    } catch (const std::exception& e) {
        throw ScriptError("Failed to compare two elements in the list.", CaptureInner(e));
    }
    for (size_t i = 0; i < n; ++i) Generics::SetAt(list, i, keys[i].ToReflect());
}

// ---- KeyValuePair -------------------------------------------------------------------------------------

// What a KeyValuePair value holds.
struct KeyValueBox {
    reflect::Value key;
    reflect::Value value;
};

struct PairTypes {
    const Type* key;
    const Type* value;
};

// Maps each closed pair type to its key and value types. ClosedPair fills it, and Entries uses it
// to recognise a pair type and to learn what to convert to.
std::unordered_map<const Type*, PairTypes>& ClosedPairs() {
    static std::unordered_map<const Type*, PairTypes> pairs;
    return pairs;
}

const Type* KeyValuePairDefinition() {
    static const Type* t = [] {
        Type& d = Reg().NewRuntimeType();
        Type::Setup s{d};
        s.Name("QuorScript.KeyValuePair`2");
        s.SetKind(Kind::Class);
        s.SetRegistered();
        s.SetScriptable(true);
        Reg().Publish(d);
        return &d;
    }();
    return t;
}
// Forces the definition to be made during static initialisation instead of at the first request
// for a pair.
const bool DEFINITION_MADE = (KeyValuePairDefinition(), true);

// One set of operations serves all closed pairs, since they share the KeyValueBox layout; load and
// store receive the actual type as self.
reflect::TypeOps PairOps() {
    reflect::TypeOps ops;
    using B = KeyValueBox;
    ops.size = sizeof(B);
    ops.newDefault = []() -> void* { return new B(); };
    ops.newCopy = [](const void* p) -> void* { return new B(*static_cast<const B*>(p)); };
    ops.destroy = [](void* p) { delete static_cast<B*>(p); };
    ops.copyAssign = [](void* d, const void* s) { *static_cast<B*>(d) = *static_cast<const B*>(s); };
    ops.moveAssign = [](void* d, void* s) { *static_cast<B*>(d) = std::move(*static_cast<B*>(s)); };
    ops.load = [](const Type* self, const void* p) {
        return reflect::Value(reflect::StructBox(self, new B(*static_cast<const B*>(p))));
    };
    ops.store = [](const Type* self, void* p, const reflect::Value& v) {
        auto* box = v.TryGet<reflect::StructBox>();
        // Types are compared by pointer before the cast, so a box of another closed pair is
        // refused even though its layout is the same.
        if (!box || box->type() != self) throw reflect::Error("a " + self->fullName() + " was expected");
        *static_cast<B*>(p) = *static_cast<const B*>(box->data());
    };
    return ops;
}

void AddPairField(Type& t, const char* name, const Type* type, reflect::Value KeyValueBox::*member) {
    auto f = std::make_unique<reflect::Field>();
    f->name = name;
    f->declaringType = &t;
    f->type = type;
    f->scriptable = true;
    f->serialized = false;
    // The captured member pointer selects key or value, and the getter returns a copy of it.
    f->get = [member](const void* p) { return static_cast<const KeyValueBox*>(p)->*member; };
    Type::Setup{t}.AddField(std::move(f));
}

std::string Text(const reflect::Value& v) { return TypeConversions::ToText(Value::FromReflect(v)); }

const Type* ClosedPair(const Type* key, const Type* value) {
    static std::map<std::pair<const Type*, const Type*>, const Type*> made;
    // The same two arguments must give the same Type pointer each time, because store and the
    // lookup in ClosedPairs go by identity.
    auto it = made.find({key, value});
    if (it != made.end()) return it->second;
    Type& t = Reg().NewRuntimeType();
    Type::Setup s{t};
    s.Name("KeyValuePair<" + key->fullName() + "," + value->fullName() + ">");
    s.SetKind(Kind::Struct);
    s.SetRegistered();
    s.SetScriptable(true);
    s.Ops() = PairOps();
    s.SetToText([](const void* p) {
        auto* b = static_cast<const KeyValueBox*>(p);
        return "[" + Text(b->key) + ", " + Text(b->value) + "]";
    });
    AddPairField(t, "Key", key, &KeyValueBox::key);
    AddPairField(t, "Value", value, &KeyValueBox::value);
    ClosedPairs()[&t] = {key, value};
    made[{key, value}] = &t;
    return &t;
}

}  // namespace

namespace host {

void AddListMembers(Type& t) {
    const Type* v = Reg().Void();
    AddMethod(t, {"Sort", v, {}, [](void* p, Args) {
                      SortList(Self(p), DefaultCompare);
                      return reflect::Value();
                  }});
    // The comparison runs like an event callback, in the global script context.
    AddMethod(t, {"Sort", v, {Reg().FunctionType()}, [](void* p, Args a) {
                      Value fn = Value::FromReflect(a[0]);
                      // This check comes before the list is read, so a missing function fails even
                      // for an empty list.
                      if (fn.tag() != Tag::Function)
                          throw ScriptError("Value cannot be null. (Parameter 'comparison')");
                      SortList(Self(p), [fn](const Value& x, const Value& y) {
                          Value both[2] = {x, y};
                          return SignOf(fn.AsFunction()->Call(ScriptContext::GlobalContext(), both));
                      });
                      return reflect::Value();
                  }});
}

}  // namespace host

const Type* HostMembers::MakeGeneric(const Type* definition, std::span<const Type* const> args) {
    // Null tells the caller that this is not a pair definition with two arguments.
    if (definition != KeyValuePairDefinition() || args.size() != 2) return nullptr;
    return ClosedPair(args[0], args[1]);
}

std::vector<Value> HostMembers::Entries(const Value& map, const Type* wanted) {
    const Type* mapType = map.GetType();
    // When the wanted type is not a known closed pair, the entries get text keys and the map's own
    // element type, or the root object type if it has none.
    auto known = ClosedPairs().find(wanted);
    const Type* pairType = known != ClosedPairs().end()
                               ? wanted
                               : ClosedPair(Reg().String(), mapType && mapType->elementType() ? mapType->elementType()
                                                                                               : Reg().ObjectRoot());
    // The lookup cannot miss: the type was either just found in this table or came from
    // ClosedPair, which records what it makes.
    PairTypes types = ClosedPairs().at(pairType);
    const auto& items = map.Box().Get<std::shared_ptr<reflect::ValueMap>>()->items;
    run::ChargeWork(items.size());
    std::vector<Value> out;
    out.reserve(items.size());
    for (const auto& [key, value] : items) {
        // The map's keys are texts, so each is converted to the pair's key type, and the value
        // likewise, before the box is made.
        auto* box = new KeyValueBox{TypeConversions::ConvertType(Value::String(key), types.key).ToReflect(),
                                    TypeConversions::ConvertType(Value::FromReflect(value), types.value).ToReflect()};
        out.push_back(Value::FromReflect(reflect::Value(reflect::StructBox(pairType, box))));
    }
    return out;
}

}  // namespace script
