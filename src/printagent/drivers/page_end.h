// Page end and per-page set-up commands. EndPage sends the page trailer in the device's
// language, prints the page's global fields and begins the next form page. SendPageSetup
// sends a page's set-up commands (paper source, page size and length, output bin,
// orientation, vertical motion, top margin, duplex) only where they differ from what the
// device last received, so a long job of like pages carries them once; PCL XL builds
// the attributes of its BeginPage operator from records of the compiled form instead.
#pragma once

#include <optional>
#include <string>

namespace drivers {

int EndPage(int nextPage);
void SendPageSetup(int page);
// 0 when sent, -99 when nothing was (skipped page, no text, same as the cache, or a
// write error).
int SendIfChanged(const std::string& primary, const std::string& fallback, std::optional<std::string>& cache);
int PCLXLBeginPage(int page);  // 1, 0 on a read or memory failure
// Prints every field of the current page whose name is also a GLOBAL variable. 0, or
// the first field's failure (the fields after it are not printed).
int PrintPageGlobalFields();
// TEC: a command in the framing the document variable TEC_Cmd_Format chooses (ESC ...
// LF NUL, or "{...|}"), and the page-end data with the copy count (at most 22 bytes).
int WriteTecCommand(const char* command);
int WriteTecPageEnd();
void FreeDuplexCache();
void FreeTrayCaches();
void FreePageFormatCaches();

}  // namespace drivers
