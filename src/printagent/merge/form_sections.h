// Readers of the compiled form's sections: fields, field details, named items (document
// variables), input tray assignments and colour palettes. Layouts in form_sections.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "printagent/merge/form_records.h"

// Reads each page's field count at offset and its fields; 0, -4, -5, -7.
int LoadAllPageFields(int64_t offset);
// Reads one page's fields when not yet loaded; 0, -4, -5.
int LoadPageFields(FormPage& page);
// How many fields the readers gave a stand-in font (message -155) since the start.
int FieldFontFallbacks();
// Reads each page's field details (newer or older layout); 0, -4, -5, -7.
int LoadAllFieldDetails(int64_t offset, bool newer);
// One page's details again after FreePageFieldData (a page start), from the positions
// the form load kept; nothing when the page has its details or none; 0, -4, -5.
int LoadFieldDetails(FormPage& page);
int LoadFieldDetailsOld(FormPage& page);
void FreeFieldDetails();
// Reads the named item directory (offset 0: none); 0, -4, -5.
int LoadNamedItems(int64_t offset, bool report);
// Index of the item named (ignoring case), its data read on first use; -137, -5.
int LoadNamedItem(const std::string& name, int& index);
// The document variable name (an item of the form) converted from the document-variable
// symbol set to the field symbol set; the last result is kept for the same name and sets.
// Before the form starts the form file is light-loaded for the look-up and closed again.
// 0, -137 (no such item), -4, -5, or the error of opening the form.
int GetDocVar(const char* name, std::string& value);
// Frees the named items and the kept document-variable value.
void FreeNamedItems();
// Reads the tray assignments; 0, -4, -5.
int LoadTrayAssignments(int64_t offset, int count);
// Reads the palette section (offset 0: none); 0, -240.
int LoadColourPalettes(int64_t offset);
void GetPaletteColour(int p, int n, int& red, int& green, int& blue);
int GetPaletteSize(int p);
int FindNamedColour(const std::string& name);
