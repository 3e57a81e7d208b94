// The mail reader qvemsrvr: watches one mailbox and turns selected messages into job files
// in the job server's collector (or other directories), with the job card from the subject.
//
// Subject grammar (SetMessageType):
//   "qvm:" ["track:"|"returned:"]... TYPE ":" ...   a packed message file of type TYPE
//   "^job TYPE options..."                         a job card (the whole subject) of TYPE
//   anything else                                  no type, no job card
// A subject holding a control character (form feed among them), or a job card holding the
// print agent's field character "`" (which would start a field of the job file), is never
// taken: the message is refused.
// A type names an INI section of its own settings; only letters, digits, "_" and "-" make
// a type, and never a section the programs use for themselves.
//
// Settings (command line, the type's INI section, [settings]/[server]):
//   100 DataFilters "*.dat"   101 JobCard   103 CycleTime 3600 (0: 1 s)   104 UnreadOnly yes
//   105 DeleteAfterRead yes   106 Path (required)   107 UseAttachFileNames no
//   108 TextFileName   109 MessageFilters "*.*"   110 SaveFilters "*.*"
//   111 ProcessQvmFiles no    112 AllowedSenders (required; ";" patterns, "*" all)
// A filter list is ";"-separated trimmed entries "PATTERN" or "PATTERN=DIRECTORY".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/email/qvem52.h"
#include "mail/emt_environment.h"
#include "mail/emt_prefs.h"
#include "port/locked_temp_dir.h"

inline constexpr uint16_t kSrStoreJobCard = 811;
inline constexpr uint16_t kSrStoreMsgType = 835;

// What a subject says.
struct qvSrSubject {
  bool packed = false;    // "qvm:" subject
  bool jobCard = false;   // "^job" subject: the whole subject is the job card
  bool control = false;   // holds a control character: never selected
  bool fieldChar = false; // a job card holding the print agent's field character: never selected
  std::string type;       // message type (may be empty)
};
qvSrSubject QvEmSrvrParseSubject(const std::string& subject);
// A type that may name an INI section.
bool QvEmSrvrValidType(const std::string& type);

struct qvSrFilter {
  std::string pattern;
  std::string directory;  // empty: the path setting
};
std::vector<qvSrFilter> QvEmSrvrParseFilters(const std::string& list);
// The first entry matching name (case ignored, wildcards); its directory, or path for an
// entry without one. None when nothing matches.
// tnef: the file is a TNEF file, which only an entry without wildcards takes.
std::optional<std::string> QvEmSrvrMatch(const std::vector<qvSrFilter>& filters, const std::string& name,
                                         const std::string& path, bool tnef = false);
// Whether the file holds TNEF (Outlook's winmail.dat): its first four bytes are the TNEF
// signature 0x223E9F78, least significant byte first.
bool QvEmSrvrIsTnef(const std::string& file);
// A name from mail as a file name: the last part after either separator; none when that is
// empty, ".", ".." or holds a control character. A hidden name becomes a visible one
// (".dat" and "..dat" attachment.dat, ".x.pdf" x.pdf), and a name longer than kSrMaxName
// bytes is cut to that, its extension kept.
std::optional<std::string> QvEmSrvrSafeName(const std::string& name);
// 255 (NAME_MAX) less the 5 bytes of a clash's suffix ("-1000", the last the journal
// tries before the extension).
inline constexpr size_t kSrMaxName = 250;
inline constexpr size_t kSrMaxExtension = 32;
// A data file's job file: the card (without its line end) ahead of the data, in the
// data's own encoding (its byte-order mark, else the character set the message names for
// it, charset, the data then in UTF-8 behind a symbol set line).
std::string QvEmSrvrJobText(const std::string& card, const std::string& data, const std::string& charset);
// The address of a From text ("Name <a@b>" gives a@b), and whether a pattern list allows it.
bool QvEmSrvrSenderAllowed(const std::string& from, const std::string& patterns);

struct qvEmServerSettings {
  std::string messageType;
  int unreadOnly = 1;
  int deleteAfterRead = 1;
  std::string path;
  int useAttachFileNames = 0;
  std::string textFileName;
  std::string allowedSenders;
  std::vector<qvSrFilter> saveFilters;
  std::vector<qvSrFilter> dataFilters;
};

class qvEmServerMsgTypeStore : public qvEmtIniPrefStore {
 public:
  qvEmServerMsgTypeStore() : qvEmtIniPrefStore(kSrStoreMsgType) {}
  using qvEmtIniPrefStore::Get;
  int Get(const qvString& section, const qvString& key, qvString& value) override;
  void Type(const std::string& type) { type_ = type; }

 private:
  std::string type_;
};

class qvEmServerEnvironment : public qvEmtEnvironment {
 public:
  explicit qvEmServerEnvironment(const char* executable);
  // 1 to go on, 0 to stop; waits up to seconds for a stop.
  virtual int WaitForNextCycle(int seconds) = 0;

  static void RegisterPrefs();
  void ReadServerSettings();
  // Resets and reads the settings for the subject's type (raises 801 for an empty path).
  qvSrSubject SetMessageType(const std::string& subject);
  void TraceSettings();

  int CycleTime() const { return cycleTime_; }
  int ProcessPacked() const { return processPacked_; }
  const std::vector<qvSrFilter>& MessageFilters() const { return messageFilters_; }
  const qvEmServerSettings& Settings() const { return settings_; }
  std::string JobCard();

 private:
  qvEmtKnownPrefStore* jobCard_;
  qvEmServerMsgTypeStore* msgType_;
  int32_t cycleTime_ = 3600;
  int processPacked_ = 0;
  std::vector<qvSrFilter> messageFilters_;
  qvEmServerSettings settings_;
};

