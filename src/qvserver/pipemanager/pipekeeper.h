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
//   COUNT     serving threads to start with: below 1 gives 10, above 256 gives 256
//   TRACEFILE optional debug trace
//
// The spool id (last one used, 0..999999) is kept in the registry key
// "SYSTEM\CurrentControlSet\Services\VorlaneOrbanel\Servers\<server>", value "SpoolId".
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kPipeMaxInstances = 256;
inline constexpr std::uint32_t kSpoolIdMax = 999999;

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
