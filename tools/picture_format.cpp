/*
 * Turns a finished SVG text into the bytes of a picture file, handing it back unchanged unless the
 * file's name asks for a PNG. For a PNG the text goes through the disk: pictureBytes writes it to
 * a temporary file, runs rsvg-convert on it in a process of its own and reads back a second
 * temporary file. checkPictureFormat makes the same name test and PATH search alone, so a caller
 * can learn of a missing renderer before doing any work.
 */
#include "picture_format.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "file_bytes.h"
#include "file_name.h"
#include "interrupt_cleanup.h"
#include "tool_error.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace vargo {
namespace {

namespace fs = std::filesystem;

bool asksForPng(const std::string& path) {
    std::string extension = nameText(filePath(path).extension());
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".png";
}

// rsvg-convert on the PATH, or empty.
std::string renderer() {
#if defined(_WIN32)
    const char separator = ';';
    const char* const name = "rsvg-convert.exe";
#else
    const char separator = ':';
    const char* const name = "rsvg-convert";
#endif
    const char* const path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // Cuts PATH at each separator and passes over empty entries: with ':' as the separator,
    // "/a::/b" gives "/a" (0 to 2), nothing (3 to 3), then "/b" (4 to 6), and start = 7 ends the
    // loop.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(separator, start);
        end = end == std::string::npos ? folders.size() : end;
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        std::error_code ignored;
        if (end > start && fs::is_regular_file(candidate, ignored)) {
            return candidate.string();
        }
        start = end + 1;
    }
    return "";
}

// Runs the renderer and answers its exit status, or -1 when it could not run.
int render(const std::string& program, const std::string& svg, const std::string& png) {
#if defined(_WIN32)
    const std::string quotedSvg = "\"" + svg + "\"";
    const std::string quotedPng = "\"" + png + "\"";
    const intptr_t status =
        _spawnl(_P_WAIT, program.c_str(), "rsvg-convert", "-o", quotedPng.c_str(), quotedSvg.c_str(), nullptr);
    return static_cast<int>(status);
#else
    // posix_spawn takes pointers to writable text, so the arguments live in strings of their own.
    std::string arguments[] = {program, "-o", png, svg};
    char* argv[] = {&arguments[0][0], &arguments[1][0], &arguments[2][0], &arguments[3][0], nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -1;
    }
    // A child ended by a signal has no exit status and counts as -1, a failure like any other to
    // pictureBytes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// A temporary file beside `path`, removed when it goes or the program is
// interrupted.
class TemporaryBeside {
public:
    // With ".drawing.svg", "out/a.png" becomes "out/.a.png.drawing.svg". The name is registered
    // before the file is written, so an interrupt during the writing finds it.
    TemporaryBeside(const std::string& path, const char* suffix)
        : path_(nameText(filePath(path).parent_path() / filePath("." + nameText(filePath(path).filename()) + suffix))) {
        addTemporary(path_);
    }
    ~TemporaryBeside() {
        std::error_code ignored;
        // Removed first and forgotten after: the other way round, an interrupt in between would
        // leave the file behind.
        fs::remove(filePath(path_), ignored);
        forgetTemporary(path_);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

void checkPictureFormat(const std::string& path) {
    if (asksForPng(path) && renderer().empty()) {
        throw ToolError(path, "a PNG picture is rendered by rsvg-convert (Debian's package librsvg2-bin), which is "
                              "not on the PATH; give the picture a name ending in .svg instead");
    }
}

std::string pictureBytes(const std::string& svg, const std::string& path) {
    if (!asksForPng(path)) {
        return svg;
    }
    // Both files go when the function ends, by return or by throw; the bytes to return are read
    // before that.
    const TemporaryBeside drawing(path, ".drawing.svg");
    const TemporaryBeside rendered(path, ".rendered.png");
    replaceFile(drawing.path(), svg);
    if (render(renderer(), drawing.path(), rendered.path()) != 0) {
        throw ToolError(path, "rsvg-convert could not render the picture as PNG");
    }
    return readWholeFile(rendered.path());
}

}  // namespace vargo
