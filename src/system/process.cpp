#include "system/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "system/files.h"

namespace kesp {

void prepareProcess() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the one missing.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    sys::removeHiddenFilesOnSignals();
    // A run's large blocks (the file's block, the run's tables) come from the heap
    // and stay there when freed: no mapping made and unmapped for each, and the
    // pages a freed block touched serve the blocks after it.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // The heap grows by 4 MiB at a time, which a run's memory fits: one call to the
    // system for it rather than one for each large block (the pages are touched
    // only as they are used).
    ::mallopt(M_TOP_PAD, 4 << 20);
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void useUtf8Arguments(int&, char**&) {}

}  // namespace kesp
