/*
 * Turns a request to start or kick an instance into either a local process launch or one UDP
 * datagram. GetRemoteFlags works out from the instance's settings what is permitted, and
 * StartInstanceProgram branches on those bits: with remote access off the program runs here, with
 * it on SendRemoteCommand resolves the instance's node and sends the text. RemoteStartServer,
 * RemoteStartEmailAgent and RemoteKick supply the datagram, built by RemoteDatagram. The only
 * state kept between calls is LocalNode's cache of node names. Outcomes come back as kRemote
 * result codes.
 */
#include "qvserver/qvcntrl/remote_control.h"

#include <arpa/inet.h>

#include <map>

#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/run_command.h"
#include "runtime/profile.h"
#include "runtime/socket.h"
#include "runtime/strutil.h"

namespace {

constexpr std::uint16_t kDefaultPort = 1706;
constexpr std::size_t kNodeLength = 31;
constexpr std::size_t kSendNodeLength = 39;

// This machine's node per install INI: read once, as the install INI names it.
const std::string& LocalNode() {
  // Keyed by the install INI's path: a different path gets its own lookup, while an edit of Node
  // in the same file is not seen until the process restarts. Map entries do not move on insertion,
  // so a returned reference stays valid.
  static std::map<std::string, std::string> nodes;
  const std::string install = InstallIniPath();
  auto it = nodes.find(install);
  if (it == nodes.end()) {
    std::string node = install.empty() ? std::string() : ProfileGetString("Vorlane", "Node", "", kNodeLength + 1, install.c_str());
    if (node.empty()) {
      // Without a configured node the host name stands in. If that call fails too, the empty
      // string is cached, and an instance with a Node then counts as being on another node.
      char host[256];
      if (SockGetHostName(host, sizeof host) == 0) node = host;
    }
    it = nodes.emplace(install, node).first;
  }
  return it->second;
}

// No INI path gives the same result as a missing key, so GetRemoteFlags treats such an instance as
// local with remote access off.
std::string InstIniValue(const std::string& ini, const char* section, const char* key, std::size_t size) {
  return ini.empty() ? std::string() : ProfileGetString(section, key, "", size, ini.c_str());
}

// The port is returned in network byte order, ready for SockAddrIn. A RemotePort of 0, -5 or 70000
// is out of range and falls through to the service lookup.
std::uint16_t DestinationPort() {
  const int configured = ProfileGetInt("Options", "RemotePort", 0);
  if (configured > 0 && configured <= 65535) return SockHtons(static_cast<std::uint16_t>(configured));
  if (auto service = SockServicePort("vorlane")) return *service;
  return SockHtons(kDefaultPort);
}

// A single host's unicast address: broadcast, multicast and "any" are refused, so one
// datagram reaches one host.
bool Unicast(const std::array<std::uint8_t, 4>& a) {
  if (a == std::array<std::uint8_t, 4>{0, 0, 0, 0} || a == std::array<std::uint8_t, 4>{255, 255, 255, 255}) return false;
  // First octets from 224 up are multicast and reserved ranges.
  return a[0] < 224;
}

// A node that begins with a digit must be a complete dotted address; it is never looked up as a
// name. For a name only the first resolved address is considered, so if that one is not unicast
// the result is empty even when others follow.
std::optional<std::array<std::uint8_t, 4>> HostAddress(const std::string& node) {
  if (node.empty()) return std::array<std::uint8_t, 4>{127, 0, 0, 1};
  std::array<std::uint8_t, 4> a{};
  if (node[0] >= '0' && node[0] <= '9') {
    if (::inet_pton(AF_INET, node.c_str(), a.data()) != 1) return std::nullopt;
  } else {
    auto host = SockResolveHost(node);
    if (!host || host->addresses.empty()) return std::nullopt;
    a = host->addresses.front();
  }
  if (!Unicast(a)) return std::nullopt;
  return a;
}

}  // namespace

bool WinsockReady() { return SockInit(); }

bool InstanceNamePlain(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  // The unsigned type matters: as signed char, bytes from 0x80 up would be negative, compare below
  // 0x20 and be refused.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string RemoteDatagram(const std::string& command, const std::string& instance, const std::string& tail) {
  // Without an '@' find gives npos and substr keeps the whole name. For "prod@east", command
  // "start" and tail " qvemio" the text is "^start prod qvemio\r\n".
  return "^" + command + " " + instance.substr(0, instance.find('@')) + tail + "\r\n";
}

