// Feeds arbitrary bytes to the particle description reader, then runs the effect it gives for a while:
// neither may crash, hang or produce undefined behaviour, whatever the file holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/counted.h"

// The fuzzer's one engine, for the whole run.
eng::Engine& engine() {
    static eng::Engine* const fuzzing = new eng::Engine();
    return *fuzzing;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine();
    eng::ParticleDescription description;
    std::string error;
    if (!eng::parseParticleDescription(reinterpret_cast<const char*>(data), size, description, &error)) {
        return 0;
    }
    if (description.maxParticles < 0 || description.maxParticles > eng::kMaxParticlesLimit) __builtin_trap();
    if (!std::isfinite(description.emissionRate) || !std::isfinite(description.life)) __builtin_trap();

    description.textureFileName.clear();  // no file look-ups from the fuzzer
    eng::ParticleEffect* effect = eng::newParticleEffect(engine(), description);
    for (int frame = 0; frame < 120 && effect; ++frame)
        effect->tick(1.0 / 60);
    engine().nursery().sweep();
    return 0;
}
