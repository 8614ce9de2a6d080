#include "script/grammar/TokenStream.h"

namespace script {

bool TokenStream::PullVisible() {
    while (!_ended) {
        Token t = _lexer.NextToken();
        if ((_size & CHUNK_MASK) == 0)
            _chunks.push_back(std::unique_ptr<Token[]>(new Token[CHUNK_MASK + 1]));
        Token& stored = _chunks.back()[_size & CHUNK_MASK];
        stored = t;
        ++_size;
        if (t.type == tok::TOKEN_EOF) {
            _ended = true;
            _visible.push_back(&stored);
            return true;
        }
        if (t.channel == DEFAULT_CHANNEL) {
            _visible.push_back(&stored);
            return true;
        }
    }
    return false;
}

const Token& TokenStream::LTSlow(int32_t k) {
    if (k < 0) {
        static const Token NONE{};
        const Token* p = Previous();
        return p ? *p : NONE;
    }
    int32_t want = _position + (k > 0 ? k - 1 : 0);
    while (static_cast<int32_t>(_visible.size()) <= want && PullVisible()) {
    }
    if (want >= static_cast<int32_t>(_visible.size()))
        want = static_cast<int32_t>(_visible.size()) - 1; // the end-of-input token
    return *_visible[want];
}

const Token& TokenStream::Consume() {
    const Token& t = LT(1);
    if (t.type != tok::TOKEN_EOF)
        ++_position;
    return t;
}

void TokenStream::Fill() {
    while (PullVisible()) {
    }
}

void TokenStream::SeekToEnd() {
    Fill();
    _position = static_cast<int32_t>(_visible.size()) - 1;
}

} // namespace script
