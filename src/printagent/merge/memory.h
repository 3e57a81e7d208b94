// The print agent's allocation wrappers. They never hand back a null block: an
// allocation that cannot be met writes the response file (status -603 with the text of
// message -4) and ends the process at once with exit code 1. The same end is given to a
// failing operator new once InstallOutOfMemoryHandler has run, and to a std::bad_alloc
// that reaches the program's top level.
#pragma once

#include <cstddef>

// A zeroed block of n bytes (1 byte when n is 0).
void* MemAlloc(std::size_t n);
// The block resized to n bytes (1 when n is 0); a null block is allocated as by MemAlloc.
void* MemRealloc(void* block, std::size_t n);
// Frees the block; a null block is allowed.
void MemFree(void* block);

// Writes the out-of-memory response file and ends the process with exit code 1.
[[noreturn]] void OutOfMemoryExit();
// Makes a failing operator new end the process as MemAlloc does.
void InstallOutOfMemoryHandler();

// The overlay sender calls it for a case it does not handle: reports message -400
// "SendPTOS2BoilerPlate called by mistake"; 0.
int SendPTOS2BoilerPlate();
