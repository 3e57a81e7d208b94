// The preview transfer: how the preview agent hands a job's output file to the view
// manager of a desktop over TCP (port 2097 unless told another). Its shape is that of the
// line printer daemon protocol: a receive-job command, then a control file and a data
// file, each announced by a subcommand and acknowledged by one zero byte.
//
//   step  sender  bytes                                             receiver's check
//   1     agent   0x02 QUEUE LF                                     first byte 0x02
//   2     viewer  0x00                                              exactly one byte 0x00
//   3     agent   0x02 LENGTH ' ' "cfA" "001" HOST LF               first byte 0x02, 0 < LENGTH <= 64 KiB
//   4     viewer  0x00
//   5     agent   the control file, exactly LENGTH bytes
//   6     agent   0x00                                              one byte 0x00
//   7     viewer  0x00
//   8     agent   0x03 LENGTH ' ' "dfA" "001" HOST LF               first byte 0x03, 0 < LENGTH <= MaxPreviewSize
//   9     viewer  0x00
//   10    agent   the file's bytes, exactly LENGTH (pieces of at most 512 bytes)
//   11    agent   0x00                                              one byte 0x00
//   12    viewer  0x00; both close
//
// Every text is 8-bit; a command line is at most 1,024 bytes with its LF. LENGTH is a
// decimal number of at most 19 digits (64 bits). HOST is the agent's host name cut before
// its first '.'. The control file:
//
//   line         content
//   H<host>      HOST
//   P<ext>       the file's extension without the dot (at most 3 characters, may be empty)
//   J<path>      the file's path as the agent was given it
//   S<source>    the source text (may be empty)
//   K<key>       the preview key: 13 letters, digits or '_', a setting of both programs;
//                the receiver compares the 13 characters after 'K' exactly
//   fdfA001HOST  the data file to print, as the line printer protocol names it
//
// Both sides give up on any read or write that does not complete within their time-out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace preview {

inline constexpr int kPreviewPort = 2097;
inline constexpr std::size_t kPreviewKeyLength = 13;
inline constexpr std::size_t kMaxCommandLine = 1024;
inline constexpr std::uint64_t kMaxControlFile = 64 * 1024;
inline constexpr std::size_t kAgentPiece = 512;
inline constexpr char kReceiveJob = 0x02, kControlFile = 0x02, kDataFile = 0x03, kAck = 0x00;

// 13 letters, digits or '_'.
bool IsValidPreviewKey(std::string_view key);

// The host name cut before its first '.'.
std::string ShortHostName(std::string_view host);

// The subcommand of steps 3 and 8: code, length, " ", kind ("cfA"/"dfA"), "001", host, LF.
std::string PreviewSubcommand(char code, std::uint64_t length, std::string_view kind, std::string_view host);

// The control file of step 5.
std::string PreviewControlFile(std::string_view host, std::string_view extension, std::string_view path,
                               std::string_view source, std::string_view key);

// The decimal length after the code byte of a subcommand, up to a blank or the line's end:
// nothing when it is missing, holds another character, or does not fit 64 bits.
std::optional<std::uint64_t> PreviewParseLength(std::string_view command);

// What the receiver takes from a control file.
struct PreviewControl {
  std::string host;       // the H line when the file begins with one
  std::string extension;  // "." and the P line
  std::string path;       // the J line
  std::string source;     // the S line
  bool hasKey = false;    // a K line is there
  bool keyMatches = false;
};
PreviewControl PreviewParseControl(std::string_view text, std::string_view key);

// The name a received file is stored under: the part of the sender's path after its last
// '\' or '/'; empty when that is empty, "." or "..".
std::string PreviewStoredName(std::string_view senderPath);

}  // namespace preview
