// The transport's POP3 client. One session:
//
//   client                      server
//   (connect)                   +OK greeting
//   CAPA                        +OK, capability lines, "."     (-ERR: none offered)
//   STLS    when offered        +OK, then the TLS handshake (certificate and name checked)
//   USER name / PASS password   +OK | -ERR
//   STAT                        +OK count size
//   UIDL                        +OK, "n uid" lines, "."        (-ERR: references are headers)
//   LIST                        +OK, "n size" lines, "."        (once a session; else LIST n)
//   TOP n 0                     +OK, header lines, "."         (RETR at once for a small one)
//   RETR n                      +OK, message lines, "."        (a line "..x" stands for ".x")
//   DELE n                      +OK
//   QUIT                        +OK (deletions are carried out)
//
// Every reply is awaited at most the reply time-out (7 s) in all, a listing that and a
// second for every 64 KiB that came; a stop request ends any wait within a second. Results are the
// protocol codes: 0 success; 1 no connection, no reply in time, a failed read or an error
// reply (and a failed or refused TLS start); 2 no command; 3 not connected; 4 a command
// could not go out or was refused; 5 user or password refused; 6 a message number out of
// range, a user or password over 1000 characters or holding a control character; 7 a
// header block over 1 MiB, read to its end (the session goes on). Detail()
// says more about the last failure where there is more to say (never the password).
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "lib/core/qvstring.h"
#include "lib/email/plugins/pop/mail_record.h"
#include "lib/email/plugins/pop/mime_part.h"
#include "lib/email/plugins/pop/pop_socket.h"

// What the settings say about connections and sizes.
struct qvEmTransportLimits {
  std::string caFile;
  bool requireTls = false;
  std::size_t maxMessage = 64u << 20;
  std::size_t maxAttachment = 64u << 20;
  // Connecting and each reply or line: POP3, SMTP.
  int timeoutMs = 7000;
  int smtpTimeoutMs = 60000;
};

class qvEmPOP3Client {
 public:
  static constexpr int kPort = 110;
  static constexpr std::size_t kMaxCredential = 1000;
  static constexpr int kHeaderTooLarge = 7;
  // Header lines of "top" beyond this many bytes in all are not a header block.
  static constexpr std::size_t kMaxHeaderBytes = 1u << 20;

  qvEmPOP3Client() = default;
  explicit qvEmPOP3Client(const qvEmTransportLimits& limits) : limits_(limits) {}
  qvEmPOP3Client(const qvEmPOP3Client&) = delete;
  qvEmPOP3Client& operator=(const qvEmPOP3Client&) = delete;
  ~qvEmPOP3Client();

  int Connect(const char* server);
  int Command(const char* text);
  int Login(const char* user, const char* password);
  int Open();
  int Stat(int& count);
  int Fetch(int index, std::string& header, std::string& body, int headerOnly);
  int Reference(int index, qvString& text);
  int Dele(int index);
  // hint: the message's number when it was listed (-1: none).
  int DeleteByReference(const qvString& reference, int hint = -1);
  int Quit();
  int Headers(int index, qvEmMailRecord& record);
  int Retrieve(int index, qvEmMailRecord& record);

  int IsLoggedIn() const { return loggedIn_; }
  int IsConnected() const { return connected_; }
  void Server(const qvString& s) { server_ = s; }
  void User(const qvString& s) { user_ = s; }
  void Password(const qvString& s) { password_ = s; }
  void Limits(const qvEmTransportLimits& limits) { limits_ = limits; }
  const std::string& Reply() const { return reply_; }
  const qvString& Detail() const { return detail_; }
  int MessageCount() const { return count_; }
  bool UsesTls() const { return socket_.IsTls(); }

 private:
  // Reads the lines of a listing up to "." into lines (dot-unstuffed, without CR LF).
  int ReadListing(std::vector<std::string>& lines, std::size_t maxBytes);
  // The same as one text, each line ending in CR LF; at most maxBytes on the wire, within
  // the time-out and a second more for every 64 KiB that came. A text over maxBytes but
  // within drainBytes is read to its end and gives kHeaderTooLarge with the lines before
  // the limit.
  int ReadText(std::string& text, std::size_t maxBytes, std::size_t drainBytes = 0);
  int StartTls(const std::string& host);
  int LoadUidls();
  // The sizes of this session's messages by number ("list" without a number); -1 where
  // the server gave none.
  void LoadSizes();

  qvEmTransportLimits limits_;
  qvEmSocket socket_;
  std::string host_;
  int connected_ = 0;
  int loggedIn_ = 0;
  int count_ = 0;
  std::string reply_;
  qvString detail_;
  qvString server_, user_, password_;
  // The unique ids of this session's messages by index, when the server lists them (an id
  // the server gives twice is told apart by its place: " #2" for the second), and their
  // sizes; only what the listings hold, whatever count the server claims.
  bool uidlTried_ = false;
  std::map<int, std::string> uidls_;
  bool sizesTried_ = false;
  std::map<int, long> sizes_;
  long Size(int index) const;
  // Small messages read whole when their headers were asked, by number, for the
  // retrieval in the same session.
  static constexpr std::size_t kPrefetchMessage = 256u << 10;
  static constexpr std::size_t kPrefetchSession = 32u << 20;
  std::map<int, std::pair<std::string, std::string>> prefetched_;
  std::size_t prefetchedBytes_ = 0;
  // Otherwise the header blocks read so far, as read and as references.
  std::vector<qvString> rawRefs_, headerRefs_;
  qvEmMimePart top_;
};

// A text that may go into a protocol command: no CR, LF, NUL or other control character
// (and, for addresses, no angle bracket).
bool qvEmSafeCommandText(std::string_view text, bool address);
// Says once a process, as a notice for the program's log (qvEmNotice), that a server
// offers no secure connection.
void qvEmWarnClearText();
