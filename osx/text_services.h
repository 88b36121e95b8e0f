#pragma once
// The platform's text services for every view: shaping with
// osx::text_analysis and glyph runs drawn on the platform surface. The
// application object installs them; tools and tests that run without one
// call install_text_services themselves.
namespace osx {

void install_text_services();

} // namespace osx
