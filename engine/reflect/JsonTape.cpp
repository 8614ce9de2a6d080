// Sections: the reader (whitespace, literals, numbers, strings, containers); the entry points.
#include "engine/reflect/JsonTape.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/services/TextLimits.h"
#include "engine/services/Utf8.h"

namespace engine::json::tape {

namespace {

// ---- The reader ----

class Reader {
public:
    // The text need not end in a zero byte, so each read is checked against _end first. The reader
    // only appends to the tape, which Parse empties beforehand.
    Reader(std::string_view text, Tape& out)
        : _p(text.data()), _end(text.data() + text.size()), _t(out), _size(text.size()) {}

    // text = ws value ws
    bool Document() {
        // A UTF-8 byte order mark is skipped only at the very start; anywhere else outside a
        // string it fails as an unexpected character.
        if (_end - _p >= 3 && std::string_view(_p, 3) == "\xEF\xBB\xBF") _p += 3;
        SkipSpace();
        if (!ReadValue(0)) return false;
        SkipSpace();
        // Anything left after the top value makes the text invalid, so "1 2" is refused although
        // "1" alone reads well.
        return _p == _end;
    }

private:
    const char* _p;
    const char* _end;
    Tape& _t;
    size_t _size;
    // One stack serves all nesting levels: an inner container takes its own elements off before
    // its parent pushes the next one, so each container's elements lie together at the end when it
    // closes.
    std::vector<Element> _pending;  // elements of the containers being read, innermost last

    void SkipSpace() {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }

