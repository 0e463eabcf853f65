// kesp: ground-water recharge from a daily streamflow record by recession-curve
// displacement. Takes no arguments; the dialogue runs on the console.
#include <iostream>

#include "driver/driver.h"
#include "driver/process.h"
#include "text/console_output.h"

int main() {
    kesp::prepareProcess();
    std::ios::sync_with_stdio(false);
    kesp::DescriptorOutput console(1);
    std::ostream out(&console);
    std::cin.tie(&out);
    return kesp::runProgram(std::cin, out, std::cerr);
}
