// Where the job's output file of a plain name is made. A name without its full path is
// taken under the output directory, [Paths] OutputPath of the INI file, when one is set;
// an absolute name stays as it is. A relative name may not leave the output directory
// ("..", also from a job card): the directory is the administrator's choice, not the
// data's. Without an output directory a relative name stays relative to the current
// directory, as for a run by hand, except under a job server: its task runs in the
// server's collector, where an output file would be taken for a data file or lie among
// them, so the job fails naming the file and the key to set.
#pragma once

#include <optional>
#include <string>

namespace drivers {

// The path to make for the output file path (a name the path mapping has seen; empty for
// the directory itself, as a unique name without its directory gives), or nullopt after
// reporting -3044 (no full path under a job server) or -3045 (outside the output
// directory), which then goes to refusal when given.
std::optional<std::string> OutputFilePath(const std::string& path, int* refusal = nullptr);

}  // namespace drivers