    bool Literal(std::string_view word) {
        // What follows the word is not looked at here: "truex" passes, then fails where the caller
        // expects a separator, a closing bracket or the end.
        if (static_cast<size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
        _p += word.size();
        return true;
    }

    // Gives an index, not a reference, because the vector may move its nodes when it grows. A
    // reference taken through the index holds only until the next node is added.
    uint32_t NewNode(Kind kind) {
        _t.nodes.emplace_back().kind = kind;
        return static_cast<uint32_t>(_t.nodes.size() - 1);
    }

    // value = object / array / string / number / "true" / "false" / "null"
    bool ReadValue(int depth) {
        if (_p == _end) return false;
        switch (*_p) {
            case '{': return ReadObject(depth + 1);
            case '[': return ReadArray(depth + 1);
            case '"': {
                std::string_view s;
                if (!ReadString(s)) return false;
                // The node is made only after the string was read. It holds a pointer and a length
                // into either the text or the tape's decoded buffer, so both must stay in place
                // while the node is used.
                Node& n = _t.nodes[NewNode(Kind::string)];
                n.s = s.data();
                n.count = static_cast<uint32_t>(s.size());
                return true;
            }
            case 't':
                if (!Literal("true")) return false;
                _t.nodes[NewNode(Kind::boolean)].b = true;
                return true;
            case 'f':
                if (!Literal("false")) return false;
                _t.nodes[NewNode(Kind::boolean)].b = false;
                return true;
            case 'n':
                if (!Literal("null")) return false;
                NewNode(Kind::null);
                return true;
            default: return ReadNumber();
        }
    }

    // number = [ "-" ] ( "0" / digit1-9 *digit ) [ "." 1*digit ] [ ( "e" / "E" ) [ "-" / "+" ] 1*digit ]
    // Integers are unsigned when not negative; one beyond 64 bits is read as a double, as nlohmann does.
    bool ReadNumber() {
        const char* start = _p;
        auto digit = [this] { return _p < _end && *_p >= '0' && *_p <= '9'; };
        if (_p < _end && *_p == '-') ++_p;
        if (!digit()) return false;
        // After a leading zero no further digit is taken: "012" reads as 0, and the caller then
        // fails on the "1".
        if (*_p == '0')
            ++_p;
        else
            while (digit()) ++_p;
        // Only the spelling decides: "1" is whole, while "1.0" and "1e0" become doubles.
        bool whole = true;
        if (_p < _end && *_p == '.') {
            whole = false;
            ++_p;
            if (!digit()) return false;
            while (digit()) ++_p;
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            whole = false;
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
            if (!digit()) return false;
            while (digit()) ++_p;
        }
        if (whole) {
            if (*start == '-') {
                int64_t v = 0;
                // The node is added only when the number fits, so an overflow leaves no stray node
                // behind and falls through to the double below. "-0" becomes the integer 0 and
                // loses its sign.
                if (std::from_chars(start, _p, v).ec == std::errc()) {
                    _t.nodes[NewNode(Kind::number_integer)].i = v;
                    return true;
                }
            } else {
                uint64_t v = 0;
                // 18446744073709551615 is the largest value kept here; one more is out of range
                // and is read as a double.
                if (std::from_chars(start, _p, v).ec == std::errc()) {
                    _t.nodes[NewNode(Kind::number_unsigned)].u = v;
                    return true;
                }
            }
        }
        double d = 0;
        auto r = std::from_chars(start, _p, d);
        // Beyond a double's range (or below its smallest), nlohmann's own reading decides.
        if (r.ec != std::errc() || r.ptr != _p || !std::isfinite(d)) return false;
        _t.nodes[NewNode(Kind::number_float)].d = d;
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Moves _p only when all four digits are good. "00e9" builds up as 0, 0, 14, then 14 * 16 + 9
    // = 233.
    bool Hex4(uint32_t& out) {
        if (_end - _p < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            int h = Hex(_p[k]);
            if (h < 0) return false;
            out = out * 16 + static_cast<uint32_t>(h);
        }
        _p += 4;
        return true;
    }

    // The well-formed UTF-8 sequence that starts at _p (its lead byte at least 0x80).
    bool Utf8() {
        // Tests the byte k places after the lead, checking the end first, so a sequence cut off by
        // the end of the text fails instead of being read past it.
        auto cont = [this](int k, unsigned lo, unsigned hi) {
            if (_end - _p <= k) return false;
            unsigned c = static_cast<unsigned char>(_p[k]);
            return c >= lo && c <= hi;
        };
        unsigned c = static_cast<unsigned char>(*_p);
        int len = 0;
        // The second byte's range varies with the lead: E0 and F0 start higher to refuse overlong
        // forms, ED stops at 9F to refuse surrogates, and F4 stops at 8F to stay within U+10FFFF.
        // Leads such as C0, C1 and F5 match no branch and leave the length at 0.
        if (c >= 0xC2 && c <= 0xDF)
            len = cont(1, 0x80, 0xBF) ? 2 : 0;
        else if (c == 0xE0)
            len = cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            len = cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        else if (c == 0xED)
            len = cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
        else if (c == 0xF0)
            len = cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            len = cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        else if (c == 0xF4)
            len = cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        _p += len;
        return len > 0;
    }

    // string = quotation-mark *char quotation-mark. A string without escapes is a view of the text; one
    // with escapes is decoded into the tape's buffer.
    bool ReadString(std::string_view& out) {
        ++_p;  // the opening quote
        const char* start = _p;
        while (_p < _end) {
            unsigned char c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                out = std::string_view(start, static_cast<size_t>(_p - start));
                ++_p;
                return true;
            }
            // _p still stands on the backslash; start is handed over so that the plain part
            // already scanned can be copied.
            if (c == '\\') return ReadEscapedString(start, out);
            if (c < 0x20) return false;
            if (c < 0x80)
                ++_p;
            else if (!Utf8())
                return false;
        }
        return false;
    }

    bool ReadEscapedString(const char* start, std::string_view& out) {
        std::string& buf = _t.decoded;
        // Decoded strings are never longer than the text: one reservation keeps every view valid.
        if (buf.empty() && buf.capacity() < _size) buf.reserve(_size);
        // Decoded strings lie one after another in the buffer, this one from begin on. Earlier
        // views point into the same storage, so the buffer must not reallocate; every escape
        // shrinks, for instance "\n" from two bytes to one and a surrogate pair from twelve to
        // four.
        size_t begin = buf.size();
        buf.append(start, static_cast<size_t>(_p - start));
        while (_p < _end) {
            unsigned char c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                out = std::string_view(buf.data() + begin, buf.size() - begin);
                ++_p;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const char* from = _p;
                if (!Utf8()) return false;
                buf.append(from, static_cast<size_t>(_p - from));
                continue;
            }
            if (c != '\\') {
                buf += static_cast<char>(c);
                ++_p;
                continue;
            }
            if (++_p == _end) return false;
            char e = *_p++;
            switch (e) {
                case '"': buf += '"'; break;
                case '\\': buf += '\\'; break;
                case '/': buf += '/'; break;
                case 'b': buf += '\b'; break;
                case 'f': buf += '\f'; break;
                case 'n': buf += '\n'; break;
                case 'r': buf += '\r'; break;
                case 't': buf += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
                    // A high surrogate counts only with a low one escaped right after it.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low = 0;
                        if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return false;
                        _p += 2;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // For D83D and DE00: 0x3D shifted by 10 is 0xF400, the low part is 0x200,
                        // and with 0x10000 that makes 0x1F600. The largest pair gives 0x10FFFF.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(buf, cp);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    // The elements pushed since `mark` become the container's, in the shared list.
    void Close(uint32_t node, size_t mark) {
        // With mark 2 and five pending elements, three belong to this container. If the shared
        // list holds ten, first becomes 10 and count 3, and the pending list shrinks back to two.
        size_t n = _pending.size() - mark;
        Node& c = _t.nodes[node];
        c.first = static_cast<uint32_t>(_t.elements.size());
        c.count = static_cast<uint32_t>(n);
        _t.elements.insert(_t.elements.end(), _pending.begin() + static_cast<std::ptrdiff_t>(mark), _pending.end());
        _pending.resize(mark);
    }

    // array = begin-array [ value *( value-separator value ) ] end-array
    bool ReadArray(int depth) {
        // The depth includes this container, the top one being 1. The check also bounds the
        // recursion between ReadValue and the container readers.
        if (depth > MAX_JSON_DEPTH) return false;
        ++_p;
        // The container's node comes before those of its contents, so the top value is node 0. It
        // is kept as an index because reading the contents grows the node list.
        uint32_t node = NewNode(Kind::array);
        size_t mark = _pending.size();
        SkipSpace();
        if (_p < _end && *_p == ']') {
            ++_p;
            Close(node, mark);
            return true;
        }
        while (true) {
            SkipSpace();
            // The next free index will be the element's own node, since every branch of ReadValue
            // adds the value's node before those inside it. In "[1,[2],3]" the outer array is node
            // 0 and its elements are nodes 1, 2 and 4; node 3 is the inner 2.
            uint32_t element = static_cast<uint32_t>(_t.nodes.size());
            if (!ReadValue(depth)) return false;
            _pending.push_back({{}, element});
            SkipSpace();
            if (_p == _end) return false;
            // After a comma another value must follow: in "[1,]" ReadValue meets the bracket,
            // tries it as a number and fails.
            if (*_p == ',') {
                ++_p;
                continue;
            }
            if (*_p != ']') return false;
            ++_p;
            Close(node, mark);
            return true;
        }
    }

    // object = begin-object [ member *( value-separator member ) ] end-object; member = string ws ":" ws value
    // Keys end up in byte order, the last of a repeated key kept.
    bool ReadObject(int depth) {
        if (depth > MAX_JSON_DEPTH) return false;
        ++_p;
        uint32_t node = NewNode(Kind::object);
        size_t mark = _pending.size();
        SkipSpace();
        if (_p < _end && *_p == '}') {
            ++_p;
            Close(node, mark);
            return true;
        }
        while (true) {
            SkipSpace();
            // Also refuses a comma before the closing brace, because a key must follow each comma.
            if (_p == _end || *_p != '"') return false;
            std::string_view key;
            if (!ReadString(key)) return false;
            SkipSpace();
            if (_p == _end || *_p != ':') return false;
            ++_p;
            SkipSpace();
            uint32_t value = static_cast<uint32_t>(_t.nodes.size());
            if (!ReadValue(depth)) return false;
            _pending.push_back({key, value});
            SkipSpace();
            if (_p == _end) return false;
            if (*_p == ',') {
                ++_p;
                continue;
            }
            if (*_p != '}') return false;
            ++_p;
            // Must come before Close, which copies the elements as they stand into the shared
            // list.
            SortKeys(mark);
            Close(node, mark);
            return true;
        }
    }

    void SortKeys(size_t mark) {
        auto first = _pending.begin() + static_cast<std::ptrdiff_t>(mark);
        auto last = _pending.end();
        // The casts keep the shortcut in step with the full comparison, which orders bytes as
        // unsigned. With a signed char, keys starting above 0x7F would sort before ASCII ones in
        // one case and after them in the other.
        auto less = [](const Element& a, const Element& b) {
            // Byte order, as std::string orders keys; most keys differ in their first letter.
            if (!a.key.empty() && !b.key.empty() && a.key[0] != b.key[0])
                return static_cast<unsigned char>(a.key[0]) < static_cast<unsigned char>(b.key[0]);
            return a.key < b.key;
        };
        // Short objects are sorted by insertion in place. A key moves only past strictly greater
        // ones, so equal keys keep their text order here too, which the removal of repeats relies
        // on.
        if (last - first > 16) {
            std::stable_sort(first, last, less);
        } else {
            for (auto i = first + (first != last); i < last; ++i)
                for (auto j = i; j > first && less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
        }
        // Of a repeated key the last one stays (a stable sort keeps them in text order).
        auto out = first;
        // Sorted members a:1, a:2, b:3 become a:2, b:3: the first is skipped because its neighbour
        // has the same key. The dropped value's nodes stay on the tape with no element pointing to
        // them.
        for (auto i = first; i < last; ++i) {
            if (i + 1 < last && i[1].key == i->key) continue;
            *out++ = *i;
        }
        _pending.erase(out, last);
    }
};

}  // namespace

// ---- The entry point ----

bool Parse(std::string_view text, Tape& out) {
    // Clearing keeps the storage for the next text, but values taken from an earlier parse into
    // this tape are no longer valid.
    out.nodes.clear();
    out.elements.clear();
    out.decoded.clear();
    // A starting guess only: 600 bytes reserve 104 nodes. Nodes and elements are found by index,
    // so growing beyond it does no harm.
    if (out.nodes.capacity() < text.size() / 6) out.nodes.reserve(text.size() / 6 + 4);
    if (out.elements.capacity() < text.size() / 8) out.elements.reserve(text.size() / 8 + 4);
    if (out.decoded.capacity() > text.size() * 4) out.decoded = std::string();
    Reader reader(text, out);
    return reader.Document();
}

// Tries the text directly, then by way of nlohmann's parser. After success the tape may point into
// text or into spare, so both must outlive the reading and stay unchanged. On failure error says
// why.
bool ParseAsDocument(std::string_view text, Tape& out, std::string& spare, std::string& error) {
    // The size limit keeps node indexes, element positions and string lengths within their 32-bit
    // fields.
    if (text.size() < UINT32_MAX && Parse(text, out)) return true;
    if (error = JsonDepthError(text); !error.empty()) return false;
    try {
        // Writing the parsed document out again gives a text with its numbers in a form Parse can
        // take: 1e-400, which Parse turns down, comes back as 0.0.
        spare = nlohmann::json::parse(text).dump();
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
    // Parse empties the tape first, so nothing of the failed first attempt remains.
    if (spare.size() < UINT32_MAX && Parse(spare, out)) return true;
    error = "the text cannot be read";
    return false;
}

// Walks all members, so the cost grows with the object's size. An absent key and a value that is
// no object both give nullopt, whereas a member holding null is still found.
std::optional<Value> Member(const Value& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    std::optional<Value> found;  // a key given twice: the last one, as a parsed document keeps
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() == key) found = it.value();
    return found;
}

}  // namespace engine::json::tape
