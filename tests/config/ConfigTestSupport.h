// The configuration tests' fixture: the headless engine, Console output of scripts captured, a fresh
// configuration manager, and the named scripts, aliases and step budget reset between tests.
#pragma once

#include <sstream>
#include <string>

#include "config/ConfigManager.h"
#include "config/ReflectionPatcher.h"
#include "engine/core/GameObject.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptEvent.h"
#include "tests/support/EngineFixture.h"

namespace farm::testing {

class ConfigTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        script::ScriptConsole::SetOutput(&out);
        ReflectionPatcher::ClearAliases();
        ConfigScript::ClearNamedScripts();
    }
    void TearDown() override {
        script::ScriptConsole::SetOutput(nullptr);
        script::ScriptLimits::SetStepBudget(script::ScriptLimits::DEFAULT_STEP_BUDGET);
        ReflectionPatcher::ClearAliases();
        ConfigScript::ClearNamedScripts();
        EngineFixture::TearDown();
    }

    // A manager that is not started (no download, no cache), for parsing and applying by hand.
    ConfigManager& Manager() {
        if (!_manager) _manager = engine::GameObject::Create("Config")->AddComponent<ConfigManager>();
        return *_manager;
    }
    // What the scripts wrote since the last call.
    std::string Output() {
        std::string text = out.str();
        out.str("");
        return text;
    }

    std::ostringstream out;

private:
    ConfigManager* _manager = nullptr;
};

}  // namespace farm::testing
