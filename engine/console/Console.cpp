/*
 * Runs lines of text as calls of registered methods. A line typed in the window, passed to Execute
 * or queued with QueueExec goes through ExecuteLine to Run, which splits it into words, finds the
 * command, parses each word to its parameter's type and calls the method on the command's owner.
 * The result returns as text and also goes to the output and the log. Everything shares the one
 * State behind S(). Commands may be registered at any time, but lines are refused until Enable has
 * been called.
 */
#include "engine/console/Console.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <map>

#include <imgui.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/math/AsciiText.h"
#include "engine/services/Log.h"

namespace engine {

using reflect::Kind;
using reflect::Type;
using reflect::Value;

namespace {

struct Command {
    // A CommandBuilder keeps this id and not a pointer, so a builder used after its command was
    // removed finds nothing and changes nothing.
    size_t id;
    // The object the method is called on, and the key by which Unregister and UnregisterAll find
    // the command.
    const void* owner;
    std::shared_ptr<ObjectHandle> handle;  // engine-object owners: the command dies with them
    // Separates an owner registered without a handle, whose commands stay until they are removed,
    // from an object that has since been destroyed.
    bool ownerIsObject;
    std::string name;
    std::unique_ptr<reflect::Method> method;
    std::string help;
    // Keyed by parameter index. The functions are called each time the commands are listed, so the
    // words can change while the game runs.
    std::map<size_t, std::function<std::vector<std::string>()>> choices;

    bool alive() const { return !ownerIsObject || (handle && handle->object); }
};

struct State {
    bool enabled = false;
    bool visible = false;
    size_t nextId = 1;
    // Held by pointer, so the command that Run is executing keeps its address when it registers
    // another and the vector grows.
    std::vector<std::unique_ptr<Command>> commands;
    std::vector<std::string> output;
    std::vector<std::pair<std::string, Console::ExecDone>> queued;
    // For both handlers a negative value means not registered.
    int execHandler = -1;
    int drawHandler = -1;
    std::map<const Type*, std::function<Value(std::string_view)>> parsers;
    // ImGui edits this buffer in place; with the terminator a typed line holds at most 511 bytes.
    char input[512] = {};
    bool scrollToEnd = false;
};

// Created on the first call, so a command registered during another file's static initialisation
// finds the state ready.
State& S() {
    static State s;
    return s;
}

constexpr size_t MAX_OUTPUT = 500;
constexpr int DRAW_ORDER = 900;  // over the game's own panels, inside the window's ImGui frame

Command* FindById(size_t id) {
    for (auto& c : S().commands)
        if (c->id == id) return c.get();
    return nullptr;
}

// Run and Commands call this before they go through the list, so the commands of destroyed objects
// are neither found nor shown.
void DropDead() {
    auto& cs = S().commands;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return !c->alive(); }), cs.end());
}

void AddOutput(std::string line) {
    auto& out = S().output;
    out.push_back(std::move(line));
    // Drops the oldest lines: with 500 held, adding one removes the first.
    if (out.size() > MAX_OUTPUT) out.erase(out.begin(), out.begin() + static_cast<long>(out.size() - MAX_OUTPUT));
    S().scrollToEnd = true;
}

// Has the form name(type parameter, type parameter = default), used both in the help list and in
// error texts.
std::string Usage(const Command& c) {
    std::string s = c.name + "(";
    const auto& ps = c.method->parameters;
    for (size_t i = 0; i < ps.size(); ++i) {
        if (i) s += ", ";
        s += ps[i].type->fullName() + " " + ps[i].name;
        if (ps[i].hasDefault) s += " = " + ps[i].defaultValue.ToString();
    }
    return s + ")";
}

