#include "script/grammar/TokenStream.h"

#include <algorithm>

namespace script {

Token& TokenStream::Append(std::vector<Chunk>& chunks, int32_t count) {
    if ((count & CHUNK_MASK) == 0) {
        if (!_spare.empty()) {
            chunks.push_back(std::move(_spare.back()));
            _spare.pop_back();
        } else {
            chunks.emplace_back(static_cast<Token*>(::operator new(sizeof(Token) * (CHUNK_MASK + 1))));
        }
    }
    return *new (chunks.back().get() + (count & CHUNK_MASK)) Token;
}

bool TokenStream::PullVisible() {
    if (_ended) return false;
    // The lexer writes each token straight into its place: the next visible slot (or, when hidden tokens
    // are kept, the next slot of all, a visible one then copied).
    Token& visible = Append(_visible, _visibleCount);
    if (_keepAll) {
        while (true) {
            Token& t = Append(_all, _size);
            _lexer.Next(t);
            ++_size;
            if (t.type == tok::TOKEN_EOF || t.channel == DEFAULT_CHANNEL) {
                visible = t;
                break;
            }
        }
    } else {
        _lexer.NextVisible(visible);
        _size = visible.tokenIndex + 1;
    }
    ++_visibleCount;
    _ended = visible.type == tok::TOKEN_EOF;
    return true;
}

const Token& TokenStream::LTSlow(int32_t k) {
    if (k < 0) {
        static const Token NONE{};
        const Token* p = Previous();
        return p ? *p : NONE;
    }
    int32_t want = _position + (k > 0 ? k - 1 : 0);
    while (_visibleCount <= want && PullVisible()) {}
    return Visible(std::min(want, _visibleCount - 1));  // past the end: the end-of-input token
}

const Token& TokenStream::Get(int32_t tokenIndex) const {
    if (_keepAll) return _all[tokenIndex >> CHUNK_BITS][tokenIndex & CHUNK_MASK];
    static const Token NONE{};
    if (_visibleCount == 0) return NONE;
    // Default-channel tokens are in token-index order: find the one with this index.
    int32_t low = 0, high = _visibleCount - 1;
    while (low < high) {
        int32_t middle = (low + high) / 2;
        if (Visible(middle).tokenIndex < tokenIndex)
            low = middle + 1;
        else
            high = middle;
    }
    return Visible(low);
}

void TokenStream::Fill() {
    while (PullVisible()) {}
}

void TokenStream::Release(int32_t position) {
    if (_keepAll) return;
    int32_t end = std::min(position, _visibleCount) >> CHUNK_BITS;  // chunks wholly before `position`
    for (; _releasedChunks < end; ++_releasedChunks) _spare.push_back(std::move(_visible[_releasedChunks]));
}

void TokenStream::SeekToEnd() {
    Fill();
    _position = _visibleCount - 1;
}

}  // namespace script
