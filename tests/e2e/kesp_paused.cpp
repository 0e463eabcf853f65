// kesp with its write phase made visible, for the fault tests (see
// pausing_hooks.h). Never installed.
#include "dialogue/driver.h"
#include "e2e/pausing_hooks.h"

int main() {
    kesp::test::PausingHooks hooks;
    return kesp::runOnStandardConsole(hooks);
}
