// The process around a run on Windows (see process.h).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/files.h"
#include "system/process.h"

namespace kesp {

namespace {

// The standard streams carry the program's bytes as they are: its lines end in
// CR LF already, which a stream in text mode would write as CR CR LF, and a
// text-mode input would drop the CR of the lines it reads and stop at a Ctrl-Z.
void binaryStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
}

// From the start, before main: --help and --version are written before prepareProcess.
const bool standardStreamsBinary = (binaryStandardStreams(), true);

// The UTF-8 form of a UTF-16 text.
std::string utf8Of(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // its NUL
    return out;
}

}  // namespace

void prepareProcess() {
    (void)standardStreamsBinary;
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) >= 0) continue;
        // A program started without a console or without this stream: NUL in its
        // place, for the descriptor and for the C runtime's stream on it.
        const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
        std::FILE* stream = fd == 0 ? stdin : fd == 1 ? stdout : stderr;
        if (_fileno(stream) >= 0) continue;
#ifdef _UCRT
        (void)std::freopen("NUL", fd == 0 ? "rb" : "wb", stream);
#else
        // msvcrt.dll leaves the stream of a handle missing at the start without a
        // descriptor (-2), and its freopen refuses such a stream: it is given fd.
        stream->_file = fd;
        std::clearerr(stream);
#endif
    }
    binaryStandardStreams();
    sys::removeHiddenFilesOnSignals();
}

bool isTerminal(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

void useUtf8Arguments(int& argc, char**& argv) {
    // Made once, and kept for the whole run as argv is.
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    for (int i = 0; i < count; ++i) texts.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

}  // namespace kesp
