#pragma once
// Buffered token stream over a lexer: pulls tokens on demand and lets the parser look ahead over and
// consume the tokens of the default channel. The default-channel tokens are kept by their position among
// themselves (the parse tree refers to them); the hidden ones are kept too, by token index, unless the
// stream is told to drop them (the script compiler's parses do: nothing reads them there).

#include "script/grammar/CorvelLexer.h"
#include "script/grammar/Token.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace script {

class TokenStream {
public:
    enum class Hidden { Keep, Drop };

    explicit TokenStream(CorvelLexer& lexer, Hidden hidden = Hidden::Keep)
        : _lexer(lexer), _keepAll(hidden == Hidden::Keep) {}
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // The k-th default-channel token from the current position (k >= 1); the end-of-input token past the end.
    // LT(-1) is the last token consumed (null before the first).
    const Token& LT(int32_t k) {
        int32_t want = _position + k - 1;
        if (k > 0 && want < _visibleCount) return Visible(want);
        return LTSlow(k);
    }
    const Token* Previous() const {
        if (_position == 0) return nullptr;
        int32_t i = std::min(_position, _visibleCount) - 1;
        return i >= 0 ? &Visible(i) : nullptr;
    }
    int32_t LA(int32_t k) { return LT(k).type; }
    // Consumes the current default-channel token (never moves past the end-of-input token).
    const Token& Consume() {
        const Token& t = LT(1);
        if (t.type != tok::TOKEN_EOF) ++_position;
        return t;
    }

    // Position among the default-channel tokens; Seek returns to a position seen before.
    int32_t Index() const { return _position; }
    void Seek(int32_t position) { _position = position; }

    // The default-channel tokens pulled so far by position (the end-of-input token last, once reached).
    const Token& Visible(int32_t position) const { return _visible[position >> CHUNK_BITS][position & CHUNK_MASK]; }
    int32_t VisibleCount() const { return _visibleCount; }

    // Every token pulled so far, hidden ones included, by token index. A stream that drops hidden tokens
    // answers for default-channel ones only (for the index of a hidden one, with the next token it kept).
    const Token& Get(int32_t tokenIndex) const;
    int32_t Size() const { return _size; }
    // Pulls the rest of the text.
    void Fill();
    // Lets the default-channel tokens before `position` go (whole chunks of them; the first chunk stays, as
    // the start of a tree that has read nothing is there): their chunks take the tokens pulled next, so a
    // stream read and released as it goes holds a few chunks only. Released tokens must not be read again.
    // Only for a stream that drops hidden tokens; otherwise it does nothing.
    void Release(int32_t position);
    // Moves to the end-of-input token.
    void SeekToEnd();

private:
    bool PullVisible();
    const Token& LTSlow(int32_t k);
    // Chunks are raw storage; each token is made in its slot when it is appended.
    struct ChunkDelete {
        void operator()(Token* chunk) const { ::operator delete(chunk); }
    };
    using Chunk = std::unique_ptr<Token[], ChunkDelete>;
    Token& Append(std::vector<Chunk>& chunks, int32_t count);

    static constexpr int32_t CHUNK_BITS = 12;
    static constexpr int32_t CHUNK_MASK = (1 << CHUNK_BITS) - 1;

    CorvelLexer& _lexer;
    bool _keepAll;
    // Fixed-size chunks, so that tokens never move: the parse tree points at them.
    std::vector<Chunk> _visible;
    std::vector<Chunk> _all;  // every token, when hidden ones are kept
    int32_t _visibleCount = 0;
    int32_t _size = 0;
    int32_t _position = 0;
    // Chunks below this one are released (the first one never is), their storage kept in `_spare` for
    // the next: freeing and asking for them again would have the allocator hand the memory back to the
    // system and take it again, page by page.
    int32_t _releasedChunks = 1;
    std::vector<Chunk> _spare;
    bool _ended = false;
};

}  // namespace script
