// The EMF print utility's log, trays and page loop (emfprint.h).
#include "tools/emfprint.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "port/gdi/printer.h"
#include "runtime/strutil.h"
#include "tools/emf_pages.h"

namespace {

// Resolves form-list entries to paper trays and prints a marked metafile, each page once per tray,
// logging on the way. EmfTrays turns the split entries into source numbers checked against the
// printer's bins; EmfPrintPages then takes pages in the outer loop and trays in the inner one, and
// for each sheet resets the device context, starts a page, plays the records and ends it. Messages
// pass through EmfLog::Write, which remembers the last one written and throws EmfFatal for a fatal
// level, so control does not come back to the caller after one.
constexpr std::string_view kEmfLevelNames[] = {"INFO", "FATAL", "ERROR", "WARNING", "DEBUG"};

}  // namespace

std::string EmfLogStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &now);
  return text;
}

namespace {

// The tray names in the order they are tried.
constexpr struct {
  std::string_view name;
  int16_t source;
} kEmfTrayNames[] = {{"FIRST", 1},     {"UPPER", 1},     {"LOWER", 2},         {"MIDDLE", 3},
                     {"LARGECAPACITY", 11}, {"MANUAL", 4}, {"AUTO", 7},        {"ENVELOPE", 5},
                     {"ONLYONE", 1},   {"ENVMANUAL", 6}, {"TRACTOR", 8},       {"SMALLFMT", 9},
                     {"LARGEFMT", 10}, {"CASSETTE", 14}, {"FORMSOURCE", 15}};

// The entry's decimal value as the C library's atoi reads it (leading blanks, a sign,
// digits), 0 when it has none; values past a paper-source number are 0.
long EmfEntryNumber(std::string_view entry) {
  std::size_t at = 0;
  while (at < entry.size() && std::isspace(static_cast<unsigned char>(entry[at]))) ++at;
  bool negative = false;
  if (at < entry.size() && (entry[at] == '+' || entry[at] == '-')) negative = entry[at++] == '-';
  long value = 0;
  for (; at < entry.size() && entry[at] >= '0' && entry[at] <= '9'; ++at) {
    value = value * 10 + (entry[at] - '0');
    // Testing after each digit keeps value from overflowing on long input and lets the result fit
    // int16_t: 32767 is kept, 32768 gives 0. Reading stops at the first non-digit, so "2abc" gives
    // 2.
    if (value > 32767) return 0;
  }
  return negative ? -value : value;
}

}  // namespace

void EmfLog::Emit(const std::string& line) const {
  std::FILE* f = nullptr;
  // The file is opened for appending and closed again for each line. An empty name, "stdout" in
  // either case, or a file that cannot be opened sends the line to standard output instead.
  if (!file_.empty() && !StrEqualNoCase(file_, "stdout")) f = std::fopen(file_.c_str(), "a");
  std::FILE* to = f != nullptr ? f : stdout;
  std::fputs(line.c_str(), to);
  if (f != nullptr)
    std::fclose(f);
  else
    std::fflush(stdout);
}

void EmfLog::Write(int level, const std::string& text) {
  // Levels outside the name table count as fatal, so the lookup below is not indexed with them. At
  // the default verbosity of 3, INFO, ERROR and WARNING are written and DEBUG is dropped.
  const bool fatal = level == kEmfFatal || level >= 5 || level < 0;
  if (fatal || level <= verbosity_) {
    const std::string_view name = level >= 0 && level < 5 ? kEmfLevelNames[level] : "?!? ABORT";
    Emit(EmfLogStamp() + " UNCOLLATE " + std::string(name) + ": " + text + "\n");
    // Stored before the throw, so whoever catches EmfFatal finds the fatal text in lastMessage().
    last_ = text;
  }
  if (fatal) throw EmfFatal(text);
}

