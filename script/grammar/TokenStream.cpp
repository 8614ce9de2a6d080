#include "script/grammar/TokenStream.h"

namespace script {

bool TokenStream::PullVisible() {
    while (!_ended) {
        Token t = _lexer.NextToken();
        _tokens.push_back(t);
        int32_t index = static_cast<int32_t>(_tokens.size()) - 1;
        if (t.type == tok::TOKEN_EOF) {
            _ended = true;
            _visible.push_back(index);
            return true;
        }
        if (t.channel == DEFAULT_CHANNEL) {
            _visible.push_back(index);
            return true;
        }
    }
    return false;
}

const Token& TokenStream::LT(int32_t k) {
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
    return _tokens[_visible[want]];
}

const Token* TokenStream::Previous() const {
    if (_position == 0 || _visible.empty())
        return nullptr;
    int32_t i = _position - 1;
    if (i >= static_cast<int32_t>(_visible.size()))
        i = static_cast<int32_t>(_visible.size()) - 1;
    return &_tokens[_visible[i]];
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
