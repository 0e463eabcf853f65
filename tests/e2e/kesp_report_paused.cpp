// kesp-report with its write phase made visible, for the fault tests (see
// pausing_hooks.h): the program's own main, compiled here under another name, with
// the hooks set first. Never installed.
#include "e2e/pausing_hooks.h"

#define main kespReportMain
#include "kesp_report/main.cpp"
#undef main

int main(int argc, char** argv) {
    static kesp::test::PausingHooks hooks;
    kesp::processHooksSetting() = &hooks;
    return kespReportMain(argc, argv);
}
