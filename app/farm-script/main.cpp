// farm-script: prints the tokens or the parse tree of a script file (or of standard input), with the
// syntax warnings the script compiler would log; or runs the script. Lexer and parser diagnostics go to
// standard error.
//
//   farm-script [--tokens | --tree] [--verbose] [--entry statement_list|expression|assignment] [FILE | -]
//   farm-script --run [--frames N] [--steps N] [FILE | -]
//
// --run runs the script in the global script context against an empty headless scene, then steps the
// scene N frames (0 by default) so that hooks the script attached fire. What the script writes through
// Console goes to standard output, the script's error lines to standard error; the exit status is 1 when
// the script fails to build or to run.

#include "script/grammar/CorvelParser.h"
#include "script/runtime/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "script/grammar/Utf.h"
#include "script/grammar/Vocabulary.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

const char* const USAGE =
    "usage: farm-script [--tokens | --tree] [--verbose] [--entry statement_list|expression|assignment] [FILE | -]\n"
    "       farm-script --run [--frames N] [--steps N] [FILE | -]\n"
    "  --tokens   list every token (hidden ones too): index, line:column, channel, type, text\n"
    "  --tree     print the parse tree (the default), then the syntax warnings\n"
    "  --verbose  in the tree, also print rules with fewer than two children\n"
    "  --entry    the rule to start from (default statement_list)\n"
    "  --run      run the script (Console output on standard output, errors on standard error)\n"
    "  --frames   with --run: step the headless scene N frames after the run\n"
    "  --steps    with --run: the step budget of each run (default 50000000)\n";

int RunScript(const std::string& bytes, int frames) {
    engine::SceneManager::GetActiveScene();
    int status = 0;
    try {
        script::Script compiled(bytes, script::Script::Default);
        compiled.Run(nullptr);
    } catch (const script::ScriptError& e) {
        engine::Log::Error(e.FullMessage());
        status = 1;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        status = 1;
    }
    if (frames > 0) engine::Engine::RunFrames(frames);
    std::cout.flush();
    engine::SceneManager::Shutdown();
    return status;
}

std::string Quoted(std::u16string_view text) {
    std::string out = "'";
    for (char c : script::Utf16ToUtf8(text)) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\x%02X",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
    bool tokens = false;
    bool verbose = false;
    bool run = false;
    int frames = 0;
    script::EntryRule entry = script::EntryRule::StatementList;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--tokens") {
            tokens = true;
        } else if (arg == "--tree") {
            tokens = false;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--run") {
            run = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--steps" && i + 1 < argc) {
            script::ScriptLimits::SetStepBudget(std::atoll(argv[++i]));
        } else if (arg == "--entry" && i + 1 < argc) {
            std::string rule = argv[++i];
            if (rule == "statement_list")
                entry = script::EntryRule::StatementList;
            else if (rule == "expression")
                entry = script::EntryRule::Expression;
            else if (rule == "assignment")
                entry = script::EntryRule::Assignment;
            else {
                std::cerr << "farm-script: unknown entry rule '" << rule << "'\n" << USAGE;
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            return 0;
        } else if ((arg.size() > 1 && arg[0] == '-' && arg != "-") || !path.empty()) {
            std::cerr << "farm-script: unexpected argument '" << arg << "'\n" << USAGE;
            return 2;
        } else {
            path = arg;
        }
    }

    std::string bytes;
    if (path.empty() || path == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::cerr << "farm-script: cannot read '" << path << "'\n";
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (run) return RunScript(bytes, frames);
    std::u16string text = script::Utf8ToUtf16(bytes);

    if (tokens) {
        script::CorvelLexer lexer(text);
        while (true) {
            script::Token t = lexer.NextToken();
            std::cout << t.tokenIndex << ' ' << t.line << ':' << t.column << " ch" << t.channel << ' '
                      << script::SymbolicName(t.type) << ' ' << Quoted(t.text) << '\n';
            if (t.type == script::tok::TOKEN_EOF) break;
        }
        return 0;
    }

    script::ParsedScript parsed(std::move(text), entry);
    std::cout << script::DumpTree(parsed.Root(), verbose);
    for (const script::ParseTree* error : parsed.ErrorNodes())
        std::cout << "Script Syntex error line " << error->GetLine() << ' ' << error->GetTextUtf8() << '\n';
    return 0;
}
