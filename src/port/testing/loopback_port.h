// Test and benchmark support: a free TCP port on 127.0.0.1 for a server to bind, and
// whether something accepts connections there yet, or listens there (told without a
// connection, for a server that a connection would start).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace loopback {

inline int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Whether a socket listens on 127.0.0.1:port, as /proc/net/tcp lists them: the local
// address in hex ("0100007F:" and the port) and the state 0A (LISTEN).
inline bool Listening(int port) {
  std::FILE* f = std::fopen("/proc/net/tcp", "r");
  if (f == nullptr) return false;
  char want[16];
  std::snprintf(want, sizeof want, "0100007F:%04X", static_cast<unsigned>(port));
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f) != nullptr) {
    char local[64], remote[64], state[8];
    if (std::sscanf(line, " %*d: %63s %63s %7s", local, remote, state) == 3)
      found = std::string_view(local) == want && std::string_view(state) == "0A";
  }
  std::fclose(f);
  return found;
}

}  // namespace loopback
