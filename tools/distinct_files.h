// Refusing an output that would overwrite an input, or another output,
// before anything is written.
#pragma once

#include <string>
#include <vector>

namespace vargo {

struct NamedFile {
    std::string role;  // as it reads in a sentence: "the note file"
    std::string path;
};

// Throws ToolError when an output is one of the inputs or an earlier
// output: the same path, or the same file by another name or link.
void refuseOutputsThatAreInputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

}  // namespace vargo
