// Where an agent's configuration files are found.
//
//   the default file  N.kci, N being the program's name (argument 0 without directory and
//                     extension), looked for in order
//                       1. the current directory, only when the host asks for it: a file
//                          planted in a working directory (a collector, a job's directory)
//                          would otherwise choose the agent's logs and stylesheets
//                       2. beside the program: argument 0 with the extension "kci", when
//                          argument 0 names a directory (a bare name is found along PATH)
//                       3. beside the executable N that "PATH" finds
//   a "-config" file  the name as given; when it does not exist, the same name and
//                     extension in the directory the default search looked in last
//
// "PATH" is split at ":" (";" is accepted too); empty and relative entries are skipped, as
// they stand for the current directory.
#pragma once

#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"

struct KivoConfigSearch {
  qvFileId found;        // empty when no default file exists
  qvFileId lastLookedIn;  // a file id whose directory a "-config" name is tried in; empty for none
};

// The file N (no extension added) in the first "PATH" directory that holds it, or the file
// id of an empty name.
qvFileId KivoSearchPath(const qvString& name);
// The default configuration file of the program named by argument 0.
KivoConfigSearch KivoFindDefaultConfiguration(const qvString& argument0, int searchCurrentDirectory);
// A "-config" name: as given when it exists, else beside the last place the search looked.
qvFileId KivoFindConfigFile(const qvString& name, const KivoConfigSearch& search);
