// A simple particle effect (dust, smoke, seeds, water, sparkles): particles emitted over time and in
// bursts from a cone or a sphere, moving with a start speed under gravity, living for a start lifetime,
// drawn as camera-facing soft dots. It simulates on the scaled game clock, headless too (drawing is the
// window's business).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

enum class ParticleShape { Cone, Sphere };
enum class ParticleSimulationSpace { Local, World };

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
};

struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    float size = 1;
    Color color = Color::white();
    float age = 0;
    float lifetime = 1;
};

class ParticleSystem : public Renderer {
public:
    ENGINE_COMPONENT(ParticleSystem)
    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);

    // Seconds of one emission cycle; a looping system starts the next cycle at the end of this one.
    float duration = 5.0f;
    bool looping = true;
    // Plays whenever the object becomes active (and stops, clearing its particles, when it goes inactive).
    bool playOnAwake = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white();
    // Multiplies the world's gravity (9.81 down).
    float gravityModifier = 0.0f;
    // Particles per second.
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    // Half-angle of the cone in degrees, and the radius particles start within.
    float shapeAngle = 25.0f;
    float shapeRadius = 1.0f;
    int maxParticles = 1000;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;

    void Play();
    // Stops emitting; live particles play out (or vanish too with clear = true).
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    // Emits `count` particles now (the limit of maxParticles still holds), playing or not.
    void Emit(int count);

    // Emitting, or still showing particles after a non-looping cycle, and not stopped or paused.
    bool isPlaying() const { return _playing && !_paused; }
    bool isEmitting() const { return _playing && !_paused && _emitting; }
    bool isPaused() const { return _paused; }
    bool isStopped() const { return !_playing && _particles.empty(); }
    bool IsAlive() const { return isEmitting() || !_particles.empty(); }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    // Seconds into the current cycle.
    float time() const { return _time; }
    const std::vector<Particle>& particles() const { return _particles; }

    // Advances by `dt` seconds (Update calls it with the scaled frame time).
    void Simulate(float dt);
    // A fixed seed makes the effect repeat exactly.
    void SetRandomSeed(uint32_t seed) { _random.seed(seed); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    Bounds bounds() const override;
    void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const override;

private:
    void EmitOne();
    float Random01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(_random); }
    Vector3 ToWorld(const Vector3& p) const;

    std::vector<Particle> _particles;
    std::minstd_rand _random;
    float _time = 0;
    float _emitDebt = 0;
    size_t _nextBurst = 0;
    bool _playing = false, _paused = false, _emitting = false;
    mutable std::shared_ptr<Mesh> _quads;
};

}  // namespace engine
