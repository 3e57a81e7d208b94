/* Test support, never installed: a library preloaded (LD_PRELOAD) into a program under
 * test that makes the file system fail as a full or broken disk does. After a chosen
 * number of calls, or of bytes written, the calls below fail with the chosen errno, and
 * keep failing (a full disk stays full) until the switch file, when one is named, is
 * removed.
 *
 *   variable              meaning
 *   QV_FAULT_CALLS        the kinds counted and failed, comma separated (default all):
 *                           write   write, writev, and every stdio stream opened for writing
 *                           pwrite  pwrite, pwrite64
 *                           fsync   fsync, fdatasync
 *                           rename  rename, renameat, renameat2, linkat (which names a file
 *                                   made without one)
 *                           openat  open, open64, openat, openat64, creat, fopen for writing
 *                           mkstemp mkstemp, mkstemps, mkostemp, mkostemps (and *64), and
 *                                   the opens that make a file without a name (O_TMPFILE)
 *                           dirsync fsync, fdatasync of a directory (under QV_FAULT_DIR, or
 *                                   that directory itself); only when named, it is not
 *                                   among the default kinds
 *   QV_FAULT_AFTER        this many counted calls succeed; the next ones fail
 *   QV_FAULT_AFTER_BYTES  this many bytes are written; the write that crosses the limit
 *                         is cut short there (as on a full disk), the ones after fail
 *   QV_FAULT_ERRNO        ENOSPC (default), EIO or EDQUOT; or SIGKILL: the call that would
 *                         fail kills the process instead (a crash at that very moment)
 *   QV_FAULT_DIR          only files under this directory count (else every regular file);
 *                         several directories are separated by ':'
 *   QV_FAULT_PROGRAM      only in the process of this program name (argv[0]'s base name)
 *   QV_FAULT_SWITCH       faults only while this file exists: the test frees the "disk"
 *                         by removing it
 *   QV_FAULT_COUNT        at exit the process appends "<program> <calls> <bytes>" here:
 *                         the counted calls of a run without faults, from which a test
 *                         picks the first, a middle and the last write
 *
 * Neither QV_FAULT_AFTER nor QV_FAULT_AFTER_BYTES set: nothing fails, calls are counted.
 *
 * Opening a file is a write path only when it may create or change a file; reads are not
 * counted, so a count depends on what the program writes alone.
 *
 * Under AddressSanitizer: the sanitizers' own interceptors sit in the executable and find
 * these functions as the next definition, so preloading works; with a sanitizer runtime
 * that is a shared library (gcc's), ASAN_OPTIONS=verify_asan_link_order=0 lets the
 * program start with this library loaded before it. The library itself is built without
 * sanitizers, so that programs started by the program under test (commands, tools)
 * load it too. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kWrite = 1, kPwrite = 2, kFsync = 4, kRename = 8, kOpen = 16, kMkstemp = 32, kDirSync = 64 };

static struct {
  int ready;
  int active;     /* this process counts */
  int kinds;      /* of the enum */
  long long afterCalls, afterBytes; /* -1: no limit */
  int error;
  int kill; /* SIGKILL instead of a failure */
  char dir[PATH_MAX];
  size_t dirLength;
  char switchFile[PATH_MAX];
  char countFile[PATH_MAX];
  long long calls, bytes;
  int tripped;
} g;

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void*, size_t, off64_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned);
static int (*real_linkat)(int, const char*, int, const char*, int);
static int (*real_open)(const char*, int, ...);
static int (*real_open64)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_openat64)(int, const char*, int, ...);
static int (*real_creat)(const char*, mode_t);
static FILE* (*real_fopen)(const char*, const char*);
static FILE* (*real_fopen64)(const char*, const char*);
static int (*real_mkstemp)(char*);
static int (*real_mkstemps)(char*, int);
static int (*real_mkostemp)(char*, int);
static int (*real_mkostemps)(char*, int, int);

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static long long EnvNumber(const char* name) {
  const char* v = getenv(name);
  if (!v || !*v) return -1;
  return strtoll(v, NULL, 10);
}

