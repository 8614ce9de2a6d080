#pragma once
// Buffered token stream over a lexer: pulls tokens on demand, keeps every token (hidden ones too) at its
// token index, and lets the parser look ahead over and consume the tokens of the default channel only.

#include "script/grammar/CorvelLexer.h"
#include "script/grammar/Token.h"

#include <cstdint>
#include <algorithm>
#include <memory>
#include <vector>

namespace script {

class TokenStream {
public:
    explicit TokenStream(CorvelLexer& lexer) : _lexer(lexer) {}
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // The k-th default-channel token from the current position (k >= 1); the end-of-input token past the end.
    // LT(-1) is the last token consumed (null before the first).
    const Token& LT(int32_t k) {
        int32_t want = _position + k - 1;
        if (k > 0 && want < static_cast<int32_t>(_visible.size()))
            return *_visible[want];
        return LTSlow(k);
    }
    const Token* Previous() const {
        if (_position == 0)
            return nullptr;
        int32_t i = std::min(_position, static_cast<int32_t>(_visible.size())) - 1;
        return i >= 0 ? _visible[i] : nullptr;
    }
    int32_t LA(int32_t k) { return LT(k).type; }
    // Consumes the current default-channel token (never moves past the end-of-input token).
    const Token& Consume();

    // Position among the default-channel tokens; Seek returns to a position seen before.
    int32_t Index() const { return _position; }
    void Seek(int32_t position) { _position = position; }

    // Every token pulled so far, hidden ones included, by token index; Fill pulls the rest of the text.
    const Token& Get(int32_t tokenIndex) const { return _chunks[tokenIndex >> CHUNK_BITS][tokenIndex & CHUNK_MASK]; }
    int32_t Size() const { return _size; }
    void Fill();
    // Moves to the end-of-input token.
    void SeekToEnd();

private:
    bool PullVisible();
    const Token& LTSlow(int32_t k);

    static constexpr int32_t CHUNK_BITS = 12;
    static constexpr int32_t CHUNK_MASK = (1 << CHUNK_BITS) - 1;

    CorvelLexer& _lexer;
    std::vector<std::unique_ptr<Token[]>> _chunks; // fixed chunks: the parse tree points at the tokens
    int32_t _size = 0;
    std::vector<const Token*> _visible; // the default-channel tokens, end of input last
    int32_t _position = 0;
    bool _ended = false;
};

} // namespace script
