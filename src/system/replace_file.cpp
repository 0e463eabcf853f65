#include "system/replace_file.h"

#include "system/files.h"
#include "text/run_failure.h"

namespace kesp {

void replaceFileWhole(const std::string& path, std::string_view content, const std::string& shownAs,
                      FileHooks& hooks) {
    const auto fail = [&](int error) { throw OutputError(shownAs, sys::reasonOf(error)); };
    const auto step = [&](const char* what) {
        if (const int error = hooks.beforeStep(what, shownAs); error != 0) fail(error);
    };
    const sys::Destination destination = sys::destinationOf(path);
    if (!destination.replaceable) {
        step("write");
        int fd = -1;
        int error = sys::openForTruncate(path, fd);
        if (error == 0) error = sys::writeAll(fd, content);
        if (fd >= 0) {
            const int closed = sys::closeFile(fd);
            if (error == 0) error = closed;
        }
        if (error != 0) fail(error);
        return;
    }
    sys::HiddenFile hidden;
    step("create");
    if (const int error = sys::createHiddenFile(destination.path, destination.mode, hidden); error != 0) fail(error);
    int error = hooks.beforeStep("write", shownAs);
    if (error == 0) error = sys::writeAll(hidden.fd, content);
    if (error == 0) error = hooks.beforeStep("close", shownAs);
    if (const int closed = sys::closeHiddenFile(hidden); error == 0) error = closed;
    if (error == 0) error = hooks.beforeStep("rename", shownAs);
    if (error == 0) error = sys::renameHiddenFile(hidden, destination.path);
    if (error != 0) {
        sys::removeHiddenFile(hidden);
        fail(error);
    }
}

}  // namespace kesp