// The journal that makes every message's job files appear once, whole, even when the
// reader is killed (see emsrvr_journal.cpp for its files).
class qvSrJournal {
 public:
  explicit qvSrJournal(std::string dir);
  struct File {
    std::string temporary;
    std::string final;
    bool data = false;
  };
  // Whether the message of this reference was written already.
  bool Done(const std::string& reference) const;
  // Commits the entry, puts the files in place (saved files, then data files) and marks it
  // done; each file's final becomes the name it was placed as.
  void Commit(const std::string& reference, std::vector<File>& files);
  // Completes unfinished entries, removes stray temporaries of the directories given.
  void Recover(const std::vector<std::string>& dirs);
  // Forgets done entries whose reference is not among those still in the mailbox.
  void Prune(const std::vector<std::string>& present);
  // Puts every entry and file committed since the last flush on the disk (before the
  // server may delete their messages): the entries' texts synced side by side, then each
  // directory whose names changed.
  void Flush();
  const std::string& dir() const { return dir_; }

 private:
  std::string EntryPath(const std::string& reference, const char* state) const;
  std::string dir_;
  // Directories whose names, and entries whose text, have changed since the last flush.
  std::set<std::string> unflushed_;
  std::vector<std::string> unflushedEntries_;
};

// Writes all of data to a descriptor: false (errno set) when it could not.
bool QvEmSrvrWriteAll(int fd, std::string_view data);
// Syncs the files side by side (a few at a time, so that the disk takes one flush for
// several): for each file 0 or the errno value of its open or sync.
std::vector<int> QvEmSrvrSyncFiles(const std::vector<std::string>& files);

// The temporary name prefix of job files being written: no FileSpec of the job server
// matches a hidden ".qvem-" name.
inline constexpr const char* kSrTempPrefix = ".qvem-";
// The print agent's field character: in a data file's text it starts a field.
inline constexpr char kSrFieldChar = '`';

// The lock of one mailbox (a file in the machine's lock directory named by the mail system,
// server, port and user), held while a reader runs on it.
class qvSrMailboxLock {
 public:
  explicit qvSrMailboxLock(const std::string& mailbox);
  ~qvSrMailboxLock();
  qvSrMailboxLock(const qvSrMailboxLock&) = delete;
  qvSrMailboxLock& operator=(const qvSrMailboxLock&) = delete;
  // False when another reader holds it.
  bool held() const { return held_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = true;
};

// The reader's own temporary directory, TMPDIR/qvemsrvr-XXXXXX, made TMPDIR for the run so
// that every temporary file of the reader and its transport goes there. It holds a lock
// file that is locked while the reader runs: at start every qvemsrvr-* directory of TMPDIR
// whose lock can be taken was left by a reader that ended without removing it (killed) and
// is removed; the directory goes at the end of the run.
class qvSrTempDirectory {
 public:
  qvSrTempDirectory();
  ~qvSrTempDirectory();
  qvSrTempDirectory(const qvSrTempDirectory&) = delete;
  qvSrTempDirectory& operator=(const qvSrTempDirectory&) = delete;
  // Empty when none could be made (TMPDIR stays as it was).
  const std::string& path() const { return dir_ ? dir_->path() : none_; }
  // The directories of readers that are gone, removed: how many.
  int removed() const { return removed_; }

 private:
  std::optional<port::LockedTempDir> dir_;
  std::string none_;
  std::string previous_;
  bool hadPrevious_ = false;
  int removed_ = 0;
};

class qvEmServerReader {
 public:
  explicit qvEmServerReader(qvEmServerEnvironment& env);
  int Run(int argc, char** argv);
  void Poll(qvEmFolder& inbox);
  // One message: selected and its files written in the staging directories (a job of the
  // batch), or left (exceptions pass to the caller).
  void Handle(qvEmDoc& message);
  // The batch's jobs, each message's files synced (all of the batch's side by side), then
  // committed through the journal, the journal flushed, and only then their messages
  // marked read and deleted: a message goes only once its job is on the disk. A job that
  // fails is reported and its message stays. Called before anything that ends a session.
  void FinishJobs();
  // Jobs a batch holds at most before they are finished.
  static constexpr size_t kBatch = 64;

 private:
  // A message whose files are written in staging, not yet committed.
  struct Job {
    qvEmDoc* message = nullptr;  // counted by the pass until the pass ends
    std::string reference, sender, subject;
    bool remove = true;  // DeleteAfterRead of the message's type
    std::vector<std::string> names;  // each file's name in the message
    std::vector<qvSrJournal::File> files;
  };
  // Removes the staging files of jobs that are not committed.
  static void DropJob(const Job& job) noexcept;
  qvEmServerEnvironment& env_;
  std::vector<Job> jobs_;
  std::unique_ptr<qvSrJournal> journal_;
  std::vector<std::string> seenReferences_;
  // Messages whose refusal was logged in this run (a message left in the mailbox is looked
  // at in every pass).
  std::set<std::string> refusalsLogged_;
};

// The service: runs the reader on the main thread; READY=1 at the first wait, STOPPING=1 on
// SIGTERM/SIGINT under a service manager ($NOTIFY_SOCKET), the console without one; every
// report with keep is also one error record in the system log.
int QvEmSrvrMain(int argc, char** argv);
// -service=install|remove: the unit file; 0 or the errno value.
int QvEmSrvrInstallOrRemove(bool install, bool otherArguments, const std::string& program);
// The unit's text for the program's full path.
std::string QvEmSrvrUnitText(const std::string& program);
