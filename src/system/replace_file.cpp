/*
 * Replaces one file through a FileSet that holds just that file: added, filled, finished, then
 * committed.
 */
#include "system/replace_file.h"

#include "system/file_set.h"

namespace kesp {

void replaceFileWhole(const std::string& path, std::string_view content, const std::string& shownAs, FileHooks& hooks) {
    FileSet set("", hooks);
    const std::size_t file = set.add(path, shownAs);
    set.put(file, content);
    set.finish(file);
    set.commit();
}

}  // namespace kesp
