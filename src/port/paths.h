// Where Windows-style names land on this system.
//
// Every path the programs get from a setting, a command line or a job may be written the
// Windows way (drive letters, backslashes, "\\.\pipe\..." names). MapPath is the one place
// that turns such a name into a Linux path:
//
//   "\\.\pipe\Vorlane\X"   -> <runtime dir>/Vorlane/X         (pipes, see RuntimeDir)
//   "C:\ZURazi\Forms\a"    -> <install root>/ZURazi/Forms/a   (any drive letter)
//   "C:file"               -> <install root>/file
//   "dir\sub\file"         -> "dir/sub/file"
//   "/already/linux"       -> unchanged
//
// The install root is $QV_HOME, else /opt/vorlane. The runtime dir is $QV_RUNTIME_DIR, else
// /run/vorlane for root or for an installed program when that directory exists (so a
// desktop user's programs find the service's sockets), else $XDG_RUNTIME_DIR/vorlane, else
// /tmp/vorlane-<uid>.
//
// An installed program (install_layout.h: its bin/ directory has the private library
// directory where the layout puts it) also looks in the installed directories: data in
// <datadir>/vorlane, plug-ins in <libdir>/vorlane, files of SearchPath in
// <sysconfdir>/vorlane. A program of a build tree looks where it always did.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port {

std::string InstallRoot();
std::string RuntimeDir();
std::string MapPath(std::string_view path);

// The directory that holds the running executable ("" when it cannot be told).
std::string ProgramDirectory();

// The installed layout seen from the program directory: the private library, data and
// configuration directories (each relative to bin/ resolved, then the installed full path
// when that differs), or nothing for a program that does not run installed.
struct InstalledDirectories {
  std::vector<std::string> lib, data, config;
};
std::optional<InstalledDirectories> InstalledLayout();

// Where shipped data (key files, tables) is looked for, in order: an installed program's
// data directories, share/ beside the program's bin/ directory, then the install root's
// share/.
std::vector<std::string> ShareDirectories();

// Where plug-ins (libraries loaded with dlopen by a bare file name "lib<name>.so") are
// looked for, in order, each an absolute, normalised directory named once: the program's
// own directory, an installed program's private library directories, the lib/ directory
// beside it, then the install root's lib/ directory.
std::vector<std::string> PluginDirectories();

// True when `path`, with "..", "." and symbolic links resolved as far as they exist, lies
// inside `dir` (or is `dir`). Used to keep names from outside input inside their directory.
bool IsInsideDir(const std::filesystem::path& path, const std::filesystem::path& dir);
// `path` with "..", "." and symbolic links resolved as far as it exists (made absolute
// first); empty when it cannot be resolved. A path that exists whole costs one realpath.
std::filesystem::path ResolvedPath(const std::filesystem::path& path);
// IsInsideDir for a directory already resolved by ResolvedPath (a caller that checks many
// names against one directory resolves it once); `path` is resolved at every call.
bool IsInsideResolvedDir(const std::filesystem::path& path, const std::filesystem::path& resolvedDir);
// IsInsideDir for each of paths, dir resolved once for them all; a path that is dir and
// plain names below it costs one readlink a name (the path's names up to the first that
// is missing), not a resolution of dir's part again.
bool AllInsideDir(const std::vector<std::string>& paths, const std::filesystem::path& dir);
bool IsInsideAny(const std::filesystem::path& path, const std::vector<std::string>& dirs);

// The file as named, or when that does not exist, the one entry of its directory whose name
// equals it without regard to case. Nothing when neither exists.
std::optional<std::string> FindIgnoringCase(const std::string& path);

// The standard search for a bare file name: the program's directory, an installed
// program's configuration directories, the current directory, the install's etc/
// directory, then every directory of PATH. Gives the full
// path of the first hit.
std::optional<std::string> SearchPath(std::string_view name);

}  // namespace port