// Words of a line: blanks separate, double quotes group (with \" and \\ inside).
bool Split(std::string_view line, std::vector<std::string>& words, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string word;
        // A quote groups only at the start of a word: a"b c" splits at the blank into a"b and c".
        // An empty pair of quotes gives an empty word, which is how an empty string is passed.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash before any other character is kept as it is, so "a\b" stays a\b.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// One word as a value of the parameter's type.
Value Parse(std::string_view word, const Type* type) {
    // Looked up before the kinds below, so SetParser can also replace the reading of a built-in
    // type.
    if (auto it = S().parsers.find(type); it != S().parsers.end()) return it->second(word);
    // It throws and does not return; the Value return type only lets the cases write return bad().
    // Run turns the error into a usage text.
    auto bad = [&]() -> Value { throw reflect::Error("\"" + std::string(word) + "\" is not a " + type->fullName()); };
    switch (type->kind()) {
        case Kind::Bool:
            if (EqualsIgnoreCase(word, "true") || word == "1" || EqualsIgnoreCase(word, "on") ||
                EqualsIgnoreCase(word, "yes"))
                return Value(true);
            if (EqualsIgnoreCase(word, "false") || word == "0" || EqualsIgnoreCase(word, "off") ||
                EqualsIgnoreCase(word, "no"))
                return Value(false);
            return bad();
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Int64: {
            int64_t n = 0;
            auto r = std::from_chars(word.data(), word.data() + word.size(), n);
            // The whole word has to be used up: 12 passes, while 12x stops at the x and is
            // refused. from_chars also takes no leading blank or plus sign.
            if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return bad();
            return Value(n);
        }
        case Kind::UInt8:
        case Kind::UInt16:
        case Kind::UInt32:
        case Kind::UInt64: {
            uint64_t n = 0;
            // For an unsigned type from_chars accepts no minus sign, so -1 is refused and does not
            // wrap to a large number.
            auto r = std::from_chars(word.data(), word.data() + word.size(), n);
            if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return bad();
            return Value(n);
        }
        case Kind::Float:
        case Kind::Double: {
            double d = 0;
            auto r = std::from_chars(word.data(), word.data() + word.size(), d);
            if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return bad();
            return Value(d);
        }
        case Kind::Char:
            if (word.size() != 1) return bad();
            // Going through unsigned char keeps a byte above 127 from being sign-extended: 0xE9
            // gives 0x00E9 and not 0xFFE9.
            return Value(static_cast<char16_t>(static_cast<unsigned char>(word[0])));
        case Kind::String:
        case Kind::Object: return Value(std::string(word));
        case Kind::Enum: {
            int64_t n = 0;
            if (!type->ParseEnum(word, n)) return bad();
            return Value(reflect::EnumValue{type, n});
        }
        case Kind::Nullable:
            if (word == "null") return Value();
            // Any other word is read as the element type, including by a parser registered for
            // that type.
            return Parse(word, type->elementType());
        default:
            if (type->fromText() && type->ops().newDefault) {
                void* tmp = type->ops().newDefault();
                // Destroys the instance on every way out, a failed read included, unless it is
                // released below.
                std::unique_ptr<void, void (*)(void*)> guard(tmp, type->ops().destroy);
                if (!type->fromText()(word, tmp)) return bad();
                // The guard destroys tmp on return, so this relies on Load copying a struct.
                if (type->kind() == Kind::Struct) return type->Load(tmp);
                Value v = type->Load(tmp);  // a borrowed reference: keep the instance alive with it
                if (auto* r = v.TryGet<reflect::ObjectRef>()) {
                    auto* owned = const_cast<reflect::ObjectRef*>(r);
                    // Ownership passes from the guard to the value, with the same destroy
                    // function, so the instance lives as long as something refers to it.
                    owned->owner = std::shared_ptr<void>(guard.release(), type->ops().destroy);
                }
                return v;
            }
            throw reflect::Error(type->fullName() + " cannot be given in the console");
    }
}

// A line's result text, and whether it ran without error.
struct Outcome {
    std::string text;
    bool ok = true;
};

Outcome Failed(std::string text) { return {std::move(text), false}; }

// Failures come back as text with ok false: wrong quoting, an unknown name, a wrong argument or a
// std::exception from the command. A line of blanks succeeds with no text.
Outcome Run(std::string_view line) {
    std::vector<std::string> words;
    std::string error;
    if (!Split(line, words, error)) return Failed("Error: " + error);
    if (words.empty()) return {};
    DropDead();
    const std::string& name = words[0];
    if (name == "help") {
        std::string out;
        for (const std::string& c : Console::Commands()) out += (out.empty() ? "" : "\n") + c;
        return {out};
    }
    // The newest registration of a name wins; the name's letter case does not matter when unique.
    Command* cmd = nullptr;
    // An exact match is looked for first, and only without one does the second loop ignore case.
    // Both go from the newest back, so with Give and then give registered, GIVE runs give.
    for (auto it = S().commands.rbegin(); it != S().commands.rend() && !cmd; ++it)
        if ((*it)->name == name) cmd = it->get();
    for (auto it = S().commands.rbegin(); it != S().commands.rend() && !cmd; ++it)
        if (EqualsIgnoreCase((*it)->name, name)) cmd = it->get();
    if (!cmd) return Failed("Unknown command: " + name + " (help lists the commands)");

    const auto& params = cmd->method->parameters;
    size_t given = words.size() - 1;
    // Two parameters without a default and one with it accept two or three arguments.
    size_t required = 0;
    for (const auto& p : params)
        if (!p.hasDefault) ++required;
    if (given > params.size() || given < required)
        return Failed("Usage: " + Usage(*cmd) + " (" + std::to_string(given) + " argument" + (given == 1 ? "" : "s") +
                      " given)");
    std::vector<Value> args;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i < given) {
            try {
                // words[0] is the command's name, so argument i is word i + 1.
                args.push_back(Parse(words[i + 1], params[i].type));
            } catch (const std::exception& e) {
                return Failed("Usage: " + Usage(*cmd) + " (" + params[i].name + ": " + e.what() + ")");
            }
        } else {
            // SetDefaults fills from the last parameter backwards, so once the count check has
            // passed, the parameters left over here have a default.
            args.push_back(params[i].defaultValue);
        }
    }
    try {
        Value result = cmd->method->invoker(const_cast<void*>(cmd->owner), args);
        // A void method prints nothing, while a null returned by any other method is still shown
        // as text.
        if (result.tag() == Value::Tag::Null && cmd->method->returnType == reflect::Registry::Instance().Void())
            return {};
        return {result.ToString()};
    } catch (const reflect::Error& e) {
        // An error from the reflection layer is treated as a wrong call and shows the usage; any
        // other exception is reported below as the command's own.
        return Failed("Usage: " + Usage(*cmd) + " (" + e.what() + ")");
    } catch (const std::exception& e) {
        return Failed("Error: " + std::string(e.what()));
    }
}

