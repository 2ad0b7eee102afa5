/*
 * Holds one process-wide factory pointer and makes pickers through it.
 */
#include "Montaro/Output/ProfilePicker.h"

#include <atomic>

namespace {
std::atomic<ProfilePickerFactory> g_factory{nullptr};
}

void SetProfilePickerFactory(ProfilePickerFactory factory) { g_factory = factory; }

COutputProfilePicker* CreateProfilePicker() {
  // Reads the atomic once, so the pointer tested is also the pointer called.
  ProfilePickerFactory factory = g_factory;
  return factory ? factory() : nullptr;
}
