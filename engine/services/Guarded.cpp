#include "engine/services/Guarded.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "engine/services/Log.h"

namespace engine {

namespace {

// The type of the exception being handled, readable ("int", "std::string"), for throws of non-std types.
std::string CurrentExceptionType() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown type";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

}  // namespace

void LogCurrentException(std::string_view where) noexcept {
    // Logging itself may fail (out of memory): then nothing is said, and still nothing is thrown.
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            Log::Exception(e, where);
        } catch (...) {
            std::string text(where.empty() ? "callback" : where);
            text += ": exception of type ";
            text += CurrentExceptionType();
            text += " (not a std::exception)";
            Log::Write(LogLevel::Exception, text);
        }
    } catch (...) {}
}

}  // namespace engine