// Runs a line of the enabled console: the line and its result go to the output and to the log.
Outcome ExecuteLine(std::string_view line) {
    AddOutput("> " + std::string(line));
    Log::Message("Console> " + std::string(line));
    Outcome outcome = Run(line);
    const std::string& result = outcome.text;
    if (!result.empty()) {
        size_t start = 0;
        // The output takes one entry per line, as its limit counts lines, while the log gets the
        // text whole. With <=, a text that ends in a newline adds an empty last line.
        while (start <= result.size()) {
            size_t nl = result.find('\n', start);
            AddOutput(result.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        Log::Message("Console: " + result);
    }
    return outcome;
}

void RunQueued() {
    // The queue is taken away before the loop, so a command that calls QueueExec adds to the
    // emptied list, for a later run, and does not disturb this iteration.
    auto lines = std::move(S().queued);
    S().queued.clear();
    for (const auto& [line, done] : lines) {
        // Checked when the line runs and not when it is queued, so lines can be queued before
        // Enable is called.
        if (!S().enabled) {
            Log::Error("Console: --exec needs --console; not run: " + line);
            if (done) done(line, "--exec needs --console", false);
            continue;
        }
        Outcome outcome = ExecuteLine(line);
        if (done) done(line, outcome.text, outcome.ok);
    }
}

void Draw() {
    if (!S().enabled || !ImGui::GetCurrentContext()) return;
    // Read before the visibility test, since the key also has to open a hidden console.
    if (Input::GetKeyDown(KeyCode::BackQuote)) S().visible = !S().visible;
    if (!S().visible) return;
    ImGui::SetNextWindowSize(ImVec2(520, 320), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Console", &S().visible)) {
        // The negative child height below leaves this much room under the output for the input
        // line.
        float footer = ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("output", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
        for (const std::string& line : S().output) ImGui::TextUnformatted(line.c_str());
        // Scrolls only after new output, so the user can otherwise scroll back undisturbed.
        if (S().scrollToEnd) {
            ImGui::SetScrollHereY(1.0f);
            S().scrollToEnd = false;
        }
        ImGui::EndChild();
        ImGui::SetNextItemWidth(-1);
        if (ImGui::InputText("##line", S().input, sizeof S().input, ImGuiInputTextFlags_EnterReturnsTrue)) {
            std::string line = S().input;
            S().input[0] = '\0';
            Console::Execute(line);
            // Enter takes the focus from the box; -1 means the previous item, so the next line can
            // be typed at once.
            ImGui::SetKeyboardFocusHere(-1);
        }
    }
    // ImGui needs End even when Begin returned false, so it stands outside the if.
    ImGui::End();
}

}  // namespace

// Names are given in order; surplus ones are ignored and parameters without one keep the name they
// had.
Console::CommandBuilder& Console::CommandBuilder::Params(std::initializer_list<const char*> names) {
    if (Command* c = FindById(_id)) {
        size_t i = 0;
        for (const char* n : names)
            if (i < c->method->parameters.size()) c->method->parameters[i++].name = n;
    }
    return *this;
}

void Console::CommandBuilder::SetDefaults(std::vector<Value> values) {
    Command* c = FindById(_id);
    if (!c) return;
    auto& ps = c->method->parameters;
    // The values belong to the last parameters: three parameters and two values give first = 1, so
    // the second and third get defaults. If there are more values than parameters, filling starts
    // at 0 and the rest are ignored.
    size_t first = ps.size() >= values.size() ? ps.size() - values.size() : 0;
    for (size_t i = 0; i < values.size() && first + i < ps.size(); ++i) {
        ps[first + i].hasDefault = true;
        ps[first + i].defaultValue = std::move(values[i]);
    }
}

Console::CommandBuilder& Console::CommandBuilder::Help(std::string text) {
    if (Command* c = FindById(_id)) c->help = std::move(text);
    return *this;
}

Console::CommandBuilder& Console::CommandBuilder::Choices(size_t parameter,
                                                          std::function<std::vector<std::string>()> choices) {
    if (Command* c = FindById(_id)) c->choices[parameter] = std::move(choices);
    return *this;
}

// A null handle marks an owner whose lifetime the console does not follow. The same name from
// another owner is kept: the newer one hides it, and it is found again once the newer one is
// removed.
Console::CommandBuilder Console::Add(const void* owner, std::shared_ptr<ObjectHandle> handle, std::string name,
                                     std::unique_ptr<reflect::Method> method) {
    State& s = S();
    // The same owner registering a name again replaces its earlier command.
    Unregister(owner, name);
    auto c = std::make_unique<Command>();
    c->id = s.nextId++;
    c->owner = owner;
    c->ownerIsObject = handle != nullptr;
    c->handle = std::move(handle);
    // Moved only now, because Unregister above still compares by it.
    c->name = std::move(name);
    c->method = std::move(method);
    size_t id = c->id;
    s.commands.push_back(std::move(c));
    return CommandBuilder(id);
}

// An owner registered without a handle has to call this before it goes away, because DropDead
// keeps its commands and Run would call them on a dead pointer.
void Console::UnregisterAll(const void* owner) {
    auto& cs = S().commands;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [&](const auto& c) { return c->owner == owner; }), cs.end());
}

