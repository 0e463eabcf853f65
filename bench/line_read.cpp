// The baseline of the benchmark as a program of its own: reads the file named by
// its argument line by line and does nothing else.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    return lines > 0 ? 0 : 1;
}
