// kesp: ground-water recharge from a daily streamflow record by recession-curve
// displacement. Takes no arguments; the dialogue runs on the console.
#include "driver/driver.h"

int main() { return kesp::runOnStandardConsole(); }
