// The compiled form loader: opens a compiled form file ("iMf"), checks it, copies its
// settings into the mdf option layer and leaves the form (header values, blobs, fonts,
// pages, fields) in the job state. The file layout is documented in form_loader.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "printagent/drivers/driver_services.h"
#include "printagent/merge/form_records.h"
#include "printagent/merge/mdf_format.h"

// Reads the blob named by an 8-character offset field; 0, -5 (short read or a size
// beyond the file), -4.
int ReadFormString(const char* offsetField, FormBlob& blob);
// Reads an optional counted text inside a record (see the layout); 0, -5.
int ReadRecordString(std::string& out, bool& present, int64_t& consumed, int64_t recordSize);

// Loads the form and leaves it current; opens the output when still closed. 0 or a
// negative message number (reported unless noted in the layout).
int LoadMdf(const char* name, OutputHandle& output);
// Opens the form for its document variables and page table only; 0, -5, -6 or -7 (not
// reported). A plain form without a library record loads too: it has no variables.
int LoadMdfForDocVars(const char* name);
void CloseFormForDocVars();
// Builds the page table from the header and the library record (null: none).
int LoadFormPages(const char* header, const char* record);
// The output language of a header device type.
int OutputLanguageForDevice(int deviceType);
// Evaluates printer option blobs 4 to 10 for "JITOPTIONS".
void ApplyJitOptions();
// Opens the output destination when the handle is still closed; 0 or -2.
int EnsureOutputOpen(OutputHandle& output);
// The form path for a name: trailing "." dropped, resolved against zFormFilePath and
// kept inside it, found without regard to case; empty when refused or not resolvable.
std::string ResolveFormPath(const char* name);