static void CopyEnv(const char* name, char* out, size_t size) {
  const char* v = getenv(name);
  out[0] = '\0';
  if (v) snprintf(out, size, "%s", v);
}

static int KindsFrom(const char* list) {
  static const struct {
    const char* name;
    int kind;
  } names[] = {{"write", kWrite}, {"pwrite", kPwrite}, {"fsync", kFsync},
               {"rename", kRename}, {"openat", kOpen}, {"mkstemp", kMkstemp}, {"dirsync", kDirSync}};
  if (!list || !*list) return kWrite | kPwrite | kFsync | kRename | kOpen | kMkstemp;
  int kinds = 0;
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    const char* p = list;
    size_t n = strlen(names[i].name);
    while ((p = strstr(p, names[i].name)) != NULL) {
      if ((p == list || p[-1] == ',') && (p[n] == ',' || p[n] == '\0')) kinds |= names[i].kind;
      p += n;
    }
  }
  return kinds;
}

static void Setup(void) {
  if (g.ready) return;
  real_write = Next("write");
  real_writev = Next("writev");
  real_pwrite = Next("pwrite");
  real_pwrite64 = Next("pwrite64");
  real_fsync = Next("fsync");
  real_fdatasync = Next("fdatasync");
  real_rename = Next("rename");
  real_renameat = Next("renameat");
  real_renameat2 = Next("renameat2");
  real_linkat = Next("linkat");
  real_open = Next("open");
  real_open64 = Next("open64");
  real_openat = Next("openat");
  real_openat64 = Next("openat64");
  real_creat = Next("creat");
  real_fopen = Next("fopen");
  real_fopen64 = Next("fopen64");
  real_mkstemp = Next("mkstemp");
  real_mkstemps = Next("mkstemps");
  real_mkostemp = Next("mkostemp");
  real_mkostemps = Next("mkostemps");
  g.kinds = KindsFrom(getenv("QV_FAULT_CALLS"));
  g.afterCalls = EnvNumber("QV_FAULT_AFTER");
  g.afterBytes = EnvNumber("QV_FAULT_AFTER_BYTES");
  const char* e = getenv("QV_FAULT_ERRNO");
  g.error = !e || !*e || strcmp(e, "ENOSPC") == 0 ? ENOSPC : strcmp(e, "EIO") == 0 ? EIO
                                                           : strcmp(e, "EDQUOT") == 0 ? EDQUOT : ENOSPC;
  g.kill = e && strcmp(e, "SIGKILL") == 0;
  CopyEnv("QV_FAULT_DIR", g.dir, sizeof g.dir);
  g.dirLength = strlen(g.dir);
  while (g.dirLength > 1 && g.dir[g.dirLength - 1] == '/') g.dir[--g.dirLength] = '\0';
  CopyEnv("QV_FAULT_SWITCH", g.switchFile, sizeof g.switchFile);
  CopyEnv("QV_FAULT_COUNT", g.countFile, sizeof g.countFile);
  const char* program = getenv("QV_FAULT_PROGRAM");
  g.active = !program || !*program || strcmp(program, program_invocation_short_name) == 0;
  __atomic_store_n(&g.ready, 1, __ATOMIC_RELEASE);
}

/* Takes "." and ".." out of an absolute path, in place, as the file system would without
 * links: "/a/b/../c" is "/a/c". */
static void Normalize(char* path) {
  char* out = path;
  const char* in = path;
  while (*in) {
    while (*in == '/') ++in;
    const char* end = strchr(in, '/');
    size_t n = end ? (size_t)(end - in) : strlen(in);
    if (n == 0) break;
    if (n == 1 && in[0] == '.') {
      /* nothing */
    } else if (n == 2 && in[0] == '.' && in[1] == '.') {
      while (out > path && *--out != '/') {
      }
    } else {
      *out++ = '/';
      memmove(out, in, n);
      out += n;
    }
    in += n;
  }
  if (out == path) *out++ = '/';
  *out = '\0';
}

