// The mail reader's run and its polling cycle.
//
//   state     what happens                               next
//   start     rows, command line, trace level, settings  journal recovered, plug-in loaded
//   pass      list the inbox, handle each new message,   wait (CycleTime, 0 waits 1 s)
//             list again until a listing adds nothing;
//             messages are finished in batches (their
//             jobs synced and committed, then deleted)
//             before each listing and the pass's end
//   wait      a stop ends the run; else the next pass     pass or stop
//   stop      the current message completes, the rest    plug-in unloaded
//             of the pass is dropped
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "lib/core/qvexception.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/emt_ids.h"
#include "mail/emt_prefs.h"
#include "mail/emt_plugin.h"
#include "mail/emt_text.h"
#include "port/locked_temp_dir.h"
#include "port/registry.h"
#include "port/tempfile.h"

namespace fs = std::filesystem;

namespace {

// The machine's lock directory, shared by every reader whatever its own state directory.
constexpr const char* kLockDirectory = "/run/lock";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The mailbox a run reads: the mail system, its server (with the POP3 port when none is
// given) and the user, as one text.
std::string MailboxName(qvEmtPrefHandler& prefs) {
  qvString system, server, user;
  prefs.GetPref(kEmtPrefSystem, system);
  prefs.GetPref(kEmtPrefUser, user);
  prefs.Load(qvString(u"SMTP/POP3"), qvString(u"POP3Server"), qvString(u""), server);
  if (user.IsEmpty()) prefs.Load(qvString(u"SMTP/POP3"), qvString(u"UserName"), qvString(u""), user);
  std::string host = Lower(QvEmtTrim(QvEmtBytes(server)));
  if (host.empty()) host = "localhost";
  const size_t colon = host.rfind(':');
  if (colon == std::string::npos || (host.find(':') != colon && host.front() != '[')) host += ":110";
  return Lower(QvEmtBytes(system)) + " " + host + " " + QvEmtBytes(user);
}

}  // namespace

qvSrMailboxLock::qvSrMailboxLock(const std::string& mailbox) {
  char key[24];
  std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(mailbox));
  path_ = (fs::path(kLockDirectory) / (std::string("qvemsrvr-") + key + ".lock")).string();
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    // No machine-wide directory to lock in: the run's own state directory.
    path_ = (fs::path(port::StateDir()) / "mail-reader" / (std::string("qvemsrvr-") + key + ".lock")).string();
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
    held_ = false;
    return;
  }
  held_ = true;
  const std::string text = mailbox + " " + std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0 && ::write(fd_, text.data(), text.size()) < 0) {
    // The lock holds without its text.
  }
}

qvSrMailboxLock::~qvSrMailboxLock() {
  if (fd_ >= 0) ::close(fd_);
}

qvSrTempDirectory::qvSrTempDirectory() {
  removed_ = port::LockedTempDir::RemoveLeftovers("", "qvemsrvr-");
  std::optional<port::LockedTempDir> made = port::LockedTempDir::Create("", "qvemsrvr-");
  if (!made) return;
  dir_.emplace(std::move(*made));
  if (const char* was = std::getenv("TMPDIR")) {
    previous_ = was;
    hadPrevious_ = true;
  }
  ::setenv("TMPDIR", dir_->path().c_str(), 1);
}

