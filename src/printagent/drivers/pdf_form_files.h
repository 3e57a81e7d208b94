// The form resources of the PDF first pass. While a top-level form is open, what the
// drivers write with the resource switch on (its fonts, its overlay XObjects, its images)
// is held in memory; when the form ends it goes to a store of its own, unless it equals what
// the last store written holds, and then the form shares that store. A job that names the
// same form for every record (a "^form" per invoice) so keeps one store, not one a record.
// Resources larger than kHeldFormResources go to a store of their own as they come.
//
// A store holds its bytes in memory while the job's stores hold less than
// kHeldFormStores together, else in a temporary file "QVRxxxxxx" made for it (see
// port::SpillFile): a job of a few forms makes no file at all.
//
// A FORM record of the preparation text names a key, not a file: "QVR:0" for the job's
// first form, then "QVR:1", "QVR:2" … one for each form after it. OpenPdfFormResources
// opens the store that holds the resources of a key; any other name is a file of its own
// (a preparation file written by hand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/file.h"
#include "port/spill_file.h"

namespace drivers {

inline constexpr std::size_t kHeldFormResources = std::size_t{1} << 20;
inline constexpr std::size_t kHeldFormStores = std::size_t{4} << 20;

struct PdfFormResources {
  bool open = false;
  uint32_t next = 0;                // the number of the next form's key
  std::string held;                 // the open form's resources, while they are held
  std::optional<std::size_t> spill;  // ... or the store they go to, once past the limit
  bool spillFailed = false;         // a write to it failed (reported)
  std::string last;                 // what the last store written holds
  std::size_t lastStore = 0;
  bool lastKnown = false;  // false after a form whose resources went to a store directly
  std::size_t heldInStores = 0;     // what the stores hold in memory, together
  std::vector<port::SpillFile> stores;
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // from key number on, the store index
};

// Ends the open form's resources (if any) and opens a new form's; key receives the name for
// its FORM record. 0, or -99 (reported) when the resources ended cannot be kept.
int BeginPdfFormResources(std::string& key);
// Ends the open form's resources: 0 or -99 (reported).
int EndPdfFormResources();
// Appends to the open form's resources: 0 or -99 (reported once).
int WritePdfFormResources(const void* bytes, std::size_t n);
bool PdfFormResourcesOpen();
// The resources a FORM record names, for reading: the store of a key of this job, or the
// file of any other name. Null when it cannot be opened.
port::File OpenPdfFormResources(std::string_view key);
// The store a key names, or nothing for a name that is no key of this job.
std::optional<std::size_t> PdfFormResourceStore(std::string_view key);
// Drops the job's resources, and their files, and starts the list over.
void RemovePdfFormResourceFiles();

}  // namespace drivers
