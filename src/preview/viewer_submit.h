// Submitting a file to a job server instance's spool pipe: the pipe manager's socket
// "<runtime dir>/Vorlane/<instance>" on this host, one job a connection, optionally
// preceded by the job card line "^JOB <name> <options>" from the "Job" settings.
#pragma once

#include <optional>
#include <string>

#include "preview/viewer_errors.h"
#include "preview/viewer_settings.h"

namespace preview {

struct SubmitRequest {
  std::string host;      // this host: "", ".", "localhost" or its own name
  std::string instance;  // the server instance (a plain name)
  std::string file;
  bool jobCard = false;
};

inline constexpr std::size_t kSubmitBlock = 10240;

// Nothing when the whole file went; else the error (19 job card, 20 file or pipe, 21
// reading, 22 sending).
std::optional<ViewerError> SubmitFile(const SubmitRequest& request, ViewerSettings& settings);

}  // namespace preview
