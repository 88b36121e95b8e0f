#pragma once
// The engine's key tables over X11 hardware key codes.

namespace osx {

// Fills html::event_key::keycodes and answers html::event::get_key_state
// from the desktop back end's key state. The application does it when it
// starts; tests without one call it themselves.
void install_key_tables();

} // namespace osx
