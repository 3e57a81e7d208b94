// Job prologue and epilogue: the job start text of the compiled form sent when the first
// form of a document starts, the job end text after the last page, per output language
// (PJL lines for flash, disk and MICR printers, PostScript permanent storage through
// startjob, copies, and the deletion of printer-stored resources at job end), and the
// downloaded-resource list those deletions read.
#pragma once

#include <string>

namespace drivers {

int StartDocument();          // 0, a write failure, or -3040
int SendDocumentEpilogue();   // 0 or the status of its last write
int SendPostScriptJobHeader();
// The PostScript trailer comments held for the output's end, written and dropped; the
// next output starts a document of its own.
int WriteDscTrailer();
// Writes text up to marker; the marker's position, or npos (nothing written).
std::size_t WriteUpTo(const std::string& text, const std::string& marker, int& status);
int GetPostScriptOptionsValue();
int AddDownloadedResource(const char* name, char kind);  // 1, or 0 (message -4)
void RewindDownloadedResources();
int NextDownloadedResource(std::string& name, char& kind);  // 1, 0 at the end
void ClearDownloadedResources();

}  // namespace drivers