void Console::Unregister(const void* owner, std::string_view name) {
    auto& cs = S().commands;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [&](const auto& c) { return c->owner == owner && c->name == name; }),
             cs.end());
}

void Console::SetParser(const Type* type, std::function<Value(std::string_view)> parser) {
    S().parsers[type] = std::move(parser);
}

void Console::Enable() {
    State& s = S();
    if (s.enabled) return;
    s.enabled = true;
    // Registered once and kept until Reset; Draw itself returns early while the console is hidden.
    if (s.drawHandler < 0) s.drawHandler = Engine::AddPhaseHandler(FramePhase::Draw, Draw, DRAW_ORDER);
}

bool Console::IsEnabled() { return S().enabled; }

std::string Console::Execute(std::string_view line) {
    // The refusal goes only to the caller, not to the output or the log.
    if (!S().enabled) return "The console is not enabled (start the game with --console)";
    return ExecuteLine(line).text;
}

void Console::QueueExec(std::string line, ExecDone done) {
    State& s = S();
    s.queued.emplace_back(std::move(line), std::move(done));
    // Registered with the first queued line, whether or not the console is enabled, so that
    // RunQueued can report lines it refuses.
    if (s.execHandler < 0) s.execHandler = Engine::AddPhaseHandler(FramePhase::EndOfFrame, RunQueued, 1000);
}

const std::vector<std::string>& Console::Output() { return S().output; }

std::vector<std::string> Console::Commands() {
    DropDead();
    std::vector<std::string> out;
    for (const auto& c : S().commands) {
        std::string line = Usage(*c);
        for (const auto& [index, choices] : c->choices) {
            std::vector<std::string> words = choices();
            // An index beyond the parameters is accepted by Choices and passed over here.
            if (words.empty() || index >= c->method->parameters.size()) continue;
            line += "  " + c->method->parameters[index].name + ":";
            for (const std::string& w : words) line += " " + w;
        }
        if (!c->help.empty()) line += "  - " + c->help;
        out.push_back(std::move(line));
    }
    std::sort(out.begin(), out.end());
    // unique removes only neighbours, so it needs the sort; a command that several owners register
    // in the same form is listed once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Console::SetVisible(bool visible) { S().visible = visible; }
bool Console::IsVisible() { return S().visible; }

// Removes the handlers while their ids are still known, then empties the state. nextId keeps
// counting, so a builder left from before cannot match a later command.
void Console::Reset() {
    State& s = S();
    if (s.drawHandler >= 0) Engine::RemovePhaseHandler(s.drawHandler);
    if (s.execHandler >= 0) Engine::RemovePhaseHandler(s.execHandler);
    s.enabled = false;
    s.visible = false;
    s.drawHandler = s.execHandler = -1;
    s.commands.clear();
    s.output.clear();
    s.queued.clear();
    s.parsers.clear();
    s.input[0] = '\0';
}

}  // namespace engine