int16_t EmfTraySource(std::string_view entry, char& kind) {
  // Zero, negative and too large numbers fall through to the names; "0" begins none of them and
  // ends as automatic.
  if (const long n = EmfEntryNumber(entry); n > 0) {
    kind = 'n';
    return static_cast<int16_t>(n);
  }
  // Table order decides between names with the same beginning: "L" gives LOWER (2), not
  // LARGECAPACITY, and "ENV" gives ENVELOPE (5), not ENVMANUAL. An entry longer than the name
  // cannot match it.
  for (const auto& t : kEmfTrayNames)
    if (entry.size() <= t.name.size() && StrEqualNoCase(t.name.substr(0, entry.size()), entry)) {
      kind = 't';
      return t.source;
    }
  kind = '-';
  return port::gdi::kBinAuto;
}

std::vector<std::string> EmfSplitFormList(std::string_view list) {
  std::vector<std::string> entries;
  // The text after the last comma is added as well, so the result has at least one entry: "1,,3"
  // gives "1", "" and "3", and an empty list gives one empty entry.
  for (;;) {
    const std::size_t comma = list.find(',');
    entries.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) return entries;
    list.remove_prefix(comma + 1);
  }
}

std::vector<EmfTray> EmfTrays(const std::vector<std::string>& forms, const std::vector<int16_t>& offered,
                              EmfLog& log) {
  std::vector<EmfTray> trays;
  for (const std::string& entry : forms) {
    char kind = '-';
    EmfTray tray;
    tray.source = EmfTraySource(entry, kind);
    tray.debug = kind == 'n'   ? "UpdateDevmode(Tray Numeric " + std::to_string(tray.source) + ")"
                 : kind == 't' ? "UpdateDevmode(Tray Name " + entry + " - " + std::to_string(tray.source) + ")"
                               : "UpdateDevmode(NO TRAY Named " + entry + ")";
    // The debug line was built above, so it keeps the requested source: with bins 1, 2 and 7,
    // entry "300" is logged as 300 but printed from 7.
    if (!offered.empty() && std::find(offered.begin(), offered.end(), tray.source) == offered.end()) {
      log.Write(kEmfWarning, "tray " + std::to_string(tray.source) + " of form entry '" + entry +
                                 "' is not offered by the printer; the automatic tray is used");
      tray.source = port::gdi::kBinAuto;
    }
    trays.push_back(std::move(tray));
  }
  return trays;
}

namespace {

void EmfSystemError(EmfLog& log, const port::gdi::DeviceContext& dc) {
  log.Write(kEmfError, "Windows error: " + dc.lastError().text);
}

// Plays page n's records onto dc; false when a record other than a delete-object failed.
// Each sheet has a player of its own: a page printed once per tray is played again from
// the states the records before it make. A delete-object that fails is passed over and
// the page goes on after it.
bool EmfPlayPage(port::gdi::DeviceContext& dc, const port::gdi::EnhMetaFile& emf, const EmfPage& page, int n,
                 const port::gdi::Rect& rect, EmfLog& log) {
  const auto& records = emf.records();
  if (log.debug()) log.Write(kEmfDebug, "Begin Target Page " + std::to_string(n));
  // The page is played into the rectangle.
  struct Placed {
    port::gdi::DeviceContext& dc;
    int saved;
    // Runs on every way out of the function, so the placement made for one sheet does not carry
    // over to the next.
    ~Placed() { dc.RestoreDC(saved); }
  } placed{dc, dc.SaveDC()};
  if (!port::gdi::PlaceEnhMetaFile(dc, emf, rect)) {
    log.Write(kEmfError, "the EMF header's frame has no size; page " + std::to_string(n) + " cannot be placed");
    return false;
  }
  for (std::size_t from = page.first;;) {
    port::gdi::EmfPagePlayer player(dc, emf);
    const port::gdi::PlayResult r = player.Play(from, page.last);
    if (r.ok) break;
    const uint32_t type = records[r.failedRecord].type;
    // The comparison with from guarantees progress: each retry starts past the failed record, so
    // the loop must end. In a page of records 10 to 19, a failed delete at 14 resumes at 15. A
    // failure reported before from ends the page instead.
    if (type == port::gdi::kEmrDeleteObject && r.failedRecord >= from) {
      log.Write(kEmfDebug, "failed on record type " + std::string(EmfRecordName(type)));
      from = r.failedRecord + 1;
      continue;
    }
    // Records are counted from 0 in the vector but from 1 in the message.
    std::string text = "PlayEnhMetaFileRecord " + std::to_string(r.failedRecord + 1) + " of " +
                       std::to_string(records.size()) + " failed";
    if (log.debug()) text += " (" + std::string(EmfRecordName(type)) + ")";
    log.Write(kEmfError, text);
    return false;
  }
  if (log.debug()) {
    if (page.endMarker != static_cast<std::size_t>(-1)) log.Write(kEmfDebug, "End Page " + std::to_string(n));
    log.Write(kEmfDebug, "Finished target page; quitting");
  }
  return true;
}

}  // namespace

