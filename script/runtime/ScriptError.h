#pragma once
// The failure of a script: a message, and the error that caused it when one failure wraps another.

#include <memory>
#include <stdexcept>
#include <string>

namespace script {

class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
    ScriptError(const std::string& message, std::shared_ptr<std::exception> inner)
        : std::runtime_error(message), _inner(std::move(inner)) {}

    const std::exception* inner() const { return _inner.get(); }
    // The message followed by the messages of the inner errors (" ---> " between them).
    std::string FullMessage() const;
    // Limit errors (step budget, call depth) are not reported once per node on their way out.
    virtual bool IsLimit() const { return false; }

private:
    std::shared_ptr<std::exception> _inner;
};

// The run went over its step budget or its call depth.
class ScriptLimitError : public ScriptError {
public:
    using ScriptError::ScriptError;
    bool IsLimit() const override { return true; }
};

// A copy of any exception as a shared inner error.
std::shared_ptr<std::exception> CaptureInner(const std::exception& e);

[[noreturn]] void ThrowNull(const std::string& what);

}  // namespace script
