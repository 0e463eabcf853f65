// A seam in the writing of the result files, for tests: every step that changes
// the disk is announced first, and may be made to fail. The program itself uses
// the hooks that do nothing.
#pragma once

#include <string_view>

namespace kesp {

class FileHooks {
public:
    virtual ~FileHooks() = default;
    // Called before each step of the write phase ("lock" once the lock is held,
    // "create", "write", "close", "rename", "append", "truncate", "remove") on the
    // file named. Returns 0 to go on, or an errno value with which the step fails.
    virtual int beforeStep(std::string_view step, std::string_view file) {
        (void)step;
        (void)file;
        return 0;
    }
};

// The hooks of the program: none.
inline FileHooks& noFileHooks() {
    static FileHooks none;
    return none;
}

// The hooks a program hands its file sets: none, unless a test's build of the
// program sets others before it runs.
inline FileHooks*& processHooksSetting() {
    static FileHooks* hooks = &noFileHooks();
    return hooks;
}
inline FileHooks& processHooks() { return *processHooksSetting(); }

}  // namespace kesp
