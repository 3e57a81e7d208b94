// The form stream: the open compiled form, read either from the file or from an
// in-memory copy of the whole file (io_memory bit 0, and any form of at most 1 MiB). The open file is the job state's
// formstream; the copy and the file's size are in its loadedForm record. Every read is
// bounded by the file's size, which the loader checks counts and offsets against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Opens the form for reading (mode "rb"); false when it cannot be opened or read.
bool ImFopen(const char* name, const char* mode);
// The whole file, or nothing when it cannot be read (the reason goes to standard error
// as "ImFmem: <system text>").
std::optional<std::string> ImFmem(const char* name);
// stdio semantics on the open form stream: items read; 0 with no form open.
std::size_t ImFread(void* buffer, std::size_t size, std::size_t count);
// The next n bytes of a form read into memory, lent without moving the position (valid
// until the form is closed); null when the form is not in memory or fewer remain.
const char* ImFpeek(std::size_t n);
// whence 0, 1, 2 as SEEK_SET, SEEK_CUR, SEEK_END; 0 or -1.
int ImFseek(int64_t offset, int whence);
int64_t ImFtell();
void ImFclose();
// The size of the open form file (0 with none open).
int64_t ImFsize();
// Reads exactly n bytes from the current position; false on a short read.
bool MdfReadExact(void* buffer, std::size_t n);

// The data stream's line replacement: when the GROUP variable "!Replace!" starts with "1"
// (read once per process, at the first call), a data line for which a GROUP variable
// "!Replace!<line>" exists is replaced by its value (at most n - 1 bytes, a line feed kept
// when there is room). In the key the line ends at its first CR or LF and every byte 1-32
// and 128-255 is written as "!".
void ReplaceDataLine(std::string& line, std::size_t n);
// Whether line replacement is on; the first call, of this or of ReplaceDataLine, decides.
// Inline, as every data line that begins with the prefix character asks.
extern int g_lineReplacement;  // -1 not decided yet, 0 off, 1 on
bool DecideLineReplacement();
inline bool LineReplacementOn() { return g_lineReplacement < 0 ? DecideLineReplacement() : g_lineReplacement == 1; }
// Forgets the once-per-process decision (tests).
void ResetLineReplacement();
