// Files that wait in the collector for good are named in the log, once each (message 350):
// one the server cannot read (a file moved in keeps its owner and group), an empty one, and
// one whose name matches none of the server's patterns (FileSpec, the control and stop
// files), once it has been left alone as long as a finished file is and nobody writes it. Once: for the file as
// it is (its size and last-write time); a file that changes is looked at anew. Names
// beginning with "." are a producer's own temporary files and never named.
#pragma once

#include <string>
#include <vector>

#include "qvserver/dirlist.h"
#include "qvserver/server.h"

void NotePassedOver(const std::string& dir, const std::string& name, PassedOver why);
// The names of the listing that match none of the patterns (FileSpec last).
void NoteMisnamed(const std::string& dir, const DirListing& listing, const std::vector<std::string>& patterns);
