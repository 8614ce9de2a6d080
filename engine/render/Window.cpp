#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/SdlLibrary.h"
#include "engine/render/UIRenderer.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/services/PlayerPrefs.h"

namespace engine {

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<int> handlers;
    std::string glRenderer;
    std::optional<std::filesystem::path> pendingScreenshot;  // written after the next frame
    std::optional<std::filesystem::path> closeScreenshot;    // rewritten from the last frame at close
    int drawnFrames = 0;
    bool paused = false;
    bool inFrame = false;
    // Finished but not yet taken up: the helper thread still holds the context (TakeUp).
    bool awaitingTakeUp = false;
};

WindowState g_state;

bool TakeUp();

KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        default: return KeyCode::None;
    }
}

int MapButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// Window coordinates (top-left, points) to screen pixels (bottom-left).
Vector2 ToScreen(int x, int y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(g_state.window, &ww, &wh);
    float sx = static_cast<float>(Screen::width()) / std::max(1, ww);
    float sy = static_cast<float>(Screen::height()) / std::max(1, wh);
    return {x * sx, Screen::height() - y * sy};
}

void UpdateScreenSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(g_state.window, &w, &h);
    Screen::SetSize(w, h);
}

void SetPaused(bool paused) {
    if (g_state.paused == paused) return;
    g_state.paused = paused;
    if (paused) {
        Engine::SendApplicationPause(true);
        Engine::SendApplicationFocus(false);
    } else {
        Engine::SendApplicationPause(false);
        Engine::SendApplicationFocus(true);
    }
}

// When an event happened, on the unscaled clock: its age by SDL's tick counter, back from this frame's time.
// A key tap shorter than a frame thus keeps its length.
double EventTime(Uint32 timestamp) {
    Uint32 ticks = SDL_GetTicks();
    double age = ticks >= timestamp ? (ticks - timestamp) / 1000.0 : 0.0;
    return Time::unscaledTimeAsDouble() - age;
}

void PumpEvents() {
    // Until the drawing thread takes the window up at its first draw, what comes waits in SDL's queue.
    if (g_state.awaitingTakeUp) return;
    SDL_Event e;
    // Text typed into an ImGui text field (the console) is not also typed into the game's input fields.
    // Keys still reach the game, so that the console's own toggle key and the back key keep working.
    bool textCaptured = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: Application::Quit(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: SetPaused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED: SetPaused(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: UpdateScreenSize(); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat) Input::Inject::KeyDown(MapKey(e.key.keysym.sym), EventTime(e.key.timestamp));
                break;
            case SDL_KEYUP: Input::Inject::KeyUp(MapKey(e.key.keysym.sym), EventTime(e.key.timestamp)); break;
            case SDL_TEXTINPUT:
                if (!textCaptured) Input::Inject::Text(e.text.text);
                break;
            case SDL_MOUSEMOTION: Input::Inject::MouseMove(ToScreen(e.motion.x, e.motion.y)); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                Input::Inject::MouseMove(ToScreen(e.button.x, e.button.y));
                if (int b = MapButton(e.button.button); b >= 0)
                    Input::Inject::MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEWHEEL: {
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                Input::Inject::Scroll({e.wheel.x * flip, e.wheel.y * flip});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
                Vector2 p(e.tfinger.x * Screen::width(), (1.0f - e.tfinger.y) * Screen::height());
                Input::Inject::Touch(static_cast<int>(e.tfinger.fingerId), phase, p);
                break;
            }
            default: break;
        }
    }
}

void DrawBegin() {
    if (!TakeUp()) return;
    UpdateScreenSize();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ++g_state.drawnFrames;
    detail::SceneRenderer::BeginFrame(Screen::width(), Screen::height(), g_state.drawnFrames);
    g_state.inFrame = true;
}

void DrawEnd() {
    if (!g_state.inFrame) return;
    g_state.inFrame = false;
    ImGui::Render();
    detail::UIRenderer::Render(ImGui::GetDrawData());
    detail::SceneRenderer::EndFrame();
    if (g_state.pendingScreenshot) {
        Window::WriteScreenshot(*g_state.pendingScreenshot);
        g_state.pendingScreenshot.reset();
    }
    SDL_GL_SwapWindow(g_state.window);
}

// The player's saved choices of multisampling and shadow map size, read from the preferences.
struct QualityChoices {
    std::optional<int> msaa, shadowMapSize;
};

