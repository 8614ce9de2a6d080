#include "app/farm/Options.h"

#include <charconv>
#include <cmath>

namespace farm {

namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

std::string UsageText() {
    return "usage: farm [options]\n"
           "  --headless            run without a window or sound device\n"
           "  --frames N            quit after N frames\n"
           "  --seconds S           quit after S seconds of game time\n"
           "  --data-dir DIR        where the save, preferences and log are written\n"
           "  --resources DIR       the packaged resources folder to read\n"
           "  --config-url URL      address of the remote configuration (https)\n"
           "  --seed N              seed of the random number sources\n"
           "  --screenshot FILE     write a PNG of the last frame drawn\n"
           "  --console             enable the debug console\n"
           "  --exec \"CMD ARGS\"     run a console command after start-up (repeatable; needs --console)\n"
           "  --help                show this text\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    GameOptions& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--console") {
            o.console = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v)) return r;
            if (!ParseNumber(v, n) || n < 0) {
                r.error = "--frames takes a whole number of frames, not \"" + v + "\"";
                return r;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            if (!value(v)) return r;
            double s = 0;
            if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0) {
                r.error = "--seconds takes a number of seconds, not \"" + v + "\"";
                return r;
            }
            o.seconds = s;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            int n = 0;
            if (!ParseNumber(v, n)) {
                r.error = "--seed takes a whole number, not \"" + v + "\"";
                return r;
            }
            o.seed = n;
        } else if (a == "--data-dir") {
            if (!value(v)) return r;
            o.dataDir = v;
        } else if (a == "--resources") {
            if (!value(v)) return r;
            o.resourcesDir = v;
        } else if (a == "--config-url") {
            if (!value(v)) return r;
            if (v.rfind("https://", 0) != 0) {
                r.error = "--config-url needs an https address, not \"" + v + "\"";
                return r;
            }
            o.configUrl = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            o.screenshot = v;
        } else if (a == "--exec") {
            if (!value(v)) return r;
            o.exec.push_back(v);
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    if (!o.exec.empty() && !o.console) r.error = "--exec needs --console";
    return r;
}

}  // namespace farm