/* An absolute path for name as the process sees it; relative names are taken from the
 * working directory (or dirfd), without resolving links. */
static int AbsolutePath(int dirfd, const char* name, char* out, size_t size) {
  if (!name) return 0;
  if (name[0] == '/') {
    if (snprintf(out, size, "%s", name) >= (int)size) return 0;
    Normalize(out);
    return 1;
  }
  char base[PATH_MAX];
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) return 0;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    ssize_t n = readlink(link, base, sizeof base - 1);
    if (n < 0) return 0;
    base[n] = '\0';
  }
  if (snprintf(out, size, "%s/%s", base, name) >= (int)size) return 0;
  Normalize(out);
  return 1;
}

/* Whether path is one of the directories of QV_FAULT_DIR or under one. */
static int UnderDir(const char* path) {
  if (g.dirLength == 0) return 1;
  for (const char* d = g.dir;;) {
    const char* end = strchr(d, ':');
    size_t n = end ? (size_t)(end - d) : strlen(d);
    while (n > 1 && d[n - 1] == '/') --n;
    if (n > 0 && strncmp(path, d, n) == 0 && (path[n] == '/' || path[n] == '\0')) return 1;
    if (!end) return 0;
    d = end + 1;
  }
}

static int PathCounts(int dirfd, const char* name) {
  char path[PATH_MAX];
  return AbsolutePath(dirfd, name, path, sizeof path) && UnderDir(path);
}

/* Whether a call on the descriptor counts: a regular file (with directory: a directory)
 * under QV_FAULT_DIR. */
static int FdOfKindCounts(int fd, int directory) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !(directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) return 0;
  if (g.dirLength == 0) return 1;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  return UnderDir(path);
}

static int FdCounts(int fd) { return FdOfKindCounts(fd, 0); }

static int Armed(void) {
  if (g.afterCalls < 0 && g.afterBytes < 0) return 0;
  return g.switchFile[0] == '\0' || access(g.switchFile, F_OK) == 0;
}

/* Whether a counted call of this kind goes ahead: 0, or -1 with errno set. The bytes a
 * write may still put down come back in *allowed (SIZE_MAX when not limited). */
static int Decide(int kind, int counted, size_t want, size_t* allowed) {
  if (allowed) *allowed = want;
  if (!g.active || !(g.kinds & kind) || !counted) return 0;
  long long call = __atomic_add_fetch(&g.calls, 1, __ATOMIC_RELAXED);
  if (!Armed()) {
    if (allowed) __atomic_add_fetch(&g.bytes, (long long)want, __ATOMIC_RELAXED);
    return 0;
  }
  if (__atomic_load_n(&g.tripped, __ATOMIC_RELAXED) || (g.afterCalls >= 0 && call > g.afterCalls)) {
    __atomic_store_n(&g.tripped, 1, __ATOMIC_RELAXED);
    if (g.kill) raise(SIGKILL);
    errno = g.error;
    return -1;
  }
  if (allowed && g.afterBytes >= 0) {
    long long before = __atomic_fetch_add(&g.bytes, (long long)want, __ATOMIC_RELAXED);
    if (before >= g.afterBytes) {
      __atomic_store_n(&g.tripped, 1, __ATOMIC_RELAXED);
      errno = g.error;
      return -1;
    }
    if (before + (long long)want > g.afterBytes) *allowed = (size_t)(g.afterBytes - before);
  } else if (allowed) {
    __atomic_add_fetch(&g.bytes, (long long)want, __ATOMIC_RELAXED);
  }
  return 0;
}

