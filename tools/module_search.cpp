/*
 * Turns a base name into the path of a module file by trying places in a fixed order, and words
 * that order for the help text. The environment variable's folder wins without a look at the disk.
 * The order is written out in both functions, so a change to one needs the same change in the
 * other.
 */
#include "module_search.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "path_text.h"
#include "program_folder.h"

namespace vargo {

const char* const moduleFolderVariable = "VARGO_MODULE_DIR";

namespace {

#if defined(_WIN32)
const char* const moduleExtension = ".sem";
#else
const char* const moduleExtension = ".so";
#endif

bool isFile(const std::filesystem::path& path) {
    std::error_code failure;
    // The error_code overload returns false where the other would throw, so a folder that cannot
    // be read counts as not holding the file.
    return std::filesystem::is_regular_file(path, failure);
}

}  // namespace

std::string defaultModuleFile(const std::string& baseName) {
    const std::string fileName = baseName + moduleExtension;
    const char* chosenFolder = std::getenv(moduleFolderVariable);
    // A variable set to an empty string counts as unset.
    if (chosenFolder != nullptr && *chosenFolder != '\0') {
        return host::pathText(std::filesystem::path(chosenFolder) / fileName);
    }
    const std::filesystem::path programFolder(host::programFolder());
    const std::filesystem::path beside = programFolder / fileName;
    if (isFile(beside)) {
        return host::pathText(beside);
    }
    // parent_path drops the last folder: /usr/bin gives /usr, hence /usr/lib/vargo. A trailing
    // separator on the program folder would make it drop nothing but that.
    const std::filesystem::path installed = programFolder.parent_path() / "lib" / "vargo" / fileName;
    if (isFile(installed)) {
        return host::pathText(installed);
    }
    return host::pathText(beside);
}

std::string moduleSearchHelp() {
    std::string help = std::string("Module files: --player and --recorder name them. Without them vargo takes\n") +
                       "VARGO_PLAY_KICK_ab" + moduleExtension + " and VARGO_REC_1" + moduleExtension +
                       " from the folder that the environment variable\n" + moduleFolderVariable +
                       " names, if it is set; else from the folder vargo lies in, if they are there;\nelse from the "
                       "folder lib/vargo beside that folder";
#if defined(_WIN32)
    return help + ".";
#else
    return help + " (/usr/lib/vargo for /usr/bin/vargo, where\nthe Debian package installs them).";
#endif
}

}  // namespace vargo
