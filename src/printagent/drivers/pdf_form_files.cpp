#include "printagent/drivers/pdf_form_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "printagent/drivers/driver_state.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr std::string_view kKeyPrefix = "QVR:";

PdfFormResources& Forms() { return Drivers().pdfForms; }

int ReportFileError(const port::SpillFile& store, int error) {
  MsgReportStr2(-277, store.Name().c_str(), std::strerror(error));
  return -99;
}

// What the stores may still hold in memory before the next one goes to a file.
std::size_t RoomInMemory() {
  const PdfFormResources& f = Forms();
  return f.heldInStores < kHeldFormStores ? kHeldFormStores - f.heldInStores : 0;
}

// A new store that holds up to limit bytes in memory (0: a file from its first byte).
std::size_t NewStore(std::size_t limit) {
  PdfFormResources& f = Forms();
  f.stores.emplace_back("", "QVR", limit);
  return f.stores.size() - 1;
}

// Writes bytes to a store, counting what it holds in memory; false (reported) on failure.
bool WriteStore(std::size_t index, std::string_view bytes) {
  PdfFormResources& f = Forms();
  port::SpillFile& store = f.stores[index];
  const std::size_t before = store.held();
  if (!store.Write(bytes)) {
    ReportFileError(store, errno);
    return false;
  }
  f.heldInStores = f.heldInStores - before + store.held();
  return true;
}

void NoteStore(std::size_t index) {
  PdfFormResources& f = Forms();
  const uint32_t key = f.next - 1;
  const auto store = static_cast<uint32_t>(index);
  if (f.runs.empty() || f.runs.back().second != store) f.runs.emplace_back(key, store);
}

}  // namespace

bool PdfFormResourcesOpen() { return Forms().open; }

int BeginPdfFormResources(std::string& key) {
  if (int r = EndPdfFormResources(); r < 0) return r;
  PdfFormResources& f = Forms();
  key = std::string(kKeyPrefix) + std::to_string(f.next);
  ++f.next;
  f.open = true;
  f.held.clear();
  return 0;
}

int WritePdfFormResources(const void* bytes, std::size_t n) {
  PdfFormResources& f = Forms();
  if (!f.open) return -99;
  if (!f.spill && f.held.size() + n <= kHeldFormResources) {
    f.held.append(static_cast<const char*>(bytes), n);
    return 0;
  }
  // The first failure says why; the form fails at its end.
  if (f.spillFailed) return -99;
  if (!f.spill) {
    f.spill = NewStore(0);
    if (!WriteStore(*f.spill, f.held)) {
      f.spillFailed = true;
      return -99;
    }
    f.held.clear();
  }
  if (WriteStore(*f.spill, std::string_view(static_cast<const char*>(bytes), n))) return 0;
  f.spillFailed = true;
  return -99;
}

int EndPdfFormResources() {
  PdfFormResources& f = Forms();
  if (!f.open) return 0;
  f.open = false;
  if (f.spill) {
    const std::size_t index = *f.spill;
    f.spill.reset();
    if (f.spillFailed) {
      f.spillFailed = false;
      return -99;
    }
    f.lastKnown = false;
    NoteStore(index);
    return 0;
  }
  if (f.lastKnown && f.held == f.last) {
    NoteStore(f.lastStore);
    return 0;
  }
  const std::size_t index = NewStore(f.held.size() <= RoomInMemory() ? f.held.size() : 0);
  if (!WriteStore(index, f.held)) return -99;
  f.last.swap(f.held);
  f.lastStore = index;
  f.lastKnown = true;
  NoteStore(index);
  return 0;
}

std::optional<std::size_t> PdfFormResourceStore(std::string_view key) {
  const PdfFormResources& f = Forms();
  if (f.runs.empty() || key.size() <= kKeyPrefix.size() || key.substr(0, kKeyPrefix.size()) != kKeyPrefix)
    return std::nullopt;
  uint64_t n = 0;
  for (char c : key.substr(kKeyPrefix.size())) {
    if (c < '0' || c > '9' || n > UINT32_MAX) return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n >= f.next || (f.open && n == f.next - 1)) return std::nullopt;
  const auto number = static_cast<uint32_t>(n);
  auto run = std::upper_bound(f.runs.begin(), f.runs.end(), number,
                              [](uint32_t v, const std::pair<uint32_t, uint32_t>& r) { return v < r.first; });
  if (run == f.runs.begin()) return std::nullopt;
  return (run - 1)->second;
}

port::File OpenPdfFormResources(std::string_view key) {
  if (std::optional<std::size_t> store = PdfFormResourceStore(key)) return Forms().stores[*store].OpenForReading();
  return port::File::Open(key, "rb");
}

void RemovePdfFormResourceFiles() { Forms() = PdfFormResources{}; }

}  // namespace drivers
