// kesp: ground-water recharge from a daily streamflow record by recession-curve
// displacement. Takes no arguments; the dialogue runs on the console.
#include <iostream>

#include "driver/driver.h"

int main() {
    std::ios::sync_with_stdio(false);
    int status = kesp::runProgram(std::cin, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
