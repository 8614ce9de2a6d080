// Parse-tree nodes and their storage.
//
// Sections: storage; navigation (children, parent); tokens and text; error nodes and the tree dump.

#include "script/grammar/ParseTree.h"

#include "script/grammar/TokenStream.h"
#include "script/grammar/Utf.h"

#include <algorithm>
#include <new>

namespace script {

// ---------------------------------------------------------------------------------------------------------
// Storage

namespace {

// Chunks of finished parses are kept (up to 4 MB per thread) for the next parse, so that the many small
// compiles of a configuration reuse memory that is already in place.
constexpr size_t CACHED_CHUNKS = 64;

// The destructor runs when the thread ends. The aligned delete must pass the same alignment as the
// aligned new in AcquireChunk.
struct ChunkCache {
    std::vector<void*> chunks;
    ~ChunkCache() {
        for (void* chunk : chunks) ::operator delete(chunk, std::align_val_t(TreeStorage::CHUNK_BYTES));
    }
};

// One cache per thread, so no lock is needed; a chunk goes to the cache of the thread that
// destroys its storage.
ChunkCache& Cache() {
    thread_local ChunkCache cache;
    return cache;
}

// The chunk must be aligned to its own size, because ParseTree::Storage and Index mask a node's
// address to reach the chunk header. A reused chunk still holds old nodes, which StartChunk and
// Add write over.
void* AcquireChunk() {
    auto& chunks = Cache().chunks;
    if (chunks.empty()) return ::operator new(TreeStorage::CHUNK_BYTES, std::align_val_t(TreeStorage::CHUNK_BYTES));
    void* chunk = chunks.back();
    chunks.pop_back();
    return chunk;
}

void ReleaseChunk(void* chunk) {
    auto& chunks = Cache().chunks;
    if (chunks.size() < CACHED_CHUNKS)
        chunks.push_back(chunk);
    else
        ::operator delete(chunk, std::align_val_t(TreeStorage::CHUNK_BYTES));
}

}  // namespace

// The stream is held by reference and must outlive the storage: nodes keep only token positions
// and look them up there.
TreeStorage::TreeStorage(TokenStream& tokens) : _tokens(tokens) {}

// Released chunks may be filled by the next parse on this thread, so no node pointer may be used
// after this.
TreeStorage::~TreeStorage() {
    for (void* chunk : _chunks) ReleaseChunk(chunk);
}

// Add calls this when _end is a multiple of 8192. With _end at 8192 the header goes into chunk 1
// with first = 8192, and the next node is number 8194.
void TreeStorage::StartChunk() {
    uint32_t chunk = _end >> SLOT_BITS;
    // After a Rollback the chunk may already be there; it is then reused and only its header is
    // written again.
    if (chunk == _chunks.size()) _chunks.push_back(AcquireChunk());
    new (_chunks[chunk]) ChunkHeader{this, _end, 0};
    _end += HEADER_SLOTS;
}

uint32_t TreeStorage::AddList(const uint32_t* children, uint32_t count, bool withCount) {
    uint32_t total = count + (withCount ? 1 : 0);
    uint32_t* list;
    uint32_t at;
    // A list of exactly 16384 entries still fits a list chunk; a longer one gets its own block,
    // and BIG_LIST in the returned number tells List where to look.
    if (total > LIST_MASK + 1) {
        at = BIG_LIST | static_cast<uint32_t>(_bigLists.size());
        list = _bigLists.emplace_back(new uint32_t[total]).get();
    } else {
        // With _listEnd at 16380 and 6 entries to add, the list would end past 16384, so _listEnd
        // moves to 16384, the start of chunk 1, and four entries stay unused.
        if ((_listEnd & LIST_MASK) + total > LIST_MASK + 1)
            _listEnd = (_listEnd | LIST_MASK) + 1;  // on to the next chunk
        if ((_listEnd >> LIST_BITS) == _listChunks.size()) _listChunks.emplace_back(new uint32_t[LIST_MASK + 1]);
        at = _listEnd;
        list = _listChunks[at >> LIST_BITS].get() + (at & LIST_MASK);
        _listEnd += total;
    }
    // The returned position is that of the count, so readers of a LISTED rule find child i at
    // list[1 + i].
    if (withCount) *list++ = count;
    for (uint32_t i = 0; i < count; ++i) list[i] = children[i];  // mostly one to three
    return at;
}

// The mark must come from this storage, and nodes added after it must no longer be used: their
// slots and list entries are written over by later additions, and their big lists are freed here.
void TreeStorage::Rollback(const Mark& mark) {
    _end = mark.nodes;  // the chunks stay for what comes next
    _listEnd = mark.lists;
    _bigLists.resize(mark.bigLists);
}

// Token, text and position share one index across the three containers. The deques keep their
// elements in place as they grow, so the token's pointer to its view stays valid. The view is
// taken only after the text has moved in, since a short string's characters can lie inside the
// string object itself.
uint32_t TreeStorage::AddMadeToken(const Token& token, std::u16string text, int32_t currentPosition) {
    MadeText& stored = _madeTexts.emplace_back();
    stored.chars = std::move(text);
    stored.view = stored.chars;
    Token& made = _madeTokens.emplace_back(token);
    made.SetOwnText(&stored.view);
    _madePositions.push_back(currentPosition);
    return static_cast<uint32_t>(_madeTokens.size() - 1) | ParseTree::MADE_TOKEN;
}


// ---------------------------------------------------------------------------------------------------------
// Navigation

// Children are numbered in text order and each child's subtree comes right before it, so the child whose
// subtree holds a node is the first child numbered at or after it.
const ParseTree* ParseTree::GetParent() const {
    const TreeStorage& storage = Storage();
    const uint32_t self = Index();
    uint32_t at = storage.Root();
    if (self == at || self >= storage.End()) return nullptr;
    while (true) {
        const ParseTree* node = storage.At(at);
        uint32_t child;
        if (node->Shape() == ONE_CHILD) {
            child = TreeStorage::Previous(at);
        } else if (node->Shape() == SEVERAL_CHILDREN) {
            const uint32_t* list = storage.List(node->_value);
            // The list leaves out the last child, hence the minus one. For a rule 7 with children
            // 3, 4 and 6 it holds 3 and 4; a search for 5 runs off the end and goes on to 6, whose
            // subtree holds 5.
            const uint32_t* end = list + (node->_bits >> COUNT_SHIFT) - 1;
            const uint32_t* found = std::lower_bound(list, end, self);
            child = found == end ? TreeStorage::Previous(at) : *found;
        } else if (node->Shape() == LISTED_CHILDREN) {
            const uint32_t* list = storage.List(node->_value);
            const uint32_t* found = std::lower_bound(list + 1, list + 1 + list[0], self);
            if (found == list + 1 + list[0]) return nullptr;
            child = *found;
        } else {
            return nullptr;
        }
        if (child == self) return node;
        // Only a child taken as the node just before its rule can be numbered below self; self is
        // then not in the tree under the root.
        if (child < self) return nullptr;
        at = child;
    }
}

const ParseTree* ParseTree::GetChild(size_t i, Rule rule) const {
    const ParseTree* c = GetChild(i);
    return c && c->Is(rule) ? c : nullptr;
}

const Token* ParseTree::GetChildToken(size_t i) const {
    const ParseTree* c = GetChild(i);
    return c && c->IsTerminal() ? c->GetToken() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Tokens and text



// The last token read for the node: the last token of the stream among its leaves, else (a rule that read
// none) the token before its start.
const Token* ParseTree::GetStop() const {
    if (!IsRule()) return GetToken();
    const TreeStorage& storage = Storage();
    uint32_t first = Index();
    // Following first children down gives the lowest number in the subtree, so the subtree is
    // exactly the numbers from first to this node.
    for (const ParseTree* node = this; node->IsRule() && node->Shape() != NO_CHILD;) {
        node = node->GetChild(0);
        first = node->Index();
    }
    // Going backwards, the first leaf that is not made up is the last one read. Error nodes for
    // skipped tokens count too.
    for (uint32_t at = Index(); at > first;) {
        at = TreeStorage::Previous(at);
        const ParseTree* node = storage.At(at);
        if (!node->IsRule() && !(node->_value & MADE_TOKEN)) return node->GetToken();
    }
    // Also reached when all leaves were made up by repairs. A start at position 0 has no token
    // before it and gives null.
    int32_t before = StartPosition() - 1;
    return before >= 0 ? &storage.Tokens().Visible(before) : nullptr;
}


std::string ParseTree::ClassStem() const { return IsRule() ? ContextClassStem(GetRule(), GetAlt()) : std::string(); }

// Appends to one shared buffer, so no string is built per node; made-up tokens add their text as
// well.
void ParseTree::AppendText(std::u16string& out) const {
    if (!IsRule()) {
        out.append(GetToken()->text);
        return;
    }
    size_t n = ChildCount();
    for (size_t i = 0; i < n; ++i) GetChild(i)->AppendText(out);
}

std::u16string ParseTree::GetText() const {
    std::u16string out;
    AppendText(out);
    return out;
}

std::string ParseTree::GetTextUtf8() const { return Utf16ToUtf8(GetText()); }

// ---------------------------------------------------------------------------------------------------------
// Error nodes and the tree dump

namespace {

// Only error nodes are collected: a rule that failed without leaving one below it does not show up
// here.
void CollectErrors(const ParseTree* node, std::vector<const ParseTree*>& out) {
    if (node->IsError()) {
        out.push_back(node);
        return;
    }
    for (size_t i = 0; i < node->ChildCount(); ++i) CollectErrors(node->GetChild(i), out);
}

void Dump(const ParseTree* node, bool verbose, int indent, std::string& out) {
    if (!node->IsRule()) {
        out.append(static_cast<size_t>(indent), ' ');
        out += Utf16ToUtf8(node->GetToken()->text);
        out += '\n';
        return;
    }
    size_t n = node->ChildCount();
    // Without verbose, a chain of one-child rules shrinks to its token's line, and a rule with no
    // children prints nothing.
    if (n > 1 || verbose) {
        out.append(static_cast<size_t>(indent), ' ');
        out += node->GetRuleName();
        out += '\n';
    }
    int childIndent = n > 1 ? indent + 4 : indent;
    for (size_t i = 0; i < n; ++i) Dump(node->GetChild(i), verbose, childIndent, out);
}

}  // namespace

std::vector<const ParseTree*> FindErrorNodes(const ParseTree* node) {
    std::vector<const ParseTree*> out;
    if (node) CollectErrors(node, out);
    return out;
}

std::string DumpTree(const ParseTree* node, bool verbose, int indentLevel) {
    std::string out;
    if (node) Dump(node, verbose, indentLevel, out);
    return out;
}

}  // namespace script
