// Particle effects from particle-designer plist files (gravity and radius emitters), simulated per frame.
//
// An effect whose emission has ended and whose particles are gone costs nothing per frame. Stopping an
// effect's actions does not stop its emission; with grouped particles, moving the effect moves them too.
#pragma once

#include <string>

#include "engine/node.h"

namespace eng {

class ParticleSystem : public Node {
public:
    // Answers an empty effect (and logs) when the description is missing or unreadable.
    static ParticleSystem* create(const std::string& plist);
    const char* className() const override { return "ParticleSystem"; }
};

}  // namespace eng
