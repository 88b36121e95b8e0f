#pragma once
// The shell's window: an ostrel::window that serves the packed application's
// "this://app/" URLs to its documents, refuses "res:" URLs and shows scripts
// its passport ("argv", "assembleExe"). Scripts reach the same passport as
// the global "zelto", also without a window.
#include "sdk/ostrel_window.h"

class zelto : public ostrel::window {
public:
    explicit zelto(UINT flags) : ostrel::window(flags) {}
    eom_passport_t* passport() override;
    UINT on_load_data(OSTREL_LOAD_DATA* record) override;

    // The passport, made once; public for hosts that look at it without a window.
    static eom_passport_t* shell_passport();
    // The process-wide object with that passport, which the shell makes a
    // global of every script.
    static eom_asset_t* shell_asset();
};
