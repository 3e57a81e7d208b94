// The Select Directory dialog (resource 150): a list of the current directory's
// subdirectories, the "drives" to start from, and the path chosen so far.
//
// The dialog walks its own current path instead of the process's current directory, so
// nothing else the console does sees a directory change while it is open.
#include <algorithm>
#include <filesystem>

#include "port/paths.h"
#include "qvserver/qvcntrl/browse.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/strutil.h"

namespace fs = std::filesystem;

namespace {

std::string g_current;  // the dialog's current directory

// Where the dialog starts: the path of the buffer when it is a directory (a drive-letter
// path through the install's mapping), else the process's current directory.
std::string DirChange(std::string path) {
  StrTrim(path);
  std::error_code ec;
  if (!path.empty()) {
    // Drive letters and backslashes map as every path of the console does.
    fs::path p = fs::absolute(port::MapPath(path), ec).lexically_normal();
    if (!ec && fs::is_directory(p, ec)) {
      std::string s = p.string();
      if (s.size() > 1 && s.back() == '/') s.pop_back();
      return s;
    }
  }
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string(".") : cwd.string();
}

// Lists the subdirectories of dir; false when it cannot be read (the lists stay).
bool DirListFill(kit::Window w, const std::string& dir) {
  kit::BusyCursor(true);
  std::error_code ec;
  std::vector<std::string> names;
  fs::directory_iterator it(dir, ec), end;
  if (ec) {
    kit::BusyCursor(false);
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code typeEc;
    if (it->is_directory(typeEc)) names.push_back(it->path().filename().string());
  }
  if (dir != "/") names.push_back("..");
  std::sort(names.begin(), names.end());
  g_current = dir;
  kit::CtlSetText(w, kDirPath, dir);
  kit::ListSuspend(w, kDirList);
  kit::ListClear(w, kDirList);
  kit::ListAddMany(w, kDirList, names);
  kit::ListResume(w, kDirList);
  kit::BusyCursor(false);
  return true;
}

// The drive entry under which path lies (the longest), else the first.
int DriveOf(const std::vector<std::string>& drives, const std::string& path) {
  int best = 0;
  std::size_t bestLen = 0;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const std::string& d = drives[i];
    const bool inside = path == d || (path.compare(0, d.size(), d) == 0 && (d.back() == '/' || path[d.size()] == '/'));
    if (inside && d.size() > bestLen) {
      best = static_cast<int>(i);
      bestLen = d.size();
    }
  }
  return best;
}

}  // namespace

std::vector<std::string> DirectoryDrives() {
  std::vector<std::string> drives = {"/"};
  std::error_code ec;
  const std::string root = port::InstallRoot();
  if (root != "/" && fs::is_directory(root, ec)) drives.push_back(root);
  return drives;
}

bool DirDialogEvent(kit::Window w, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kCreate: {
      kit::BusyCursor(true);
      const std::string start = DirChange(DirectoryBuffer());
      DirectoryBuffer().clear();
      const std::vector<std::string> drives = DirectoryDrives();
      kit::ListAddMany(w, kDirDrives, drives);
      kit::ListSelect(w, kDirDrives, DriveOf(drives, start));
      if (!DirListFill(w, start)) DirListFill(w, drives[static_cast<std::size_t>(DriveOf(drives, start))]);
      kit::BusyCursor(false);
      break;
    }
    case kit::Ev::kControl:
      if (e.id == kDirDrives) {
        DirListFill(w, kit::CtlGetText(w, kDirDrives));
      } else if (e.id == kDirList && e.doubleClick) {
        const std::string entry = kit::ListGet(w, kDirList, kit::ListFirstSelected(w, kDirList));
        if (!entry.empty()) {
          std::string next = (fs::path(g_current) / entry).lexically_normal().string();
          if (next.size() > 1 && next.back() == '/') next.pop_back();
          DirListFill(w, next);
        }
      } else if (e.id == kIdOk) {
        DirectoryBuffer() = kit::CtlGetText(w, kDirPath).substr(0, kDirectoryBufferSize - 1);
        kit::WinDestroy(w);
      } else if (e.id == kIdCancel) {
        DirectoryBuffer().clear();
        kit::WinDestroy(w);
      }
      break;
    case kit::Ev::kClose:
      DirectoryBuffer().clear();
      kit::WinDestroy(w);
      break;
    case kit::Ev::kDestroy:
      HelpForgetWindow(w);
      g_current.clear();
      break;
    default:
      break;
  }
  return true;
}
