/*
 * Hands out one process-wide Settings object, built on the first call.
 */
#include "engine/settings.h"

namespace eng {

Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace eng
