// How long a file of a scanned directory has been left alone, for the rule that a file
// whose writer cannot be asked about is taken only once nobody has changed it for a while.
#pragma once

#include <string>

// The seconds since the file's last write; when that time lies ahead of the clock (its
// writer's clock runs ahead of this machine's), the seconds since the server first saw the
// file as it is now (its size and last-write time), so that such a file is taken as soon
// as one written now would be. -1 when it cannot be examined.
long QuietAgeSeconds(const std::string& path);
// The same for the file open as fd (examined through it, never by its name again); path is
// the name it was seen under.
long QuietAgeSeconds(const std::string& path, int fd);