qvSrTempDirectory::~qvSrTempDirectory() {
  if (!dir_) return;
  if (hadPrevious_) ::setenv("TMPDIR", previous_.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

qvEmServerReader::qvEmServerReader(qvEmServerEnvironment& env) : env_(env) {}

int qvEmServerReader::Run(int argc, char** argv) {
  qvEmServerEnvironment::RegisterPrefs();
  env_.Prefs().ParseCommandLine(argc, argv);
  env_.ReadTraceLevel(argc, argv);
  env_.Trace(1, kSrMsgStart);
  // Goes after the plug-in (declared before it): the transport's files are gone by then.
  std::optional<qvSrTempDirectory> temp;
  std::optional<qvEmtPlugIn> plugIn;
  qvEmFolder* inbox = nullptr;
  // The status is that of an error that ended the run (before or outside the polling
  // cycle); errors of single passes and messages are reported and leave it 0.
  int status = 0;
  std::optional<qvSrMailboxLock> lock;
  try {
    env_.ReadServerSettings();
    // One reader a mailbox: a second one (a console run beside the service) would make
    // every message's jobs twice.
    const std::string mailbox = MailboxName(env_.Prefs());
    lock.emplace(mailbox);
    if (!lock->held()) QvExThrow(qvFormat(kSrMsgMailboxBusy) << QvEmtText(mailbox) << QvEmtText(lock->path()));
    journal_ = std::make_unique<qvSrJournal>((fs::path(port::StateDir()) / "mail-reader" / "journal").string());
    std::vector<std::string> dirs{env_.Settings().path};
    for (const auto* list : {&env_.Settings().dataFilters, &env_.Settings().saveFilters})
      for (const qvSrFilter& f : *list)
        if (!f.directory.empty()) dirs.push_back(f.directory);
    journal_->Recover(dirs);
    // Every temporary file of the run (the transport's too) in a directory of its own.
    temp.emplace();
    if (temp->removed()) env_.Trace(1, kSrMsgTempRemoved, QvEmtText(port::TempDirectory()));
    plugIn.emplace(env_);
    plugIn->LogIn(env_, 0);
    if (plugIn->MailEnv()) inbox = plugIn->MailEnv()->Folder(qvEmInbox);
    if (!inbox) QvExThrow(kSrMsgNoInbox);
    Poll(*inbox);
  } catch (qvException& e) {
    if (!e.WasReported()) env_.ReportException(e, 1);
    if (e.Count()) status = QvEmtStatusOf(e[0].ResId());
  }
  // The inbox's reference goes back before the plug-in logs off and unloads (a transport
  // that counts its folders, as MAPI's does, keeps the session open while one is held).
  if (inbox) inbox->RemoveRef();
  env_.Trace(1, kSrMsgStop);
  // The log-off ends the session: what was written goes to the disk first.
  if (journal_) {
    try {
      journal_->Flush();
    } catch (qvException& e) {
      env_.ReportException(e, 1);
    }
  }
  if (plugIn) {
    try {
      plugIn->Unload();
    } catch (qvException& e) {
      env_.ReportException(e, 1);
    }
  }
  return status;
}

void qvEmServerReader::Poll(qvEmFolder& inbox) {
  int go = 1;
  while (go) {
    env_.Trace(25, kSrMsgPass);
    std::set<qvEmDoc*> seen;
    bool clean = true;
    seenReferences_.clear();
    try {
      struct ReleaseAll {
        std::set<qvEmDoc*>& docs;
        ~ReleaseAll() {
          for (qvEmDoc* d : docs) d->RemoveRef();
        }
      } release{seen};
      // The pass's jobs are finished before their messages are released, on every way out.
      struct FinishAll {
        qvEmServerReader& reader;
        ~FinishAll() {
          try {
            reader.FinishJobs();
          } catch (...) {
            // Out of memory: the jobs stay staged, their messages in the mailbox.
          }
        }
      } finish{*this};
      bool first = true;
      for (;;) {
        if (!first) env_.Trace(50, kSrMsgListAgain);
        first = false;
        qvPtrArray<qvEmDoc*> docs;
        // A listing ends the session before it, whose deletions then take effect.
        FinishJobs();
        journal_->Flush();
        inbox.ListDocs(docs);
        std::vector<qvEmDoc*> work;
        for (uint32_t i = 0; i < docs.Count(); ++i) {
          if (seen.count(docs[i])) docs[i]->RemoveRef();
          else {
            seen.insert(docs[i]);
            work.push_back(docs[i]);
          }
        }
        if (work.empty()) break;
        for (qvEmDoc* doc : work) {
          if (go) go = env_.WaitForNextCycle(0);
          if (!go) break;
          try {
            Handle(*doc);
          } catch (qvException& e) {
            clean = false;
            if (!e.WasReported()) env_.ReportException(e, 1);
          }
          if (jobs_.size() >= kBatch) FinishJobs();
        }
        if (!go) break;
      }
      // The pass's session ends (its deletions take effect) before the wait.
      FinishJobs();
      journal_->Flush();
      inbox.CloseListMoreDocs();
      // Entries of messages no longer in the mailbox are forgotten after a whole clean pass.
      if (go && clean) journal_->Prune(seenReferences_);
    } catch (qvException& e) {
      if (!e.WasReported()) env_.ReportException(e, 1);
    }
    if (go) go = env_.WaitForNextCycle(env_.CycleTime() > 0 ? env_.CycleTime() : 1);
  }
}