port::gdi::Rect EmfPlaybackRect(const port::gdi::DeviceContext& dc, const port::gdi::EnhMetaFile& emf) {
  // The picture's frame (hundredths of a millimetre) in the device's pixels.
  const port::gdi::Rect f = emf.frame();
  // The 64-bit type keeps frame times resolution from overflowing 32 bits. With 5100 pixels over
  // 216 mm, a right edge of 21590 becomes 21590 * 5100 / 21600 = 5097, the fraction dropped. The
  // lower bound of 1 on the sizes avoids a division by zero.
  const int64_t hres = dc.GetDeviceCaps(port::gdi::DeviceCap::kHorzRes);
  const int64_t vres = dc.GetDeviceCaps(port::gdi::DeviceCap::kVertRes);
  const int64_t hsize = std::max(1, dc.GetDeviceCaps(port::gdi::DeviceCap::kHorzSize)) * int64_t{100};
  const int64_t vsize = std::max(1, dc.GetDeviceCaps(port::gdi::DeviceCap::kVertSize)) * int64_t{100};
  return {static_cast<int32_t>(f.left * hres / hsize), static_cast<int32_t>(f.top * vres / vsize),
          static_cast<int32_t>(f.right * hres / hsize), static_cast<int32_t>(f.bottom * vres / vsize)};
}

int EmfPrintPages(port::gdi::DeviceContext& dc, const port::gdi::EnhMetaFile& emf, const std::vector<EmfTray>& trays,
                  EmfLog& log, int& pageCount) {
  const std::vector<EmfPage> pages = EmfFindPages(emf);
  // A metafile without begin markers has no pages: nothing is printed and the status stays 0.
  pageCount = static_cast<int>(pages.size());
  if (log.debug()) log.Write(kEmfDebug, "Document has " + std::to_string(pageCount) + " pages total");
  int status = 0;
  for (int n = 1; n <= pageCount; ++n) {
    const EmfPage& page = pages[static_cast<std::size_t>(n - 1)];
    bool ok = true;
    for (const EmfTray& tray : trays) {
      if (log.debug()) log.Write(kEmfDebug, tray.debug);
      port::gdi::DevMode change;
      change.fields = port::gdi::kDmDefaultSource;
      change.defaultSource = tray.source;
      const char* failed = nullptr;
      if (!dc.ResetDC(change)) {
        failed = "unable to update print device parameters";
      } else if (dc.StartPage() <= 0) {
        failed = "unable start new print page";
      } else {
        // A page whose records fail is logged but still ended as a sheet, and neither ok nor the
        // status changes; only a failed reset, start or end counts.
        if (!EmfPlayPage(dc, emf, page, n, EmfPlaybackRect(dc, emf), log))
          log.Write(kEmfError, "error while processing page " + std::to_string(n) + " of EMF");
        if (dc.EndPage() <= 0) failed = "unable end current print page";
      }
      if (failed != nullptr) {
        EmfSystemError(log, dc);
        log.Write(kEmfError, failed);
        ok = false;
        // Gives up the remaining trays of this page only; the outer loop still goes on to the next
        // page.
        break;
      }
    }
    log.Write(kEmfInfo, "***TotalPages=" + std::to_string(pageCount));
    if (!ok) {
      log.Write(kEmfError, "print page failed for page " + std::to_string(n));
      status = 1;
    }
  }
  return status;
}
