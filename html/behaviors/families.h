#pragma once
// The behavior families: each registers its named factories with the
// registry (html::ctl_factory). The application object calls them once per
// process, in a fixed order: a later factory under a name already registered
// replaces the earlier one. Every family registers its own factories (the
// pager none).
namespace html::behavior {

void init_buttons();
void init_frame();
void init_hyperlink();
void init_htmlarea();
// "textarea", then init_edit_ctl ("edit" and "password").
void init_edits();
void init_edit_ctl();
// The list and tree selects, then init_dd_selects.
void init_selects();
void init_dd_selects();
void init_image();
void init_datetime();
void init_masked_edit();
// init_slider_ctl, then init_progress_ctl.
void init_bars();
void init_slider_ctl();
void init_progress_ctl();
void init_menu();
void init_numeric_edit();
void init_gestures();
void init_scrollbar();
void init_table_ctl();
void init_lists();
void init_virtual_list();
void init_effects();
void init_lottie();
void init_richtext();
void init_plaintext();
void init_terminal();
void init_output();
// "video", "custom-video" and "video-coordinator"; the application registers
// the camera (init_camera) just before.
void init_media();
void init_pager();

// With true registers the "windowed" behavior; with false lets the behaviors'
// shared caches go (shutdown_ctl_image). Registered factories stay.
void init(bool on);
// The file-icon caches live until the process ends: nothing to free.
void shutdown_ctl_image();
// Registers "sys-menu-bar" and "sys-menu" (the platform layer's).
void init_sys_menu();
// Registers "camera" (the platform layer's); called with init_media.
void init_camera();

} // namespace html::behavior