int GetRemoteFlags(const std::string& instance) {
  const std::string& local = LocalNode();
  const std::string ini = InstanceIniFile(instance);
  const std::string node = InstIniValue(ini, "Vorlane", "Node", kNodeLength + 1);
  const std::string access = InstIniValue(ini, "Vorlane", "RemoteAccess", 4);
  int flags = 0;
  if (!node.empty() && !StrEqualNoCase(node, local)) flags |= kRemoteOtherNode;
  if (StrEqualNoCase(access, "yes")) flags |= kRemoteAccessOn;
  // A local instance with access off ends with 2, one on another node with 4 and so cannot be
  // started. Access on with sockets ready gives 11, or 15 on another node; if sockets fail to
  // start, neither the send nor the start bit is set.
  if (!(flags & kRemoteAccessOn)) {
    if (!(flags & kRemoteOtherNode)) flags |= kRemoteMayStart;
  } else if (WinsockReady()) {
    flags |= kRemoteMaySend | kRemoteMayStart;
  }
  return flags;
}

int StartInstanceProgram(const std::string& instance, const std::string& program, const std::string& datagram) {
  // Checked first, before the name is used to find an INI file or reaches a datagram.
  if (!InstanceNamePlain(instance)) return kRemoteNotAllowed;
  const std::string ini = InstanceIniFile(instance);
  const int flags = GetRemoteFlags(instance);
  if (!(flags & kRemoteMayStart)) return kRemoteNotAllowed;
  if (flags & kRemoteAccessOn) return SendRemoteCommand(datagram, ini);

  // The argument vector is built as it stands, so a path with blanks stays one argument.
  std::string programIni = ini;
  // The server runs on the instance INI itself; another program has its own INI, named by
  // IniFileName in the section that bears the program's name.
  if (!StrEqualNoCase(program, "qvserver")) programIni = InstanceLocalPath(InstIniValue(ini, program.c_str(), "IniFileName", 256));
  const std::string exeDir = InstanceLocalPath(InstIniValue(ini, "Paths", "ExePath", 256));
  if (ini.empty() || programIni.empty() || exeDir.empty()) return kRemoteLocalFailed;
  std::string exe = exeDir;
  if (exe.back() != '/') exe += '/';
  exe += program;
  return RunInOwnSession({exe, "-aii" + programIni}) ? kRemoteOk : kRemoteLocalFailed;
}

int RemoteStartServer(const std::string& instance) {
  return StartInstanceProgram(instance, "qvserver", RemoteDatagram("start", instance));
}

int RemoteStartEmailAgent(const std::string& instance) {
  return StartInstanceProgram(instance, "qvemio", RemoteDatagram("start", instance, " qvemio"));
}

int RemoteKick(const std::string& instance) {
  // An instance that takes no datagrams reports success here, even when its name is not plain,
  // because this test comes before the name check.
  if (!(GetRemoteFlags(instance) & kRemoteMaySend)) return kRemoteOk;
  if (!InstanceNamePlain(instance)) return kRemoteNotAllowed;
  return SendRemoteCommand(RemoteDatagram("kick", instance), InstanceIniFile(instance));
}

int SendRemoteCommand(const std::string& datagram, const std::string& instanceIni) {
  const auto address = HostAddress(InstIniValue(instanceIni, "Vorlane", "Node", kSendNodeLength + 1));
  if (!address) return kRemoteNoHost;
  SockAddrIn to;
  to.port = DestinationPort();
  to.address = *address;
  const int s = SockSocket(kSockAfInet, kSockDgram, 17);
  if (s < 0) return kRemoteNoSocket;
  const int length = static_cast<int>(datagram.size());
  const int sent = SockSendTo(s, datagram.data(), length, 0, to);
  SockClose(s);
  // A short count is an error for every command; a negative result is forgiven for a kick alone.
  if (sent == length) return kRemoteOk;
  // A kick is a wake-up only: the server looks at its directories on its own timer anyway.
  if (sent < 0 && datagram.rfind("^kick", 0) == 0) return kRemoteOk;
  return kRemoteNotWhole;
}
