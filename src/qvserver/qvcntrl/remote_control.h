// Whether an instance's programs are started here or by the remote-command service on its
// host, and the datagrams that ask that service.
//
// Settings: the install INI's [Vorlane] Node is this machine's node; an instance INI's
// [Vorlane] Node (empty: this machine) and RemoteAccess ("yes" in any case: on).
//
// Datagram (UDP, ASCII, no NUL; the instance name up to its first '@'):
//   "^start <name>\r\n"          start the server
//   "^start <name> qvemio\r\n"   start the e-mail agent
//   "^kick <name>\r\n"           wake the server
// Destination: the instance's Node, 127.0.0.1 without one (never a broadcast); port
// [Options] RemotePort of the console INI, else the services entry "vorlane", else 1706.
// The service is unauthenticated, so the console only sends, and names that are not
// plain (a separator, "..", a control character) are never sent.
#pragma once

#include <string>

inline constexpr int kRemoteMaySend = 1;     // commands may be sent over UDP
inline constexpr int kRemoteMayStart = 2;    // the programs may be started
inline constexpr int kRemoteOtherNode = 4;   // the instance is on another node
inline constexpr int kRemoteAccessOn = 8;    // remote access is on

// Result codes.
inline constexpr int kRemoteOk = 0;
inline constexpr int kRemoteLocalFailed = -1;
inline constexpr int kRemoteNotWhole = -609;
inline constexpr int kRemoteNoSocket = -611;
inline constexpr int kRemoteNoHost = -612;
inline constexpr int kRemoteNotAllowed = -613;

int GetRemoteFlags(const std::string& instance);
// program: "qvserver" or "qvemio".
int StartInstanceProgram(const std::string& instance, const std::string& program, const std::string& datagram);
int RemoteStartServer(const std::string& instance);
int RemoteStartEmailAgent(const std::string& instance);
// 0 when the instance takes no commands over UDP.
int RemoteKick(const std::string& instance);
int SendRemoteCommand(const std::string& datagram, const std::string& instanceIni);
bool WinsockReady();

// A name that may reach a socket, a datagram or a file name.
bool InstanceNamePlain(const std::string& name);
// "^<command> <name><tail>\r\n" with the name up to its first '@'.
std::string RemoteDatagram(const std::string& command, const std::string& instance, const std::string& tail = "");
