#pragma once
// Runs script texts for the runtime tests: a fresh script context per test, Console output captured, and a
// failure written as "ERROR: " followed by the whole error message.

#include "tests/support/EngineFixture.h"

#include "script/runtime/Script.h"
#include "script/runtime/ScriptEvent.h"

#include <memory>
#include <sstream>
#include <string>

namespace script::testing {

class ScriptTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ScriptConsole::SetOutput(&_out);
        _context = std::make_unique<ScriptContext>();
    }
    void TearDown() override {
        ScriptConsole::SetOutput(nullptr);
        ScriptLimits::SetStepBudget(ScriptLimits::DEFAULT_STEP_BUDGET);
        ScriptLimits::SetMemoryBudget(ScriptLimits::DEFAULT_MEMORY_BUDGET);
        _context.reset();
        EngineFixture::TearDown();
    }

    // The Console output of the script (lines joined by "\n", no final newline), then "ERROR: message" when
    // it failed to build or run.
    std::string Run(const std::string& text, ScriptContext* context = nullptr) {
        _out.str("");
        std::string failure;
        try {
            Script s(text, Script::Default);
            s.Run(context ? context : _context.get());
        } catch (const ScriptError& e) {
            failure = "ERROR: " + e.FullMessage();
        } catch (const std::exception& e) {
            failure = std::string("ERROR: ") + e.what();
        }
        std::string out = _out.str();
        if (!failure.empty())
            out += failure;
        else if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    ScriptContext& context() { return *_context; }
    std::ostringstream _out;
    std::unique_ptr<ScriptContext> _context;
};

struct Case {
    const char* script;
    const char* expected;  // the exact output, or with a leading "~" a substring of it
};

inline void ExpectCase(const Case& c, const std::string& got) {
    std::string want = c.expected;
    if (!want.empty() && want[0] == '~')
        EXPECT_NE(got.find(want.substr(1)), std::string::npos) << c.script << "\n got: " << got;
    else
        EXPECT_EQ(got, want) << c.script;
}

}  // namespace script::testing
