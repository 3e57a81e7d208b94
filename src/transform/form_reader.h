// The agent's own reader of compiled forms: open a form, walk its fields page by page,
// ask numeric and string properties of the form, the current page, the current field and
// its font, and close. It shares the format's number fields and sizes with the print
// agent's loader (printagent/merge/mdf_format.h) and reads the same files.
//
// What it reads besides the header (offsets are form numbers, hexadecimal form included):
//   OFFSET (in)          LAYOUT
//   library 80 (record)  font name list: per font 80 bytes, the name in 22, then numbers
//   header 148           barcode parameters: per font 56 characters, fourteen "0   " = none
//   header 84            font table: 40-byte text (from 9: skipped, height, width, w, ...),
//                        form number s and s bytes, form number t and t bytes, w x 4 bytes
//   library 88           page layout: per page 60 bytes, the first four numbers the box
//   header 186           "IfD ", 4-character version (300 or more), a 2-byte value; then
//                        two 2-byte values and six 4-byte offsets (layout, page list, -, -,
//                        properties, -); layout: two 2-byte values and 112 bytes (the
//                        description at 28, 60 bytes; the name at 89, 20 bytes); page list:
//                        2-byte record size and count, records of a 22-byte name, 82 bytes
//                        and a 4-byte offset; properties: a 2-byte count, per property a
//                        2-byte name and value length (each counting its NUL), then the
//                        names and values. Binary values little-endian.
//   header 76            fields: per page a form number count, then 60-byte records (the
//                        name in 20, then x y chars lines font kind leading align rotation)
//   library 364, else 32 field details (newer, older layout): per page a form number, the
//                        page's entry count, then per field a 4-character n, n + 1 bytes of
//                        numbers, a form number L and counted strings within L
//   header 68            page table: per page a form number n and n bytes of page data
//
// Results: open 0, 2 a section cannot be read, 5 the file cannot be opened, 6 out of memory
// or a page layout without pages, 7 not a plain compiled form or an invalid "IfD " block,
// -1 a damaged page table; walking 0, 4 after the last field, 2 on a read error; numeric
// and string properties 0, 3 for an unknown id, 2 for a string that did not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct FormReader;

struct FormReaderDeleter {
  void operator()(FormReader* r) const;
};
using FormReaderPtr = std::unique_ptr<FormReader, FormReaderDeleter>;

int FormReaderOpen(FormReaderPtr& out, const std::string& fileName);
void FormReaderSetSimpleFields(bool on);
int FormReaderNextField(FormReader& r);
int FormReaderNumber(FormReader& r, int id, int64_t& value);
int FormReaderString(FormReader& r, int id, char* buffer, int size);
int FormReaderClose(FormReaderPtr& r);
// Reads n bytes at the current position (sections of a plain form are read as stored).
std::size_t FormReaderRead(FormReader& r, void* buffer, std::size_t n);