QualityChoices SavedQualityChoices() {
    auto saved = [](const char* key) {
        return PlayerPrefs::HasKey(key) ? std::optional<int>(PlayerPrefs::GetInt(key)) : std::nullopt;
    };
    return {saved(RenderQualityRules::MSAA_KEY), saved(RenderQualityRules::SHADOW_MAP_KEY)};
}

// The renderer's defaults with the player's saved choices in their place.
RenderQuality ChosenQuality(std::string_view glRenderer, const QualityChoices& choices) {
    return RenderQualityRules::WithChoices(RenderQualityRules::Defaults(glRenderer), choices.msaa,
                                           choices.shadowMapSize);
}

std::string QualityText(const RenderQuality& q) {
    return "multisampling " + (q.msaaSamples ? std::to_string(q.msaaSamples) + "x" : std::string("off")) +
           ", shadow map " + std::to_string(q.shadowMapSize) + "x" + std::to_string(q.shadowMapSize);
}

// The console's SetMsaa and SetShadowMapSize: applied from the next frame and kept in the preferences.
void RegisterQualityCommands() {
    auto check = [](const std::string& problem) {
        if (!problem.empty()) throw std::invalid_argument(problem);
    };
    Console::Register(&g_state, "SetMsaa",
                      [check](int samples) {
                          check(RenderQualityRules::CheckMsaa(samples));
                          RenderQuality q = Window::quality();
                          q.msaaSamples = samples;
                          Window::SetQuality(q);
                          PlayerPrefs::SetInt(RenderQualityRules::MSAA_KEY, samples);
                          PlayerPrefs::Save();
                          return QualityText(q);
                      })
        .Params({"samples"})
        .Help("multisampling of the window's frame: 0 (off), 2, 4 or 8 samples");
    Console::Register(&g_state, "SetShadowMapSize",
                      [check](int size) {
                          check(RenderQualityRules::CheckShadowMapSize(size));
                          RenderQuality q = Window::quality();
                          q.shadowMapSize = size;
                          Window::SetQuality(q);
                          PlayerPrefs::SetInt(RenderQualityRules::SHADOW_MAP_KEY, size);
                          PlayerPrefs::Save();
                          return QualityText(q);
                      })
        .Params({"size"})
        .Help("texels along each side of the shadow map: a power of two from 256 to 4096");
}

void Teardown() {
    Console::UnregisterAll(&g_state);
    for (int id : g_state.handlers) Engine::RemovePhaseHandler(id);
    g_state.handlers.clear();
    if (g_state.context) {
        detail::SceneRenderer::Shutdown();
        detail::UIRenderer::Shutdown();
        if (ImGui::GetCurrentContext()) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        SDL_GL_DeleteContext(g_state.context);
    }
    if (g_state.window) SDL_DestroyWindow(g_state.window);
    Application::SetClipboardBackend(nullptr, nullptr);
    if (sdl::IsLoaded()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_state = WindowState{};
}

// What the helper thread opens: the display, the window, its GL context and the renderers' programs, the
// context released from that thread for the drawing thread to take up. Moved into g_state only once the
// thread has ended.
struct Opened {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string glRenderer;
    std::string error;  // why it could not be opened; empty when it was
};

// An opening under way. The helper thread says when the display is up (FinishOpen waits only for that),
// then opens the window, its context and the renderers, and draws once out of sight with what the first
// frame draws with, until the drawing thread takes the context up at its first draw (TakeUp).
struct Opening {
    std::thread thread;
    Opened opened;  // the helper's until it has ended
    std::mutex mutex;
    std::condition_variable displayChanged;
    bool displayKnown = false;  // under `mutex`: SDL's video is up or cannot be had
    bool displayUp = false;
    float dpi = 0;
    int width = 0, height = 0;  // asked for
    std::atomic<bool> takeUpAsked{false};  // the drawing thread waits: the helper skips what is left to draw
};

std::optional<Opening> g_opening;

void SayDisplay(Opening& o, bool up, float dpi) {
    {
        std::lock_guard lock(o.mutex);
        if (o.displayKnown) return;
        o.displayKnown = true;
        o.displayUp = up;
        o.dpi = dpi;
    }
    o.displayChanged.notify_all();
}

// The GL driver loaded through EGL on a thread of its own while SDL sets up the display. The driver's library,
// with the compiler it carries, is the largest thing a windowed start loads; the context SDL then makes finds
// it loaded. Ends (and lets go of its EGL display) when it goes out of scope.
class DriverPreload {
public:
    DriverPreload() {
        if (!epoxy_has_egl()) return;
        try {
            _thread = std::thread([this] {
                EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
                EGLint major = 0, minor = 0;
                if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) _display = display;
            });
        } catch (const std::system_error&) {}
    }
    ~DriverPreload() {
        if (_thread.joinable()) _thread.join();
        if (_display != EGL_NO_DISPLAY) eglTerminate(_display);
    }
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

private:
    std::thread _thread;
    EGLDisplay _display = EGL_NO_DISPLAY;
};

