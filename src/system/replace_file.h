// Replacing one file whole: the new content is written to a hidden file beside the
// file (or beside the file its link names) and renamed over it once complete.
#pragma once

#include <string>
#include <string_view>

#include "system/file_hooks.h"

namespace kesp {

// Writes `content` to the file `path` whole. On a failure the hidden file is
// removed, the file is as it was, and an OutputError names `shownAs`. A file that
// cannot be replaced by a rename (a device, a pipe) is written in place. `hooks`
// see each step ("create", "write", "close", "rename") on `shownAs`.
void replaceFileWhole(const std::string& path, std::string_view content, const std::string& shownAs,
                      FileHooks& hooks = noFileHooks());

}  // namespace kesp
