// The job server benchmark's fast task: as little as a task can be, so that a drain
// measures the server and not the start-up of the program it runs.
//
//   qv_fast_task RECORD NAME   appends "NAME <CLOCK_MONOTONIC ns>" to RECORD (unless
//                              RECORD is "-"), answers status 0 in vorlane.rsp in the
//                              working directory and ends
//
// Only the C library is used (no iostreams, no allocation), and the program is linked
// with nothing else (statically where the build allows), so nearly nothing is bound.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (argc > 2 && strcmp(argv[1], "-") != 0) {
    char line[512];
    const int n = snprintf(line, sizeof line, "%s %lld\n", argv[2],
                           static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    const int fd = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && n > 0) {
      if (write(fd, line, static_cast<size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1)) < 0) {}
      close(fd);
    }
  }
  static const char kResponse[] = "^field status\n0\n^field message\n\n";
  const int fd = open("vorlane.rsp.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const bool written = write(fd, kResponse, sizeof kResponse - 1) == static_cast<ssize_t>(sizeof kResponse - 1);
  close(fd);
  return written && rename("vorlane.rsp.tmp", "vorlane.rsp") == 0 ? 0 : 1;
}
