// hold_open FILE READY RELEASE [deny-write]: holds FILE open as a program that has
// it open would (reading; others may read and write it, none may delete or
// rename it; with deny-write, as a spreadsheet holds its file, none may write it
// either), says so by making READY, and keeps it until RELEASE exists (a minute
// at most). For tests/windows.sh: a result file open in another program. Never
// installed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const bool denyWrite = argc == 5 && std::wcscmp(argv[4], L"deny-write") == 0;
    if (argc != 4 && !denyWrite) {
        std::fputs("usage: hold_open FILE READY RELEASE [deny-write]\n", stderr);
        return 2;
    }
    const DWORD share = denyWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE held =
        CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fputs("hold_open: cannot open the file\n", stderr);
        return 2;
    }
    const HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(ready);
    for (int waited = 0; waited < 60000 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; waited += 20)
        Sleep(20);
    CloseHandle(held);
    return 0;
}
