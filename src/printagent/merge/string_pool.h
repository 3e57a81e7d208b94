// The process-wide pool of field names. A field record holds a 32-bit id into the pool
// instead of its name, so the many short names of a large form cost little memory. Texts
// are packed into 256-byte pages, each text ended by its NUL and the next one starting
// right behind it; the id of a text is page index * 256 + offset of its first byte. In
// page 0 the offsets 0 to 2 are never used, so no text has the id 0 and a field whose
// name id is 0 has no name. The whole pool is dropped at form end (with the page field
// data) and at job end; ids from an earlier form are then invalid.
#pragma once

#include <string_view>

// The text of `id` (valid until StrPoolFree); null for a negative id or an id that names
// no text (any id before the first text is stored).
const char* StrPoolGet(int id);

// The id of `text`, adding it when it is not yet in the pool; -1 when it cannot be
// stored (longer than 254 bytes, or out of memory).
int StrPoolIntern(const char* text);
// The same for a text given by its bytes (up to its first NUL, if it holds one), which
// need not be NUL-terminated.
int StrPoolIntern(std::string_view text);

// The id of `text` when it is in the pool (exact, case-sensitive), else -1.
int StrPoolFind(const char* text);

// Adds 10 null slots to the page table (creating it on first use); false when out of
// memory.
bool StrPoolGrow();

// Frees every page and the table.
void StrPoolFree();

// Counts the calls of StrPoolFree: ids kept from before a change of it are invalid.
// Inline: the answers kept by name id (several a field) check it at every reading.
extern unsigned g_strPoolGeneration;
inline unsigned StrPoolGeneration() { return g_strPoolGeneration; }
