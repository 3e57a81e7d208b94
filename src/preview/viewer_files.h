// The view manager's work directory and the files in it.
//
// The work directory is private (0700) to the user: "<cache>/vorlane/QvPreview", where
// <cache> is $XDG_CACHE_HOME, else ~/.cache. A directory there that is a link, or not the
// user's, is not used. When <cache>/vorlane cannot be had the user's runtime directory stands in
// (error 15); when QvPreview cannot be made, its parent is used (error 16).
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "preview/viewer_settings.h"

namespace preview {

struct WorkDirResult {
  std::string dir;
  int error = 0;  // 15 or 16 when a fallback was taken
  std::string item;
  int code = 0;
};
WorkDirResult MakeWorkDirectory();

// Makes (or checks) a private directory: mode 0700, the user's, not a link. 0 or errno.
int MakePrivateDirectory(const std::string& dir);

// The user's own directories, never the service's (a desktop program keeps its lock and
// state apart from the job server's /run/vorlane and /var/lib/vorlane):
//   runtime  $QV_RUNTIME_DIR, else $XDG_RUNTIME_DIR/vorlane, else /tmp/vorlane-<uid>
//   state    $QV_STATE_DIR, else $XDG_STATE_HOME/vorlane, else ~/.local/state/vorlane
// Each is made private (MakePrivateDirectory, its parents as needed); 0 or errno.
std::string UserRuntimeDir();
std::string UserStateDir();
int MakeUserDirectory(const std::string& dir);

// ".pdf", ".htm", ".html", ".txt", ".out", ".emf", ".ps", without regard to case.
bool IsDisplayable(const std::string& path);

// The regular files of the directory whose extension is displayable, oldest last write
// first (links are not followed).
std::vector<std::string> DisplayableFiles(const std::string& dir);

// A file's creation time (its status change time where the file system keeps none) as a
// local-time stamp; nothing when it cannot be read.
std::optional<ViewStamp> FileStamp(const std::string& path);
ViewStamp StampOf(std::time_t seconds, int milliseconds);

// Deletes the regular files of the directory last written more than 2 days before the
// local date of now; their names.
std::vector<std::string> PurgeOldFiles(const std::string& dir, std::time_t now);

}  // namespace preview
