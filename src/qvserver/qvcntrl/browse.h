// Picking a path for a dialog's field: the console's Select Directory dialog and the
// kit's file-open dialog. Paths keep their case and are written with '/'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "port/kit/kit.h"

// The shared buffer that carries a path into the Select Directory dialog and the chosen
// one back (at most 1023 characters).
inline constexpr std::size_t kDirectoryBufferSize = 1024;
std::string& DirectoryBuffer();

// Runs Select Directory on the field's text; when a directory was chosen the field gets it.
void BrowseDirectory(kit::Window dialog, int field);
// Runs the file-open dialog from the field's directory and name; when a file was chosen
// the field gets its directory and name.
void BrowseFile(kit::Window dialog, int field, std::string_view prompt);

// The Select Directory dialog's "drives": the file-system root and the install root.
std::vector<std::string> DirectoryDrives();
// The event handler of the Select Directory dialog (resource 150).
bool DirDialogEvent(kit::Window w, const kit::Event& e);
