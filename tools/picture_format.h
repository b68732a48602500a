// The format of a picture file, chosen by its name: a PNG for a name that
// ends in ".png", for the many apps that show no SVG, or else an SVG. A PNG
// is the SVG rendered by rsvg-convert (Debian's librsvg2-bin).
#pragma once

#include <string>

namespace vargo {

// Throws ToolError, before anything is played or written, when `path`
// asks for a PNG and no rsvg-convert is on the PATH.
void checkPictureFormat(const std::string& path);

// The bytes to write into the picture file `path`: `svg` itself, or `svg`
// rendered as PNG. Throws ToolError when the rendering fails.
std::string pictureBytes(const std::string& svg, const std::string& path);

}  // namespace vargo
