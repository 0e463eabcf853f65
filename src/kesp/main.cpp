// kesp: ground-water recharge from a daily streamflow record by recession-curve
// displacement. The dialogue runs on the console; the only arguments are --help
// and --version.
#include "dialogue/driver.h"
#include "system/process.h"

int main(int argc, char** argv) {
    kesp::useUtf8Arguments(argc, argv);
    return kesp::kespMain(argc, argv);
}
