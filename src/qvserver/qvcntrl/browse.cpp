/*
 * Puts a path the user picks into a dialog's field, through either a directory dialog that shares
 * one static buffer with its caller or the kit's file-open dialog.
 */
#include "qvserver/qvcntrl/browse.h"

#include <filesystem>

#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/pathutil.h"

namespace {

constexpr std::size_t kProposedNameMax = 256;

}  // namespace

std::string& DirectoryBuffer() {
  static std::string buffer;
  return buffer;
}

void BrowseDirectory(kit::Window dialog, int field) {
  // The buffer is overwritten on every call, so no path from an earlier run carries over; longer
  // text is cut to 1023 characters.
  DirectoryBuffer() = kit::CtlGetText(dialog, field).substr(0, kDirectoryBufferSize - 1);
  if (kit::DialogRun(SelectDirectoryRes(), dialog, DirDialogEvent) != 0) {
    MsgWarn(kMsgDialogNotCreated);
    return;
  }
  // An empty buffer leaves the field's text as it was.
  if (!DirectoryBuffer().empty()) kit::CtlSetText(dialog, field, DirectoryBuffer());
}

void BrowseFile(kit::Window dialog, int field, std::string_view prompt) {
  const std::string text = kit::CtlGetText(dialog, field);
  std::string directory = PathGetDirectory(text);
  const std::string name(PathFindFileName(text).substr(0, kProposedNameMax));
  std::error_code ec;
  // The error_code overloads keep a failed lookup from throwing; an unusable directory falls back
  // to the current one.
  if (directory.empty() || !std::filesystem::is_directory(directory, ec)) directory = std::filesystem::current_path(ec).string();
  auto choice = kit::FileOpenDialog(prompt, directory, name);
  if (!choice) return;
  std::string path = choice->directory;
  PathAddSeparator(path);
  kit::CtlSetText(dialog, field, path + choice->name);
}
