// File names as vargo holds them: UTF-8 text, on Windows too, where the
// command line is read wide. vargo opens its own files (note files it
// reads, songs, MIDI files, pictures) through filePath, which gives the
// system the wide name on Windows, so that any name the file system holds
// works. The modules and the host model take 8-bit names in the system's
// code page instead: a name handed to them goes through moduleFileName.
#pragma once

#include <filesystem>
#include <string>

namespace vargo {

// The file `name` names, for vargo's own opens.
std::filesystem::path filePath(const std::string& name);

// `path` as vargo's text of a name.
std::string nameText(const std::filesystem::path& path);

// The name of the file `name` names as a module or the host model opens
// it: on Windows in the system's code page, or its short (8.3) name where
// the code page cannot spell it, or for a file yet to be made the short name
// of its folder followed by its own name. Throws ToolError when there is no
// such name.
std::string moduleFileName(const std::string& name);

// A name in the system's code page, as the host model gives it, as vargo's
// text of a name.
std::string nameFromCodePage(const std::string& name);

}  // namespace vargo
