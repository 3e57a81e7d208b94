// The form resource files of the PDF first pass. While a top-level form is open, what the
// drivers write with the resource switch on (its fonts, its overlay XObjects, its images)
// is held in memory; when the form ends it goes to a file of its own, unless it equals what
// the last file written holds, and then the form shares that file. A job that names the
// same form for every record (a "^form" per invoice) so writes one file, not one a record.
// Resources larger than kHeldFormResources go to their own file as they come.
//
// A FORM record of the preparation file names a key, not a file: the job's first resource
// file "<temporary directory>/QVRxxxxxx" for its first form, then "<that file>.1", ".2" …
// one for each form after it. PdfFormResourceFile gives the file that holds the resources
// of a key; any other name is a file of its own (a preparation file written by hand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/file.h"

namespace drivers {

inline constexpr std::size_t kHeldFormResources = std::size_t{1} << 20;

struct PdfFormResources {
  bool open = false;
  uint32_t next = 0;       // the number of the next form's key
  std::string held;        // the open form's resources, while they are held
  port::File spill;        // ... or their own file, once they grew past the limit
  std::size_t spillFile = 0;
  std::string last;        // what the last file written holds
  std::size_t lastFile = 0;
  bool lastKnown = false;  // false after a form whose resources went to a file directly
  std::vector<std::string> files;                  // files[0] is the first, whose name keys extend
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // from key number on, the file index
};

// Ends the open form's resources (if any) and opens a new form's; key receives the name for
// its FORM record. 0, or -18 or -99 (reported) when a file cannot be made or written.
int BeginPdfFormResources(std::string& key);
// Ends the open form's resources: 0 or -99 (reported).
int EndPdfFormResources();
// Appends to the open form's resources: 0 or -99 (reported once).
int WritePdfFormResources(const void* bytes, std::size_t n);
bool PdfFormResourcesOpen();
// The file to read for the resources a FORM record names.
std::string PdfFormResourceFile(std::string_view key);
// Removes the job's resource files and starts the list over.
void RemovePdfFormResourceFiles();

}  // namespace drivers
