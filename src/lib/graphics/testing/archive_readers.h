// The library's archive readers as one table, for the hostile-input tests and the fuzz
// target: each reader takes a record from a stream into a fresh object (by type through
// the registry, or directly into an object of its class, a pool already holding fonts),
// then uses what it read the way a client would (widths, copies) and writes it back. A
// sample writes a valid record for each reader: the tests' cases and the fuzz seeds.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class qvArchObj;
class qvStreamFile;

struct GfxArchiveReader {
  const char* name;
  // Reads one record from the stream and returns the object read (owned by the caller).
  std::unique_ptr<qvArchObj> (*read)(qvStreamFile* f);
  // A valid record for the reader.
  std::string (*sample)();
};

extern const GfxArchiveReader kGfxArchiveReaders[];
extern const size_t kGfxArchiveReaderCount;

// Checks an object read: the record it writes must read back to an equal record, and
// using it (the widths a font answers, a pool's copy and its references) gives values or
// a numbered message. Returns 0 when either fails; a failure to read back passes on.
int GfxExerciseRead(const qvArchObj& obj);