// The window's DPI once SDL's video is up: that of the display it opens on (centred on the first).
float FirstDisplayDpi() {
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) != 0) return 0;
    return ddpi;
}

// SDL's video, the window, a GL 3.3 core context and the renderers, current on the calling thread until it
// releases it. Loading the GL driver is most of a windowed start-up, so it runs beside the scene's building.
void OpenDisplayAndContext(const WindowOptions& options, const QualityChoices& choices, Opening& o) {
    Opened& out = o.opened;
    if (std::string error; !sdl::Load(error)) {
        out.error = "Window: " + error;
        return;
    }
    DriverPreload preload;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        out.error = std::string("Window: no display (") + SDL_GetError() + ")";
        return;
    }
    SayDisplay(o, true, FirstDisplayDpi());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    int w = std::max(1, options.width), h = std::max(1, options.height);
    out.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!out.window) {
        out.error = std::string("Window: cannot create the window (") + SDL_GetError() + ")";
        return;
    }
    out.context = SDL_GL_CreateContext(out.window);
    if (!out.context) {
        out.error = std::string("Window: no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return;
    }
    SDL_GL_MakeCurrent(out.window, out.context);
    if (epoxy_gl_version() < 33) {
        out.error = "Window: OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                    std::to_string(epoxy_gl_version() % 10) + " is too old (3.3 needed)";
        return;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    out.glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!detail::SceneRenderer::Init(ChosenQuality(out.glRenderer, choices))) {
        out.error = "Window: the scene renderer cannot start";
        return;
    }
    if (!detail::UIRenderer::Init()) {
        out.error = "Window: the UI renderer cannot start";
        return;
    }
    // Drawn once out of sight, as far as the drawing thread leaves time for it.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(out.window, &dw, &dh);
    detail::SceneRenderer::WarmUp(dw, dh, detail::UIRenderer::WarmUp, o.takeUpAsked);
}

// The drawing thread takes up the window the helper opened: its context made current here, Dear ImGui and
// what the window gives the game set up. False (logged, all let go) when the window could not be opened.
bool TakeUp() {
    if (!g_opening) return g_state.context != nullptr;
    g_opening->takeUpAsked = true;
    if (g_opening->thread.joinable()) g_opening->thread.join();
    Opened opened = std::move(g_opening->opened);
    g_opening.reset();
    g_state.awaitingTakeUp = false;
    g_state.window = opened.window;
    g_state.context = opened.context;
    if (g_state.context) SDL_GL_MakeCurrent(g_state.window, g_state.context);
    if (!opened.error.empty()) {
        Log::Error(opened.error);
        Teardown();
        return false;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no layout file in the working directory
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(g_state.window, g_state.context) ||
        !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        Log::Error("Window: Dear ImGui cannot start");
        Teardown();
        return false;
    }
    g_state.glRenderer = std::move(opened.glRenderer);

    UpdateScreenSize();
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(g_state.window);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) ddpi = 0;
    Screen::SetDpi(ddpi);
    Application::SetClipboardBackend(
        [] {
            char* text = SDL_GetClipboardText();
            std::string s = text ? text : "";
            SDL_free(text);
            return s;
        },
        [](const std::string& s) { SDL_SetClipboardText(s.c_str()); });
    SDL_StartTextInput();
    // The farm runs idle for long stretches; the screen stays on unless a sleep timeout is set.
    if (Screen::sleepTimeout == Screen::NEVER_SLEEP)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    Log::Message("Window: " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + ", " +
                 SDL_GetCurrentVideoDriver() + ", " + g_state.glRenderer + ", " +
                 QualityText(detail::SceneRenderer::quality()));
    return true;
}

}  // namespace

