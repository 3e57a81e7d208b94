/*
 * Prints through CUPS with a libcups that is loaded at run time: every call into it goes through
 * one table of function pointers, and the entry points that need it begin by fetching that table.
 * A queue is looked up by name for each request, and a failed lookup is sorted into an unknown
 * queue or a scheduler that gave no proper answer. A print job collects its bytes in a local file
 * and sends them in one pass at the end, so the server job can be made early or as late as that
 * last step. The job's number and its two end flags decide what each later call may still do.
 */
#include "port/print_queue.h"

#include <algorithm>
#include <cups/cups.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "port/shared_library.h"
#include "port/tempfile.h"

namespace port {

namespace {

// The libcups functions the queues use, bound when a queue is first asked for.
struct CupsApi {
  // Each type is taken from the CUPS headers by decltype, which does not evaluate its operand, so
  // the table follows the declared signatures without itself needing libcups at link time. A
  // member added here also needs its line in BindCups.
  decltype(&cupsLastError) lastError;
  decltype(&cupsLastErrorString) lastErrorString;
  decltype(&cupsSetServer) setServer;
  decltype(&cupsGetNamedDest) getNamedDest;
  decltype(&cupsFreeDests) freeDests;
  decltype(&cupsCopyDestInfo) copyDestInfo;
  decltype(&cupsFreeDestInfo) freeDestInfo;
  decltype(&cupsCreateDestJob) createDestJob;
  decltype(&cupsStartDestDocument) startDestDocument;
  decltype(&cupsWriteRequestData) writeRequestData;
  decltype(&cupsFinishDestDocument) finishDestDocument;
  decltype(&cupsCancelDestJob) cancelDestJob;
  decltype(&cupsGetJobs2) getJobs2;
  decltype(&cupsFreeJobs) freeJobs;
  decltype(&cupsAddOption) addOption;
  decltype(&cupsFreeOptions) freeOptions;
  decltype(&cupsGetDestMediaCount) getDestMediaCount;
  decltype(&cupsGetDestMediaByIndex) getDestMediaByIndex;
  decltype(&cupsFindDestSupported) findDestSupported;
  decltype(&cupsFindDestDefault) findDestDefault;
  decltype(&ippGetCount) getCount;
  decltype(&ippGetString) getString;
  decltype(&ippGetResolution) getResolution;
  decltype(&ippGetValueTag) getValueTag;
  decltype(&cupsServer) server;
  decltype(&ippPort) port;
  decltype(&cupsEncryption) encryption;
  decltype(&httpConnect2) connect;
  decltype(&httpClose) close;
};

// The chain stops at the first function that does not bind, so true means that every member of api
// is set. After false the members behind the failing one are untouched and the table must not be
// used.
bool BindCups(const SharedLibrary& lib, CupsApi& api, std::string& error) {
  return lib.Bind(api.lastError, "cupsLastError", error) &&
         lib.Bind(api.lastErrorString, "cupsLastErrorString", error) &&
         lib.Bind(api.setServer, "cupsSetServer", error) && lib.Bind(api.getNamedDest, "cupsGetNamedDest", error) &&
         lib.Bind(api.freeDests, "cupsFreeDests", error) && lib.Bind(api.copyDestInfo, "cupsCopyDestInfo", error) &&
         lib.Bind(api.freeDestInfo, "cupsFreeDestInfo", error) &&
         lib.Bind(api.createDestJob, "cupsCreateDestJob", error) &&
         lib.Bind(api.startDestDocument, "cupsStartDestDocument", error) &&
         lib.Bind(api.writeRequestData, "cupsWriteRequestData", error) &&
         lib.Bind(api.finishDestDocument, "cupsFinishDestDocument", error) &&
         lib.Bind(api.cancelDestJob, "cupsCancelDestJob", error) && lib.Bind(api.getJobs2, "cupsGetJobs2", error) &&
         lib.Bind(api.freeJobs, "cupsFreeJobs", error) && lib.Bind(api.addOption, "cupsAddOption", error) &&
         lib.Bind(api.freeOptions, "cupsFreeOptions", error) &&
         lib.Bind(api.getDestMediaCount, "cupsGetDestMediaCount", error) &&
         lib.Bind(api.getDestMediaByIndex, "cupsGetDestMediaByIndex", error) &&
         lib.Bind(api.findDestSupported, "cupsFindDestSupported", error) &&
         lib.Bind(api.findDestDefault, "cupsFindDestDefault", error) && lib.Bind(api.getCount, "ippGetCount", error) &&
         lib.Bind(api.getString, "ippGetString", error) &&
         lib.Bind(api.getResolution, "ippGetResolution", error) &&
         lib.Bind(api.getValueTag, "ippGetValueTag", error) && lib.Bind(api.server, "cupsServer", error) &&
         lib.Bind(api.port, "ippPort", error) && lib.Bind(api.encryption, "cupsEncryption", error) &&
         lib.Bind(api.connect, "httpConnect2", error) && lib.Bind(api.close, "httpClose", error);
}

// The object is built at the first call, and the language guarantees one construction even when
// several threads arrive together.
LazyLibrary<CupsApi>& CupsLibrary() {
  // Never unloaded: a job being dropped at exit still cancels through it.
  static auto* library = new LazyLibrary<CupsApi>({QV_CUPS_SONAME}, BindCups);
  return *library;
}

// The loaded library, or nullptr with error filled for step kLoadLibrary.
const CupsApi* Cups(QueueError* error) {
  std::string text;
  const CupsApi* api = CupsLibrary().Get(text);
  // A caller may pass no error, as ResetPrintServer does, and then learns of the failure from the
  // null result alone. On success error is left as it was, which is why callers that report
  // through it clear it themselves afterwards.
  if (api == nullptr && error != nullptr) {
    *error = QueueError{};
    error->step = QueueStep::kLoadLibrary;
    error->library = CupsLibrary().name();
    error->text = std::move(text);
  }
  return api;
}

// The text belongs to libcups and a later request may replace it, so it is copied at once. A null
// pointer becomes an empty string, since a std::string cannot be built from null.
std::string LastCupsError(const CupsApi& cups) {
  const char* text = cups.lastErrorString();
  return text != nullptr ? text : "";
}

// A queue the scheduler did not give: none of that name, or the scheduler's reason.
// libcups says "not found" also when it could not reach the scheduler at all, so that
// answer is believed only once a connection to the scheduler can be made.
void NoDestination(const CupsApi& cups, QueueError& error) {
  error = QueueError{};
  error.step = QueueStep::kOpenPrinter;
  // Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are the successes: the lookup met no error and
  // still found nothing, so the name counts as unknown. A refusal such as
  // IPP_STATUS_ERROR_FORBIDDEN (0x0401) fails both tests, keeps libcups' own text and skips the
  // connection attempt below.
  error.noSuchPrinter = cups.lastError() <= IPP_STATUS_OK_EVENTS_COMPLETE || cups.lastError() == IPP_STATUS_ERROR_NOT_FOUND;
  error.text = error.noSuchPrinter ? "no print queue of that name" : LastCupsError(cups);
  error.status = static_cast<int>(cups.lastError());
  if (!error.noSuchPrinter) return;
  const char* server = cups.server();
  const std::string host = server != nullptr ? server : "";
  // This connection is a probe and carries no request. The 1 makes it blocking and 30000 is the
  // limit in milliseconds, so a caller asking for an unknown queue on a silent host may wait up to
  // 30 seconds here.
  if (http_t* http = cups.connect(host.c_str(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1, 30000, nullptr)) {
    cups.close(http);
    return;
  }
  // Without a connection nothing is known about the queue, so the "no such printer" verdict is
  // withdrawn. The step stays kOpenPrinter, and callers tell the two cases apart by noSuchPrinter.
  error.noSuchPrinter = false;
  error.status = static_cast<int>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
  error.text = "the print server " + host + " does not answer";
}

// A destination and its connection, released on every path out.
struct Destination {
  // Must be set before dest or info is filled, because the destructor frees both through it.
  const CupsApi* cups = nullptr;
  cups_dest_t* dest = nullptr;
  // Stays at CUPS_HTTP_DEFAULT in all the code here, which makes libcups use its own connection,
  // so the destructor has none to close.
  http_t* http = CUPS_HTTP_DEFAULT;
  cups_dinfo_t* info = nullptr;
  ~Destination() {
    if (info != nullptr) cups->freeDestInfo(info);
    if (dest != nullptr) cups->freeDests(1, dest);
  }
};

// The spool file's failure: its name and the system's reason.
bool SpoolFailed(const std::string& file, int systemError, QueueError& error) {
  // Returns false in every case, so that a bool method can return this call directly. A
  // systemError of 0 is replaced by EIO, so an error of step kSpoolFile carries a nonzero errno
  // value.
  error = QueueError{};
  error.step = QueueStep::kSpoolFile;
  error.file = file;
  error.systemError = systemError != 0 ? systemError : EIO;
  error.text = std::strerror(error.systemError);
  return false;
}

// What Finish reads back from the spool file and sends at a time.
constexpr std::size_t kSendChunk = 65536;

}  // namespace

// A job handed out by Open has d.cups, d.dest, d.info and spool set. jobId is above 0 exactly
// while a server job is known, and finished and cancelled are never both true: Cancel does nothing
// after a finish, and Finish fails after a cancel.
struct PrintQueueJob::Impl {
  Destination d;
  std::string title;
  JobOptions options;
  std::optional<TempFile> spool;  // without a name: its descriptor is the file
  int jobId = 0;
  bool finished = false;
  bool cancelled = false;
};

PrintQueueJob::PrintQueueJob(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Cancel has to run before impl_ is destroyed, since the request needs the destination that Impl
// still holds.
PrintQueueJob::~PrintQueueJob() {
  if (impl_) Cancel();
}

void PrintQueueJob::Cancel() {
  Impl& j = *impl_;
  if (j.finished || j.cancelled || j.jobId <= 0) return;
  // Set before the request, whose result is not looked at: a second call, or the destructor after
  // an explicit Cancel, sends nothing more.
  j.cancelled = true;
  j.d.cups->cancelDestJob(j.d.http, j.d.dest, j.jobId);
}

int PrintQueueJob::jobId() const { return impl_->jobId; }

// Loads libcups when that has not happened yet. If it cannot be loaded, nothing is done and
// nothing is reported.
void ResetPrintServer() {
  if (const CupsApi* cups = Cups(nullptr)) cups->setServer(nullptr);
}

bool PrintQueueExists(std::string_view printer, QueueError* error) {
  const CupsApi* cups = Cups(error);
  if (cups == nullptr) return false;
  // A string_view need not end in a zero byte, which the C interface requires, hence the copy.
  const std::string name(printer);
  cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (dest == nullptr) {
    if (error != nullptr) NoDestination(*cups, *error);
    return false;
  }
  cups->freeDests(1, dest);
  return true;
}

// Looks at the environment and the file system without loading libcups. An empty variable counts
// as unset. F_OK tests existence alone, so a socket left by a stopped scheduler still counts.
bool PrintServerConfigured() {
  if (const char* server = std::getenv("CUPS_SERVER"); server != nullptr && *server != '\0') return true;
  std::vector<std::string> places = {"/etc/cups/client.conf", "/run/cups/cups.sock", "/var/run/cups/cups.sock"};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    places.push_back(std::string(home) + "/.cups/client.conf");
  return std::any_of(places.begin(), places.end(), [](const std::string& p) { return ::access(p.c_str(), F_OK) == 0; });
}

std::unique_ptr<PrintQueueJob> PrintQueueJob::Open(std::string_view printer, std::string_view documentName,
                                                   QueueError& error) {
  return Open(printer, documentName, JobOptions{}, error);
}

namespace {

// Job attributes as libcups takes them, freed with the object.
struct CupsOptions {
  const CupsApi* cups;
  int count = 0;
  cups_option_t* options = nullptr;
  ~CupsOptions() {
    if (options != nullptr) cups->freeOptions(count, options);
  }
};

// The strings of an attribute the queue supports or defaults to.
std::vector<std::string> AttributeStrings(const CupsApi& cups, ipp_attribute_t* attr) {
  // The strings are copied because the attribute belongs to the destination's info, which is freed
  // when the query ends. A null attribute gives an empty list, and a value without a string is
  // skipped, so the list may be shorter than the attribute's count.
  std::vector<std::string> out;
  if (attr == nullptr) return out;
  for (int i = 0; i < cups.getCount(attr); ++i)
    if (const char* v = cups.getString(attr, i, nullptr)) out.emplace_back(v);
  return out;
}

}  // namespace

bool QueryQueue(std::string_view printer, QueueInfo& info, QueueError& error) {
  const CupsApi* cups = Cups(&error);
  if (cups == nullptr) return false;
  Destination d;
  d.cups = cups;
  const std::string name(printer);
  error = QueueError{};
  d.dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (d.dest == nullptr) {
    NoDestination(*cups, error);
    return false;
  }
  d.info = cups->copyDestInfo(d.http, d.dest);
  if (d.info == nullptr) {
    error.step = QueueStep::kOpenPrinter;
    error.text = LastCupsError(*cups);
    error.status = static_cast<int>(cups->lastError());
    return false;
  }
  // The caller's info is first touched here, so a query that fails leaves it as it was.
  info = QueueInfo{};
  // The flags (0) must be the same here and in the call by index, because an index counts within
  // the list that the flags select.
  const int n = cups->getDestMediaCount(d.http, d.dest, d.info, 0);
  for (int i = 0; i < n; ++i) {
    cups_size_t size{};
    if (cups->getDestMediaByIndex(d.http, d.dest, d.info, i, 0, &size) == 0) continue;
    // QueueMedia is filled by position, and its margins run left, top, right, bottom, unlike the
    // order in cups_size_t. All are ints, so the compiler would not notice a swap. An A4 sheet
    // arrives as width 21000 and length 29700.
    info.media.push_back({size.media, size.width, size.length, size.left, size.top, size.right, size.bottom});
  }
  info.sources = AttributeStrings(*cups, cups->findDestSupported(d.http, d.dest, d.info, "media-source"));
  info.formats = AttributeStrings(*cups, cups->findDestSupported(d.http, d.dest, d.info, "document-format"));
  if (ipp_attribute_t* res = cups->findDestDefault(d.http, d.dest, d.info, "printer-resolution");
      res != nullptr && cups->getValueTag(res) == IPP_TAG_RESOLUTION) {
    ipp_res_t units{};
    int y = 0;
    // The horizontal value is returned, while the vertical one and the unit come back through the
    // pointers. The conversion below is in whole numbers and drops the remainder: 118 dots per
    // centimetre give 29972 / 100 = 299.
    const int x = cups->getResolution(res, 0, &y, &units);
    // Dots per centimetre become dots per inch.
    info.xdpi = units == IPP_RES_PER_CM ? x * 254 / 100 : x;
    info.ydpi = units == IPP_RES_PER_CM ? y * 254 / 100 : y;
  }
  // A default may hold several values, of which the first is taken. A queue without that default
  // gives an empty string.
  auto first = [&](const char* attr) {
    std::vector<std::string> v = AttributeStrings(*cups, cups->findDestDefault(d.http, d.dest, d.info, attr));
    return v.empty() ? std::string() : v.front();
  };
  info.defaultMedia = first("media");
  info.defaultSource = first("media-source");
  info.defaultSides = first("sides");
  const std::vector<std::string> handling =
      AttributeStrings(*cups, cups->findDestSupported(d.http, d.dest, d.info, "multiple-document-handling"));
  info.collates = std::find(handling.begin(), handling.end(), "separate-documents-collated-copies") != handling.end();
  return true;
}

std::string DefaultQueueName(QueueError& error) {
  const CupsApi* cups = Cups(&error);
  if (cups == nullptr) return {};
  // A null name asks libcups for the default destination.
  cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (dest == nullptr) {
    error = QueueError{};
    error.step = QueueStep::kOpenPrinter;
    error.noSuchPrinter = true;
    error.text = "no default print queue";
    return {};
  }
  // The name lives inside dest, so it is copied before dest is freed.
  std::string name = dest->name != nullptr ? dest->name : "";
  cups->freeDests(1, dest);
  return name;
}

std::unique_ptr<PrintQueueJob> PrintQueueJob::Open(std::string_view printer, std::string_view documentName,
                                                   const JobOptions& jobOptions, QueueError& error) {
  const CupsApi* cups = Cups(&error);
  if (cups == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->d.cups = cups;
  const std::string name(printer);
  const std::string title(documentName);
  // Cleared after the library is loaded, since the failures below fill in some of the fields and
  // would otherwise mix with an earlier error.
  error = QueueError{};
  impl->d.dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (impl->d.dest == nullptr) {
    NoDestination(*cups, error);
    return nullptr;
  }
  // The scheduler's own connection (CUPS_HTTP_DEFAULT): the queue is local to it, and
  // the server libcups was pointed at may be a socket path rather than a host.
  impl->d.info = cups->copyDestInfo(impl->d.http, impl->d.dest);
  if (impl->d.info == nullptr) {
    error.step = QueueStep::kOpenPrinter;
    error.text = LastCupsError(*cups);
    error.status = static_cast<int>(cups->lastError());
    return nullptr;
  }
  // Made by mkstemp in the temporary directory, and without a name at once.
  errno = 0;
  // With errno cleared beforehand, a failure that sets none reaches SpoolFailed as 0 and is told
  // as EIO.
  std::optional<TempFile> spool = TempFile::Create("", "QVQ");
  if (!spool) {
    SpoolFailed(TempDirectory() + "/QVQXXXXXX", errno, error);
    return nullptr;
  }
  if (!spool->Unlink()) {
    SpoolFailed(spool->path(), errno, error);
    return nullptr;
  }
  // From here the open descriptor is what keeps the nameless file alive. The path is used
  // afterwards for error messages alone.
  impl->spool.emplace(std::move(*spool));
  impl->title = title;
  impl->options = jobOptions;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<PrintQueueJob>(new PrintQueueJob(std::move(impl)));
}

bool PrintQueueJob::Write(const void* bytes, std::size_t n, QueueError& error) {
  const char* p = static_cast<const char*>(bytes);
  // The system may take fewer bytes than offered, so the rest is offered again: of 10000 bytes
  // with 4096 taken, 5904 remain. With n of 0 nothing is written and the result is true. After a
  // failure the part already taken stays in the file.
  while (n > 0) {
    const ssize_t w = ::write(impl_->spool->fd(), p, n);
    if (w < 0 && errno == EINTR) continue;
    // A write that puts nothing down is a disk with no room left.
    if (w <= 0) return SpoolFailed(impl_->spool->path(), w < 0 ? errno : ENOSPC, error);
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool PrintQueueJob::Create(QueueError& error) {
  Impl& j = *impl_;
  if (j.jobId > 0) return true;
  const CupsApi& cups = *j.d.cups;
  error = QueueError{};
  // cupsAddOption returns the new count and may move the array, so both are stored back for each
  // attribute. The object lives until Create returns, which keeps the array valid during the
  // request.
  CupsOptions options{&cups};
  for (const auto& [attr, value] : j.options.attributes)
    options.count = cups.addOption(attr.c_str(), value.c_str(), options.count, &options.options);
  if (cups.createDestJob(j.d.http, j.d.dest, j.d.info, &j.jobId, j.title.c_str(), options.count, options.options) !=
      IPP_STATUS_OK) {
    // Cancel, Stopped and Create itself read a number above 0 as an existing job, so a failed
    // attempt must leave 0. Create may then be tried again.
    j.jobId = 0;
    error.step = QueueStep::kStartDocument;
    error.text = LastCupsError(cups);
    error.status = static_cast<int>(cups.lastError());
    return false;
  }
  return true;
}

bool PrintQueueJob::Stopped(bool& stopped, QueueError& error) {
  Impl& j = *impl_;
  // These cases are answered without the server: a job cancelled through this object is stopped,
  // while one not created yet or already finished is not.
  stopped = j.cancelled;
  if (j.jobId <= 0 || j.cancelled || j.finished) return true;
  const CupsApi& cups = *j.d.cups;
  // The queue's active jobs (pending, held, processing): a job waiting for its document
  // is among them until it is cancelled or aborted.
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, not just the caller's own. A negative result is a failed
  // request, whereas 0 means that no job is active and so this one is gone.
  const int n = cups.getJobs2(j.d.http, &jobs, j.d.dest->name, 0, CUPS_WHICHJOBS_ACTIVE);
  if (n < 0) {
    error = QueueError{};
    error.step = QueueStep::kStartPage;
    error.text = LastCupsError(cups);
    error.status = static_cast<int>(cups.lastError());
    return false;
  }
  // The job counts as stopped until it is found in the list in a state before cancelled. A held
  // job (state 4, below IPP_JSTATE_CANCELED at 7) clears the flag, and a job missing from the list
  // leaves it set.
  stopped = true;
  for (int i = 0; i < n; ++i)
    if (jobs[i].id == j.jobId && jobs[i].state < IPP_JSTATE_CANCELED) stopped = false;
  if (jobs != nullptr) cups.freeJobs(n, jobs);
  return true;
}

bool PrintQueueJob::Finish(QueueError& error) {
  if (impl_->finished) return true;
  // The scheduler takes a document for a job cancelled there and prints nothing: a job
  // cancelled on the server is told as a failure.
  bool stopped = false;
  // Asked before Create, so a job that does not exist yet passes without a request, while one
  // created earlier is checked on the server.
  if (!Stopped(stopped, error)) return false;
  if (stopped) {
    error = QueueError{};
    error.step = QueueStep::kEndDocument;
    error.text = "the job was cancelled";
    return false;
  }
  Impl& j = *impl_;
  const CupsApi& cups = *j.d.cups;
  if (!Create(error)) return false;
  error = QueueError{};
  // From here on a failure leaves the job to the destructor, which cancels it.
  if (cups.startDestDocument(j.d.http, j.d.dest, j.d.info, j.jobId, j.title.c_str(),
                             j.options.documentFormat.empty() ? CUPS_FORMAT_RAW : j.options.documentFormat.c_str(), 0,
                             nullptr, 1) != HTTP_STATUS_CONTINUE) {
    error.step = QueueStep::kStartPage;
    error.text = LastCupsError(cups);
    error.status = static_cast<int>(cups.lastError());
    return false;
  }
  std::vector<char> chunk(kSendChunk);
  // pread keeps its own offset, so reading starts at 0 although the writes left the descriptor's
  // position at the end. A spool of 150000 bytes goes out as 65536, 65536 and 18928, and the next
  // read of 0 ends the loop. An empty spool sends a document without bytes.
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(j.spool->fd(), chunk.data(), chunk.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SpoolFailed(j.spool->path(), errno, error);
    if (got == 0) break;
    if (cups.writeRequestData(j.d.http, chunk.data(), static_cast<std::size_t>(got)) != HTTP_STATUS_CONTINUE) {
      error.step = QueueStep::kWrite;
      error.text = LastCupsError(cups);
      error.status = static_cast<int>(cups.lastError());
      return false;
    }
    at += got;
  }
  if (cups.finishDestDocument(j.d.http, j.d.dest, j.d.info) != IPP_STATUS_OK) {
    error.step = QueueStep::kEndDocument;
    error.text = LastCupsError(cups);
    error.status = static_cast<int>(cups.lastError());
    return false;
  }
  // Set once the server has accepted the end of the document. Until then Cancel and the destructor
  // still withdraw the job.
  j.finished = true;
  return true;
}

}  // namespace port
