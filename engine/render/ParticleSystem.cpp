/*
 * Simulates particles on the CPU and turns them into one mesh of camera-facing quads. Update feeds
 * the frame time to Simulate, which advances the emission clock, creates particles through Emit
 * and EmitOne, then moves, ages and removes them. Play resets the clock, the emission remainder
 * and the burst index that Simulate carries from step to step. CollectDraws reads the live
 * particles and rebuilds the quads on each call that has any.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
constexpr float GRAVITY = 9.81f;
// Particles fade out over the last part of their life instead of popping.
constexpr float FADE_PART = 0.2f;

const std::shared_ptr<Texture2D>& DotTexture() {
    static std::shared_ptr<Texture2D> tex = [] {
        const int n = 32;
        auto t = std::make_shared<Texture2D>(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Samples at pixel centres, so the dot is symmetric: columns 0 and 31 give
                // -0.96875 and 0.96875. Alpha falls to zero at the circle touching the edges,
                // which leaves the corners clear.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float a = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                t->SetPixel(x, y, Color(1, 1, 1, Mathf::SmoothStep(0.0f, 1.0f, a * 1.6f)));
            }
        t->SetName("Default-Particle");
        return t;
    }();
    return tex;
}

// One material serves all systems; the particles' own colours and fading travel in the vertex
// colours instead.
const std::shared_ptr<Material>& ParticleMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(ShaderKind::Sprite, Color::white());
        mat->SetMainTexture(DotTexture());
        mat->SetName("Default-Particle");
        return mat;
    }();
    return m;
}
}  // namespace

ParticleSystem::ParticleSystem() {
    castShadows = false;
    receiveShadows = false;
    _random.seed(static_cast<uint32_t>(GetInstanceID()) * 2654435761u + 1u);
}

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Renderer(other),
      duration(other.duration),
      looping(other.looping),
      playOnAwake(other.playOnAwake),
      startLifetime(other.startLifetime),
      startSpeed(other.startSpeed),
      startSize(other.startSize),
      startColor(other.startColor),
      gravityModifier(other.gravityModifier),
      rateOverTime(other.rateOverTime),
      bursts(other.bursts),
      shape(other.shape),
      shapeAngle(other.shapeAngle),
      shapeRadius(other.shapeRadius),
      maxParticles(other.maxParticles),
      simulationSpace(other.simulationSpace) {
    // A copy starts fresh: no particles, not playing, its own random sequence.
    _random.seed(static_cast<uint32_t>(GetInstanceID()) * 2654435761u + 1u);
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    // Switched off, an effect ends; switched on again, it starts over.
    Stop(true);
}

// Resuming from a pause keeps the clock, and a call while emitting changes nothing. A one-shot
// system that has finished emitting starts a new cycle, and its remaining particles stay.
void ParticleSystem::Play() {
    if (_paused) {
        _paused = false;
        return;
    }
    if (_playing && _emitting) return;
    _playing = _emitting = true;
    _time = 0;
    _emitDebt = 0;
    _nextBurst = 0;
    // Simulate walks the bursts with a single index and stops at the first one not yet due, so
    // they must be in time order.
    std::stable_sort(bursts.begin(), bursts.end(),
                     [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

void ParticleSystem::Stop(bool clear) {
    // Dropping the pause as well makes the next Play start a new cycle instead of merely resuming.
    _playing = _emitting = _paused = false;
    if (clear) _particles.clear();
}

void ParticleSystem::Pause() {
    // Pausing a stopped system is ignored; otherwise the next Play would only clear the flag and
    // start nothing.
    if (_playing) _paused = true;
}

void ParticleSystem::Clear() { _particles.clear(); }

// Particles over the limit are dropped, not postponed. A negative count emits nothing, and a
// negative maxParticles counts as 0.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < std::max(0, maxParticles); ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    Particle p;
    Vector3 dir;
    if (shape == ParticleShape::Sphere) {
        // A uniform direction, and a start point uniform in the ball.
        float z = Random01() * 2 - 1, a = Random01() * Mathf::PI * 2, r = std::sqrt(std::max(0.0f, 1 - z * z));
        dir = Vector3(r * std::cos(a), r * std::sin(a), z);
        // Volume grows with the cube of the radius, so the cube root spreads the points evenly: a
        // random 0.125 lands at half the radius, which encloses an eighth of the ball.
        p.position = dir * (shapeRadius * std::cbrt(Random01()));
    } else {
        // The cone opens along the object's forward axis.
        float a = Random01() * Mathf::PI * 2, f = std::sqrt(Random01());
        // The square root does the same for a disc's area: a random 0.25 lands at half the radius.
        Vector2 offset(std::cos(a) * f, std::sin(a) * f);
        // The limit of 89 degrees keeps the tangent finite and positive.
        float spread = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * Mathf::Deg2Rad);
        p.position = Vector3(offset.x, offset.y, 0) * shapeRadius;
        // The tilt grows with the distance from the axis: a particle at the centre flies straight
        // ahead, and one at the rim leans by the full shapeAngle.
        dir = Vector3(offset.x * spread, offset.y * spread, 1).normalized();
    }
    p.velocity = dir * startSpeed;
    // World particles take the object's pose once, at birth, and are left behind when it moves.
    // Local ones stay relative to it and are converted by ToWorld when drawn.
    if (simulationSpace == ParticleSimulationSpace::World) {
        Quaternion rot = transform()->rotation();
        p.position = transform()->position() + rot * p.position;
        p.velocity = rot * p.velocity;
    }
    p.size = startSize;
    p.color = startColor;
    // The lower bound keeps the age / lifetime division in CollectDraws away from zero.
    p.lifetime = std::max(startLifetime, 1e-4f);
    _particles.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // Written as a negated comparison so that a NaN step is rejected along with zero and negative
    // ones.
    if (_paused || !(dt > 0.0f)) return;
    if (_playing && _emitting) {
        // Frame times are floats: a cycle that is within a hair of its end has ended, and a particle
        // that is a hair short of due is due, so that 50 steps of 0.02 s make one second.
        constexpr float EPS = 1e-4f;
        float before = _time;
        _time += dt;
        float emitDt = dt;
        for (;;) {
            // A step may cross the end of a cycle. With duration 1, time 0.9 and dt 0.25, the
            // first pass fires bursts up to 1; a looping system then wraps to 0.15 and fires the
            // new cycle's bursts up to there.
            float cycleEnd = std::min(_time, duration);
            while (_nextBurst < bursts.size() && bursts[_nextBurst].time <= cycleEnd + EPS)
                Emit(bursts[_nextBurst++].count);
            if (_time + EPS < duration) break;
            if (!looping) {
                _emitting = false;
                // Only the part of the step inside the cycle emits: in the same example without
                // looping, that is 0.1 s instead of 0.25.
                emitDt = std::max(0.0f, duration - before);
                break;
            }
            _time = std::max(0.0f, _time - std::max(duration, 1e-3f));
            _nextBurst = 0;
        }
        // Carries the fraction of a particle over to later steps. At 10 per second and steps of
        // 0.02 s the debt grows by 0.2, so one particle appears every fifth step.
        _emitDebt += std::max(0.0f, rateOverTime) * emitDt;
        int n = static_cast<int>(_emitDebt + EPS);
        _emitDebt -= static_cast<float>(n);
        Emit(n);
    }
    // Gravity pulls along world down; in local space that is the object's view of down.
    Vector3 g = Vector3::down() * (GRAVITY * gravityModifier);
    if (simulationSpace == ParticleSimulationSpace::Local) g = Quaternion::Inverse(transform()->rotation()) * g;
    // Runs whether or not the system is playing, so particles left by Stop or made by a manual
    // Emit still move and expire. Those emitted in this step also advance by the full dt.
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (_playing && !_emitting && _particles.empty()) _playing = false;
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

Vector3 ParticleSystem::ToWorld(const Vector3& p) const {
    if (simulationSpace == ParticleSimulationSpace::World) return p;
    return transform()->position() + transform()->rotation() * p;
}

Bounds ParticleSystem::bounds() const {
    Bounds b;
    b.center = transform()->position();
    if (_particles.empty()) {
        b.extents = Vector3::one() * std::max(shapeRadius, 0.5f);
        return b;
    }
    Vector3 first = ToWorld(_particles[0].position);
    b.SetMinMax(first, first);
    float biggest = 0;
    for (const auto& p : _particles) {
        b.Encapsulate(ToWorld(p.position));
        biggest = std::max(biggest, p.size);
    }
    // The box so far encloses only the particles' centres; the largest size makes room for the
    // quads around them.
    b.Expand(biggest);
    return b;
}

void ParticleSystem::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const {
    if (_particles.empty()) return;
    if (!_quads) _quads = std::make_shared<Mesh>("Particles");
    // The quads use the camera's right and up axes, so they have to be rebuilt for each camera.
    Quaternion facing = camera.transform()->rotation();
    Vector3 right = facing * Vector3::right(), up = facing * Vector3::up();
    std::vector<Vector3> verts;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<int> tris;
    verts.reserve(_particles.size() * 4);
    for (const auto& p : _particles) {
        Vector3 c = ToWorld(p.position);
        float h = p.size * 0.5f;
        int base = static_cast<int>(verts.size());
        verts.insert(verts.end(),
                     {c - right * h - up * h, c - right * h + up * h, c + right * h + up * h, c + right * h - up * h});
        float life = p.age / p.lifetime;
        Color col = p.color;
        // With a fade part of 0.2, a particle at 0.9 of its life has (1 - 0.9) / 0.2 = half its
        // alpha left.
        if (life > 1 - FADE_PART) col.a *= Mathf::Clamp01((1 - life) / FADE_PART);
        colors.insert(colors.end(), {col, col, col, col});
        uvs.insert(uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    _quads->SetVertices(std::move(verts));
    _quads->SetColors(std::move(colors));
    _quads->SetUVs(std::move(uvs));
    _quads->SetTriangles(std::move(tris));
    DrawItem item;
    // The item holds a plain pointer to a mesh this system owns and refills on the next call, so
    // the system must outlive the item's use.
    item.mesh = _quads.get();
    FillMaterial(item, ParticleMaterial().get());
    if (!item.texture) item.texture = DotTexture().get();
    item.transparent = true;
    item.castShadows = false;
    out.push_back(item);
}

}  // namespace engine
