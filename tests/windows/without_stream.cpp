// without_stream N PROGRAM [ARGUMENT...]: runs PROGRAM as Windows starts a program
// that has no standard input (N = 0), output (1) or error (2): that handle is
// none, the other two are this program's. Exits with PROGRAM's status. For
// tests/windows.sh (a closed descriptor under Wine is not that: Wine puts one of
// its own files in its place). Never installed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// An inheritable copy of a standard handle, or none.
HANDLE inheritable(DWORD which) {
    HANDLE copy = nullptr;
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || argv[1][0] < L'0' || argv[1][0] > L'2' || argv[1][1] != 0) {
        std::fputs("usage: without_stream 0|1|2 PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const int missing = argv[1][0] - L'0';
    std::wstring command;
    for (int i = 2; i < argc; ++i) command += (i > 2 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = missing == 0 ? nullptr : inheritable(STD_INPUT_HANDLE);
    start.hStdOutput = missing == 1 ? nullptr : inheritable(STD_OUTPUT_HANDLE);
    start.hStdError = missing == 2 ? nullptr : inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        std::fputs("without_stream: cannot start the program\n", stderr);
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