__attribute__((destructor)) static void WriteCount(void) {
  if (!g.ready || !g.active || g.countFile[0] == '\0') return;
  int fd = real_open(g.countFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[PATH_MAX + 64];
  int n = snprintf(line, sizeof line, "%s %lld %lld\n", program_invocation_short_name, g.calls, g.bytes);
  if (n > 0) real_write(fd, line, (size_t)n);
  close(fd);
}

ssize_t write(int fd, const void* buf, size_t n) {
  Setup();
  size_t allowed;
  if (Decide(kWrite, n > 0 && FdCounts(fd), n, &allowed) != 0) return -1;
  return real_write(fd, buf, allowed);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  Setup();
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += iov[i].iov_len;
  size_t allowed;
  if (Decide(kWrite, total > 0 && FdCounts(fd), total, &allowed) != 0) return -1;
  if (allowed == total) return real_writev(fd, iov, count);
  /* Cut short: the first allowed bytes only. */
  ssize_t done = 0;
  for (int i = 0; i < count && allowed > 0; ++i) {
    size_t part = iov[i].iov_len < allowed ? iov[i].iov_len : allowed;
    ssize_t w = real_write(fd, iov[i].iov_base, part);
    if (w < 0) return done > 0 ? done : -1;
    done += w;
    allowed -= (size_t)w;
    if ((size_t)w < part) break;
  }
  return done;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  Setup();
  size_t allowed;
  if (Decide(kPwrite, n > 0 && FdCounts(fd), n, &allowed) != 0) return -1;
  return real_pwrite(fd, buf, allowed, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  Setup();
  size_t allowed;
  if (Decide(kPwrite, n > 0 && FdCounts(fd), n, &allowed) != 0) return -1;
  return real_pwrite64(fd, buf, allowed, offset);
}

/* A sync of a regular file or of a directory, each of its own kind. */
static int DecideSync(int fd) {
  if (Decide(kFsync, FdCounts(fd), 0, NULL) != 0) return -1;
  return Decide(kDirSync, FdOfKindCounts(fd, 1), 0, NULL);
}

int fsync(int fd) {
  Setup();
  if (DecideSync(fd) != 0) return -1;
  return real_fsync(fd);
}

int fdatasync(int fd) {
  Setup();
  if (DecideSync(fd) != 0) return -1;
  return real_fdatasync(fd);
}

static int RenameCounts(int fromDir, const char* from, int toDir, const char* to) {
  return PathCounts(fromDir, from) || PathCounts(toDir, to);
}

int rename(const char* from, const char* to) {
  Setup();
  if (Decide(kRename, RenameCounts(AT_FDCWD, from, AT_FDCWD, to), 0, NULL) != 0) return -1;
  return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  Setup();
  if (Decide(kRename, RenameCounts(fromDir, from, toDir, to), 0, NULL) != 0) return -1;
  return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  Setup();
  if (Decide(kRename, RenameCounts(fromDir, from, toDir, to), 0, NULL) != 0) return -1;
  return real_renameat2(fromDir, from, toDir, to, flags);
}

/* A file without a name is linked into its directory under a new name; the file linked
 * is an open descriptor ("/proc/self/fd/N"), whose directory counts as the target's. */
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  Setup();
  if (Decide(kRename, PathCounts(toDir, to), 0, NULL) != 0) return -1;
  return real_linkat(fromDir, from, toDir, to, flags);
}

static int OpensForWriting(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static mode_t ModeArgument(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

/* Whether an open of path goes ahead (0) or fails (-1, errno set). */
static int RefuseOpen(int dirfd, const char* path, int flags) {
  Setup();
  /* An open that makes a file without a name makes a temporary file, as mkstemp does; path
   * is its directory. */
  if ((flags & O_TMPFILE) == O_TMPFILE) return Decide(kMkstemp, PathCounts(dirfd, path), 0, NULL);
  return Decide(kOpen, OpensForWriting(flags) && PathCounts(dirfd, path), 0, NULL);
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArgument(flags, ap);
  va_end(ap);
  return RefuseOpen(AT_FDCWD, path, flags) ? -1 : real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArgument(flags, ap);
  va_end(ap);
  return RefuseOpen(AT_FDCWD, path, flags) ? -1 : real_open64(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArgument(flags, ap);
  va_end(ap);
  return RefuseOpen(dirfd, path, flags) ? -1 : real_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArgument(flags, ap);
  va_end(ap);
  return RefuseOpen(dirfd, path, flags) ? -1 : real_openat64(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  Setup();
  if (Decide(kOpen, PathCounts(AT_FDCWD, path), 0, NULL) != 0) return -1;
  return real_creat(path, mode);
}

/* stdio writes inside the C library never pass through write() above, so a stream opened
 * for writing on a counted file is a cookie stream whose writes do. */
static ssize_t CookieRead(void* c, char* buf, size_t n) { return read((int)(intptr_t)c, buf, n); }

/* As the C library's own stream writes do, a short write is followed by one for the rest,
 * so that a full disk shows as the failing write's errno. stdio takes a count short of n
 * (0 at worst) for a failure. */
static ssize_t CookieWrite(void* c, const char* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write((int)(intptr_t)c, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += (size_t)w;
  }
  return (ssize_t)done;
}

static int CookieSeek(void* c, off64_t* offset, int whence) {
  off64_t at = lseek64((int)(intptr_t)c, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

static int CookieClose(void* c) { return close((int)(intptr_t)c); }

static FILE* OpenStream(const char* path, const char* mode, FILE* (*real)(const char*, const char*)) {
  int plus = strchr(mode, '+') != NULL;
  int flags;
  switch (mode[0]) {
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    default: return real(path, mode);
  }
  if (!g.active || !OpensForWriting(flags) || !PathCounts(AT_FDCWD, path)) return real(path, mode);
  if (strchr(mode, 'x')) flags |= O_EXCL;
  if (strchr(mode, 'e')) flags |= O_CLOEXEC;
  int fd = open(path, flags, 0666);  /* counted as an open */
  if (fd < 0) return NULL;
  if (!(g.kinds & kWrite)) {
    FILE* f = fdopen(fd, mode[0] == 'r' ? "r+" : mode);
    if (!f) close(fd);
    return f;
  }
  cookie_io_functions_t io = {CookieRead, CookieWrite, CookieSeek, CookieClose};
  char cookieMode[4] = {mode[0], plus ? '+' : '\0', '\0', '\0'};
  FILE* f = fopencookie((void*)(intptr_t)fd, cookieMode, io);
  if (!f) close(fd);
  return f;
}

FILE* fopen(const char* path, const char* mode) {
  Setup();
  return OpenStream(path, mode, real_fopen);
}

FILE* fopen64(const char* path, const char* mode) {
  Setup();
  return OpenStream(path, mode, real_fopen64);
}

int mkstemp(char* name) {
  Setup();
  if (Decide(kMkstemp, PathCounts(AT_FDCWD, name), 0, NULL) != 0) return -1;
  return real_mkstemp(name);
}

int mkstemps(char* name, int suffix) {
  Setup();
  if (Decide(kMkstemp, PathCounts(AT_FDCWD, name), 0, NULL) != 0) return -1;
  return real_mkstemps(name, suffix);
}

int mkostemp(char* name, int flags) {
  Setup();
  if (Decide(kMkstemp, PathCounts(AT_FDCWD, name), 0, NULL) != 0) return -1;
  return real_mkostemp(name, flags);
}

int mkostemps(char* name, int suffix, int flags) {
  Setup();
  if (Decide(kMkstemp, PathCounts(AT_FDCWD, name), 0, NULL) != 0) return -1;
  return real_mkostemps(name, suffix, flags);
}

int mkstemp64(char* name) { return mkstemp(name); }
int mkstemps64(char* name, int suffix) { return mkstemps(name, suffix); }
int mkostemp64(char* name, int flags) { return mkostemp(name, flags); }
int mkostemps64(char* name, int suffix, int flags) { return mkostemps(name, suffix, flags); }
