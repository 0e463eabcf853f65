// kesp: ground-water recharge from a daily streamflow record by recession-curve
// displacement. The dialogue runs on the console; the only arguments are --help
// and --version.
#include "dialogue/driver.h"

int main(int argc, char** argv) { return kesp::kespMain(argc, argv); }
