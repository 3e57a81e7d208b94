// The pipe manager pipekeeper: every connection to the spool socket
// "<runtime dir>/Vorlane/<server>" becomes one spool file "sp%06u.<ext>" in the collector
// directory, and the job server is woken through its wake socket after each file.
//
//   command line: pipekeeper SERVER SPOOLDIR EXT COUNT [TRACEFILE]
//
//   argument  meaning
//   SERVER    the job server's name (at most 63 characters)
//   SPOOLDIR  the collector directory, no trailing separator (at most 260 characters)
//   EXT       spool file extension, one leading "." skipped (at most 63 characters)
//   COUNT     threads that finish spool files (sync, rename): below 1 gives 10, above 256
//             gives 256, and at most 16 are started; one further thread serves every
//             connection
//   TRACEFILE optional debug trace
//
// A client connects, writes its job and closes its end (or shuts down its sending side).
// Once the job is stored under its final name the pipe manager writes one byte, 0x06, to
// the client before it closes the connection: a client that waits for it knows its job is
// in the collector. A job that cannot be stored (its temporary file cannot be made or
// written, its data passes kPipeMaxSpoolBytes, or nothing came for the idle time) is never
// acknowledged: its connection is closed without that byte, and nothing of it reaches the
// collector. The idle time is kPipeIdleMs, or the milliseconds in the environment variable
// kPipeIdleEnv when that holds a positive number.
//
// The spool id (0..999999) is kept in the registry key
// "SYSTEM\CurrentControlSet\Services\VorlaneOrbanel\Servers\<server>", value "SpoolId".
// A clean end leaves the last one used there. While the program runs the value is ahead of
// every name used: before a name of a new block of kSpoolIdBlock ids is given out, the
// block's last id is written and synced, so that a pipe manager killed (or a machine that
// lost its power) never has the next one hand out a name again. At its start the id is also
// raised to the highest "spNNNNNN" name found in the collector and in the directories
// backup, error and output beside it (the install's layout), so that a key store that was
// lost or copied back does not make a new job take an old job's name either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kPipeMaxInstances = 256;
inline constexpr int kPipeIdleMs = 30000;
inline constexpr const char* kPipeIdleEnv = "QV_PIPEKEEPER_IDLE_MS";
inline constexpr unsigned long long kPipeMaxSpoolBytes = 1ULL << 30;
// Connections served at once at most (fewer when the process may open fewer descriptors);
// further clients wait in the socket's queue.
inline constexpr unsigned long long kPipeMaxConnections = 16384;
// The byte that tells a client its job is stored.
inline constexpr char kPipeStored = '\x06';
inline constexpr std::uint32_t kSpoolIdMax = 999999;
// Ids reserved by one synced write of the spool id.
inline constexpr std::uint32_t kSpoolIdBlock = 64;

// The usage line, printed to standard error when arguments are missing (exit code 1).
inline constexpr const char* kPipeKeeperUsage = "usage: pipekeeper SERVER SPOOLDIR EXT COUNT [TRACEFILE]";

int PipeKeeperMain(int argc, char** argv);

int ClampInstanceCount(int n);
std::uint32_t NextSpoolId(std::uint32_t id);
std::string SpoolFileName(const std::string& dir, std::uint32_t id, const std::string& ext);
// The extension to use: one leading '.' skipped; "dat" (changed set) when it holds any of
// *<>:/\|?' or is too long.
std::string SpoolExtension(const std::string& ext, bool& changed);
std::string SpoolRegistryKey(const std::string& server);
// The id n ids after id, counted as the names go (999999 is followed by 0).
std::uint32_t SpoolIdAfter(std::uint32_t id, std::uint32_t n);
// The highest six-digit number of a name "spNNNNNN..." directly in one of the directories
// (any extension), or nothing when none holds one. Directories that cannot be read count
// as holding none.
std::optional<std::uint32_t> HighestSpoolNumber(const std::vector<std::string>& dirs);
// The directories whose spool names the id stays above: the collector, and backup, error
// and output beside it.
std::vector<std::string> SpoolNameDirs(const std::string& collector);