bool Window::BeginOpen(const WindowOptions& options) {
    if (IsOpen() || g_opening) return true;
    g_opening.emplace();
    Opening& o = *g_opening;
    o.width = options.width;
    o.height = options.height;
    QualityChoices choices = SavedQualityChoices();
    auto open = [options, choices, &o] {
        OpenDisplayAndContext(options, choices, o);
        SayDisplay(o, false, 0);  // no display, when it never came up
        if (o.opened.context) SDL_GL_MakeCurrent(o.opened.window, nullptr);
    };
    try {
        o.thread = std::thread(open);
    } catch (const std::system_error&) {
        open();  // no thread to be had: opened here and now
    }
    return true;
}

bool Window::FinishOpen() {
    if (!g_opening) return IsOpen();
    if (g_state.awaitingTakeUp) return true;
    Opening& o = *g_opening;
    bool up = false;
    float dpi = 0;
    {
        std::unique_lock lock(o.mutex);
        o.displayChanged.wait(lock, [&] { return o.displayKnown; });
        up = o.displayUp;
        dpi = o.dpi;
    }
    if (!up) return TakeUp();  // logs why and lets go of what was opened
    // The game's frames run from here; the first one's drawing takes the window up. Until then the screen
    // is the window's asked-for size on the display's DPI.
    g_state.awaitingTakeUp = true;
    Screen::SetSize(o.width, o.height);
    Screen::SetDpi(dpi);
    RegisterQualityCommands();
    g_state.handlers.push_back(Engine::AddPhaseHandler(FramePhase::PollInput, PumpEvents, EVENT_PUMP_ORDER));
    g_state.handlers.push_back(Engine::AddPhaseHandler(FramePhase::Draw, DrawBegin, DRAW_BEGIN_ORDER));
    g_state.handlers.push_back(Engine::AddPhaseHandler(FramePhase::Draw, DrawEnd, DRAW_END_ORDER));
    return true;
}

bool Window::Open(const WindowOptions& options) {
    if (IsOpen()) return TakeUp();
    BeginOpen(options);
    return FinishOpen() && TakeUp();
}

bool Window::IsOpen() { return g_state.context != nullptr || g_state.awaitingTakeUp; }

void Window::Close() {
    if (g_opening) {
        // Opened on the helper thread but never taken up: closed without drawing.
        g_opening->takeUpAsked = true;
        if (g_opening->thread.joinable()) g_opening->thread.join();
        g_state.window = g_opening->opened.window;
        g_state.context = g_opening->opened.context;
        g_opening.reset();
        if (g_state.context) SDL_GL_MakeCurrent(g_state.window, g_state.context);
        Teardown();
        return;
    }
    if (!IsOpen()) return;
    if (g_state.closeScreenshot && g_state.drawnFrames > 0) WriteScreenshot(*g_state.closeScreenshot);
    Teardown();
}

SDL_Window* Window::sdlWindow() {
    TakeUp();
    return g_state.window;
}

void Window::RequestScreenshot(std::filesystem::path path) {
    if (!IsOpen()) {
        Log::Warning("Screenshot: no frame was drawn (no window), " + path.string() + " not written");
        return;
    }
    g_state.pendingScreenshot = path;
    g_state.closeScreenshot = std::move(path);
}

bool Window::WriteScreenshot(const std::filesystem::path& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!TakeUp() || !detail::SceneRenderer::ReadLastFrame(rgba, w, h)) {
        Log::Warning("Screenshot: no frame was drawn, " + path.string() + " not written");
        return false;
    }
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (!stbi_write_png(path.string().c_str(), w, h, 4, rgba.data(), w * 4)) {
        Log::Error("Screenshot: cannot write " + path.string());
        return false;
    }
    Log::Message("Screenshot: " + path.string() + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    return true;
}

void* Window::TextureId(const Texture2D& texture) {
    if (!TakeUp()) return nullptr;
    return reinterpret_cast<void*>(static_cast<intptr_t>(detail::SceneRenderer::TextureName(texture)));
}

void Window::RebuildFonts() {
    if (!TakeUp()) return;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

int Window::drawnFrameCount() { return g_state.drawnFrames; }

RenderQuality Window::quality() { return TakeUp() ? detail::SceneRenderer::quality() : RenderQuality{}; }

void Window::SetQuality(const RenderQuality& quality) {
    if (TakeUp()) detail::SceneRenderer::SetQuality(quality);
}

const std::string& Window::glRenderer() {
    TakeUp();
    return g_state.glRenderer;
}

}  // namespace engine
