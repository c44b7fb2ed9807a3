/*
 * Constructing an application makes it the process-wide instance, replacing an earlier one without
 * destroying it.
 */
#include "engine/application.h"

namespace eng {
namespace {
Application* theApplication = nullptr;
}

Application::Application() {
    theApplication = this;
}
Application::~Application() {
    // An older object destroyed late must not unregister the newer one.
    if (theApplication == this) theApplication = nullptr;
}
Application* Application::getInstance() {
    return theApplication;
}

}  // namespace eng
