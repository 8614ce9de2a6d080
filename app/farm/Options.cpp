// The command line of the game executable. One table names every option, its value and its help line;
// the parser and the usage text both read it, so they cannot disagree.
//
// Sections: value checks; the option table; usage text; parser.
#include "app/farm/Options.h"

#include <charconv>
#include <cmath>

#include "engine/services/Application.h"

namespace farm {

namespace {

// ---- value checks ----

template <class T> bool ParseNumber(const std::string& text, T& out) {
    // from_chars takes no leading space or plus sign, and reports a number too large for T as an
    // error instead of wrapping it.
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    // Both tests are needed: "12x" parses as 12 without an error, but p then stops at the x, short
    // of end. An empty text fails through ec.
    return ec == std::errc() && p == end;
}

// A folder or file name given on the command line: not empty.
bool PathValue(const char* option, const std::string& v, std::optional<std::filesystem::path>& out,
               std::string& error) {
    // On an empty name the option stays as it was and the error carries the option's own name, so
    // the path options can share this check.
    if (v.empty()) {
        error = std::string(option) + " needs a name, not an empty text";
        return false;
    }
    out = v;
    return true;
}

// ---- the option table ----

using Apply = bool (*)(GameOptions& o, const std::string& value, std::string& error);

// One row per option. A null value field marks a switch: the parser then takes no further word and
// the usage text prints no value name.
struct OptionSpec {
    const char* name;
    const char* value;  // the value's name in the usage text; null for a switch
    const char* help;
    // Returns false only after filling error; for a switch the value passed is empty.
    Apply apply;
};

// The order here is the order of the usage text. The switch rows return the result of their
// assignment, which is true, so setting the flag also reports success.
constexpr OptionSpec OPTIONS[] = {
    {"--headless", nullptr, "run without a window or sound device",
     [](GameOptions& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--frames", "N", "quit after N frames",
     [](GameOptions& o, const std::string& v, std::string& error) {
         long n = 0;
         // Zero is accepted, yet RunGame compares the count after a step, so "--frames 0" still
         // runs one frame.
         if (!ParseNumber(v, n) || n < 0) {
             error = "--frames takes a whole number of frames, not \"" + v + "\"";
             return false;
         }
         o.frames = n;
         return true;
     }},
    {"--seconds", "S", "quit after S seconds of game time",
     [](GameOptions& o, const std::string& v, std::string& error) {
         double s = 0;
         // from_chars reads "inf" and "nan" as doubles, so the finite check is what keeps them
         // out.
         if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0) {
             error = "--seconds takes a number of seconds, not \"" + v + "\"";
             return false;
         }
         o.seconds = s;
         return true;
     }},
    {"--data-dir", "DIR", "where the save, preferences and log are written",
     [](GameOptions& o, const std::string& v, std::string& error) {
         return PathValue("--data-dir", v, o.dataDir, error);
     }},
    {"--resources", "DIR", "the packaged resources folder to read",
     [](GameOptions& o, const std::string& v, std::string& error) {
         return PathValue("--resources", v, o.resourcesDir, error);
     }},
    {"--config-url", "URL", "address of the remote configuration (https)",
     [](GameOptions& o, const std::string& v, std::string& error) {
         // The address is not repeated: it may hold a password or a line break.
         if (!engine::Application::IsValidHttpsUrl(v)) {
             error =
                 "--config-url needs a well-formed https address (no user name or password, no spaces or "
                 "control characters)";
             return false;
         }
         o.configUrl = v;
         return true;
     }},
    {"--ca-file", "FILE", "PEM certificates trusted for https besides the system's",
     [](GameOptions& o, const std::string& v, std::string& error) {
         return PathValue("--ca-file", v, o.caFile, error);
     }},
    {"--cloud-db", "FILE", "the cloud stand-in's database file, shareable by several games",
     [](GameOptions& o, const std::string& v, std::string& error) {
         return PathValue("--cloud-db", v, o.cloudDatabase, error);
     }},
    {"--seed", "N", "seed of the random number sources",
     [](GameOptions& o, const std::string& v, std::string& error) {
         int n = 0;
         // Negative seeds are fine; a number outside the range of int is refused.
         if (!ParseNumber(v, n)) {
             error = "--seed takes a whole number, not \"" + v + "\"";
             return false;
         }
         o.seed = n;
         return true;
     }},
    {"--screenshot", "FILE", "write a PNG of the last frame drawn",
     [](GameOptions& o, const std::string& v, std::string& error) {
         return PathValue("--screenshot", v, o.screenshot, error);
     }},
    {"--console", nullptr, "enable the debug console",
     [](GameOptions& o, const std::string&, std::string&) { return o.console = true; }},
    {"--exec", "\"CMD ARGS\"", "run a console command after start-up (repeatable; needs --console)",
     [](GameOptions& o, const std::string& v, std::string&) {
         // Repeats add up in command-line order, whereas a repeated value option such as --seed
         // keeps its last value.
         o.exec.push_back(v);
         return true;
     }},
    {"--help", nullptr, "show this text",
     [](GameOptions& o, const std::string&, std::string&) { return o.help = true; }},
};

const OptionSpec* FindOption(const std::string& name) {
    // The short form borrows the --help row, so it appears neither in the usage text nor in
    // OptionNames.
    if (name == "-h") return FindOption("--help");
    for (const OptionSpec& spec : OPTIONS)
        if (name == spec.name) return &spec;
    return nullptr;
}

}  // namespace

// ---- usage text ----

std::string UsageText() {
    constexpr size_t COLUMN = 22;
    std::string text = "usage: farm [options]\n";
    for (const OptionSpec& spec : OPTIONS) {
        std::string left = std::string("  ") + spec.name;
        if (spec.value) left += std::string(" ") + spec.value;
        // Pads the left part so the help texts line up: "  --seed N" is 10 characters and gets 12
        // spaces. A left part of 22 or more would still get one space.
        left.append(left.size() < COLUMN ? COLUMN - left.size() : 1, ' ');
        text += left + spec.help + "\n";
    }
    return text;
}

std::vector<std::string> OptionNames() {
    std::vector<std::string> names;
    for (const OptionSpec& spec : OPTIONS) names.emplace_back(spec.name);
    return names;
}

// ---- parser ----

ParseResult ParseOptions(const std::vector<std::string>& args) {
    // The first error ends the parse; options applied before it stay set in the result.
    ParseResult r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionSpec* spec = FindOption(a);
        if (!spec) {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
        std::string value;
        if (spec->value) {
            // The next word is an option, not this option's value: "--data-dir --console".
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                r.error = a + " needs a value";
                if (i + 1 < args.size()) r.error += ", not the option \"" + args[i + 1] + "\"";
                return r;
            }
            // Stepping i past the value keeps it from being read as an option. Only a double dash
            // is refused above, so "--seed -5" works.
            value = args[++i];
        }
        if (!spec->apply(r.options, value, r.error)) return r;
    }
    // Checked after the loop so that --exec may come before --console on the command line.
    if (!r.options.exec.empty() && !r.options.console) r.error = "--exec needs --console";
    return r;
}

}  // namespace farm
