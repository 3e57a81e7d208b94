// The field tables of the last compiled form loaded, kept for the next load of the same
// form. A data file that starts every record with the same "^form" loads one form again
// and again; its fields and field details (the bulk of a load) come out the same each
// time as long as the file and what the readers look at besides it are the same, so they
// are copied back instead of read and parsed again.
//
// Tables are kept within one job (the job start forgets them). A kept table is used only
// when all of these are unchanged since it was read: the resolved path; the file's
// device, inode, size, last-write and change times (of the stream actually opened; a
// copy that saw the file change while it was read is never kept); the field and detail
// section offsets and the page count; the output language; the document-variable and
// field symbol sets; each regular font's height, character width, symbol set and whether
// it has widths; and the field name pool (no StrPoolFree since, so the kept name ids are
// still the ones a new read would give). A load that reported a field with an unknown
// font is never kept, so the message comes again on every load.
#pragma once

#include <cstdint>
#include <string>

// Called where the form load frees the previous form's fields: true when the form at
// path may be the kept one, so that the field name pool must stay (the caller then frees
// the fields without the pool).
bool KeepFieldNamesFor(const std::string& path);
// Called once the form stream is open: forgets the kept tables (and frees the pool kept
// for them) when the open file is not the version they were read from.
void CheckKeptFieldsAgainstOpenForm();
// The field step of the load. With the kept tables matching, copies them into the job's
// pages and returns true; else frees a pool kept for them and returns false (the caller
// reads the fields).
bool RestoreKeptFields(int64_t fieldOffset, int64_t detailOffset, bool newer);
// After the caller read the fields successfully: keeps copies of them; fallbacksBefore is
// FieldFontFallbacks() from before the read.
void KeepFields(int64_t fieldOffset, int64_t detailOffset, bool newer, int fallbacksBefore);
// Forgets the kept tables (a load that failed).
void ForgetKeptFields();
