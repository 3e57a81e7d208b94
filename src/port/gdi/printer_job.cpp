// Documents of the printer and raster devices.
//
// A printer document is drawn page by page into a temporary PDF file (PostScript when
// the queue does not take PDF). Its pages form runs: a page whose tray or duplex differs
// from the run's first page ends the run, and each run is one CUPS job with the
// document's title and the run's media, media-source, sides and orientation-requested.
// The job's states: created on the server when its run's first page starts (a document
// of one copy; the options are the page's), asked at every page start and end (a job
// cancelled on the server ends the document with kErrJobCancelled), sent its document at
// the run's end, or cancelled when the document is aborted, so nothing partial prints; paper and orientation may change from page to page inside a
// run, each page carrying its own size. Copies (the device mode's at the first page): a
// document of one run is one job with its copies; a document of several runs keeps its
// runs until EndDoc and sends the whole sequence once per copy, each job of one copy, so
// that the sets arrive in order. A document for a file is one run written to a
// temporary file beside it and renamed into place at EndDoc; "nul:" renders every page
// and sends nothing.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "port/atomic_file.h"
#include "port/gdi/cairo_device.h"
#include "port/gdi/gdi_libraries.h"
#include "port/gdi/handle_table.h"
#include "port/gdi/png_writer.h"
#include "port/print_queue.h"
#include "port/tempfile.h"

namespace port::gdi {

namespace {

GdiError CairoFailure(cairo_status_t s) { return {static_cast<int>(s), Cairo().statusToString(s)}; }
GdiError ErrnoFailure(int e, const std::string& what) { return {e, what + ": " + std::strerror(e)}; }

class PrinterTarget : public PageTarget {
 public:
  PrinterTarget(std::string printer, const PrinterCapabilities& caps) : printer_(std::move(printer)), caps_(caps) {}
  ~PrinterTarget() override { Abort(); }
  bool pixels() const override { return false; }

  int StartDoc(const DocInfo& doc, GdiError& error) override {
    title_ = doc.documentName;
    copies_ = 0;
    pending_.clear();
    if (doc.output.empty() && printer_.empty()) {
      error = {kErrNoPrinter, "no print queue for this device; output goes to a file"};
      return -1;
    }
    if (doc.output.empty()) {
      mode_ = kQueue;
    } else if (strcasecmp(doc.output.c_str(), "nul:") == 0) {
      mode_ = kNull;
    } else {
      mode_ = kFile;
      file_.reset();
      if (std::optional<AtomicFile> f = AtomicFile::Open(doc.output)) file_.emplace(std::move(*f));
      if (!file_) {
        error = ErrnoFailure(errno, "cannot write beside " + doc.output);
        return -1;
      }
    }
    return 1;
  }

  cairo_t* StartPage(const DevMode& dm, const Paper& paper, double width, double height, GdiError& error) override {
    if (!LoadCairo(error) || !JobGoesOn(error)) return nullptr;
    if (copies_ == 0) copies_ = std::max<int>(1, dm.copies);
    if (mode_ == kQueue && surface_ != nullptr && pagesInRun_ > 0 &&
        (dm.defaultSource != runSource_ || dm.duplex != runDuplex_) && !FinishRun(error))
      return nullptr;
    if (surface_ == nullptr && !OpenRun(dm, paper, width, height, error)) return nullptr;
    if (pdf_) Cairo().pdfSurfaceSetSize(surface_, width, height);
    else Cairo().psSurfaceSetSize(surface_, width, height);
    cr_ = Cairo().create(surface_);
    if (const cairo_status_t s = Cairo().status(cr_); s != CAIRO_STATUS_SUCCESS) {
      error = CairoFailure(s);
      return nullptr;
    }
    return cr_;
  }

  int EndPage(GdiError& error) override {
    if (cr_ == nullptr) return -1;
    Cairo().showPage(cr_);
    const cairo_status_t s = Cairo().status(cr_);
    Cairo().destroy(cr_);
    cr_ = nullptr;
    if (s != CAIRO_STATUS_SUCCESS) {
      error = CairoFailure(s);
      return -1;
    }
    ++pagesInRun_;
    return JobGoesOn(error) ? 1 : -1;
  }

  int EndDoc(GdiError& error) override {
    if (surface_ != nullptr && !FinishRun(error)) return -1;
    if (!SendPending(error)) return -1;
    if (mode_ == kFile && file_) {
      const bool ok = file_->Commit(true);
      const int e = file_->error();
      file_.reset();
      if (!ok) {
        error = ErrnoFailure(e, "cannot write the print file");
        return -1;
      }
    }
    return 1;
  }

  void Abort() override {
    if (cr_ != nullptr) Cairo().destroy(cr_);
    cr_ = nullptr;
    if (surface_ != nullptr) Cairo().surfaceDestroy(surface_);
    surface_ = nullptr;
    temp_.reset();
    file_.reset();
    pending_.clear();
    job_.reset();  // cancels a created job
  }

 private:
  enum Mode { kQueue, kFile, kNull };

  static cairo_status_t WriteStream(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<PrinterTarget*>(closure);
    if (self->streamError_ != 0) return CAIRO_STATUS_WRITE_ERROR;
    if (self->file_) {
      if (!self->file_->Write({reinterpret_cast<const char*>(data), length})) {
        self->streamError_ = self->file_->error() != 0 ? self->file_->error() : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
      }
      return CAIRO_STATUS_SUCCESS;
    }
    while (length > 0) {
      const ssize_t n = ::write(self->temp_->fd(), data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        self->streamError_ = n < 0 ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
      }
      data += n;
      length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
  }

  bool OpenRun(const DevMode& dm, const Paper& paper, double width, double height, GdiError& error) {
    pdf_ = caps_.takesPdf || mode_ != kQueue;
    if (!file_) {
      temp_.reset();
      if (std::optional<TempFile> t = TempFile::Create("", "qvgdi", pdf_ ? ".pdf" : ".ps")) temp_.emplace(std::move(*t));
      if (!temp_) {
        error = ErrnoFailure(errno, "cannot make a temporary print file");
        return false;
      }
    }
    streamError_ = 0;
    surface_ = pdf_ ? Cairo().pdfSurfaceCreateForStream(WriteStream, this, width, height)
                    : Cairo().psSurfaceCreateForStream(WriteStream, this, width, height);
    if (const cairo_status_t s = Cairo().surfaceStatus(surface_); s != CAIRO_STATUS_SUCCESS) {
      error = CairoFailure(s);
      Cairo().surfaceDestroy(surface_);
      surface_ = nullptr;
      return false;
    }
    if (pdf_) Cairo().pdfSurfaceSetMetadata(surface_, CAIRO_PDF_METADATA_TITLE, title_.c_str());
    pagesInRun_ = 0;
    runSource_ = dm.defaultSource;
    runDuplex_ = dm.duplex;
    runOrientation_ = dm.orientation;
    runMedia_ = paper.media;
    if (mode_ == kQueue && copies_ == 1) {
      QueueError q;
      job_ = PrintQueueJob::Open(printer_, title_, RunOptions(), q);
      if (!job_ || !job_->Create(q)) {
        job_.reset();
        error = QueueFailure(q);
        return false;
      }
    }
    return true;
  }

  // False (error kErrJobCancelled) once the run's job was cancelled on the server.
  bool JobGoesOn(GdiError& error) {
    if (!job_) return true;
    QueueError q;
    bool stopped = false;
    if (!job_->Stopped(stopped, q)) {
      error = QueueFailure(q);
      return false;
    }
    if (stopped) error = {kErrJobCancelled, "the print job was cancelled on the print server"};
    return !stopped;
  }

  bool FinishRun(GdiError& error) {
    Cairo().surfaceFinish(surface_);
    const cairo_status_t s = Cairo().surfaceStatus(surface_);
    Cairo().surfaceDestroy(surface_);
    surface_ = nullptr;
    if (streamError_ != 0) {
      error = ErrnoFailure(streamError_, "cannot write the print file");
      return false;
    }
    if (s != CAIRO_STATUS_SUCCESS) {
      error = CairoFailure(s);
      return false;
    }
    bool ok = true;
    if (mode_ == kQueue && pagesInRun_ > 0) {
      if (copies_ > 1) pending_.push_back({std::move(*temp_), RunOptions()});
      else ok = Submit(*temp_, RunOptions(), error);
    }
    temp_.reset();
    job_.reset();  // sent, or cancelled when the run has no page
    return ok;
  }

  // The runs kept for their copies: one run as one job of every copy, several as the
  // sequence once per copy.
  bool SendPending(GdiError& error) {
    std::vector<PendingRun> runs = std::move(pending_);
    pending_.clear();
    if (runs.size() == 1) {
      runs[0].options.attributes.emplace_back("copies", std::to_string(copies_));
      return Submit(runs[0].file, runs[0].options, error);
    }
    for (int copy = 0; copy < copies_ && !runs.empty(); ++copy)
      for (PendingRun& run : runs)
        if (!Submit(run.file, run.options, error)) return false;
    return true;
  }

  // The job attributes of the run being finished.
  JobOptions RunOptions() const {
    JobOptions options;
    options.documentFormat = pdf_ ? "application/pdf" : "application/postscript";
    if (!runMedia_.empty() && !runMedia_.starts_with("custom_")) options.attributes.emplace_back("media", runMedia_);
    std::string source;
    for (const Bin& b : caps_.bins)
      if (b.number == runSource_) source = b.source;
    if (source.empty()) source = MediaSourceOfBin(runSource_);
    if (!source.empty()) options.attributes.emplace_back("media-source", source);
    options.attributes.emplace_back("sides", std::string(SidesOfDuplex(runDuplex_)));
    options.attributes.emplace_back("orientation-requested", runOrientation_ == kLandscape ? "4" : "3");
    return options;
  }

  // Sends a run's file as one job: the run's created job, else a new one.
  bool Submit(TempFile& file, const JobOptions& options, GdiError& error) {
    QueueError q;
    std::unique_ptr<PrintQueueJob> job = job_ ? std::move(job_) : PrintQueueJob::Open(printer_, title_, options, q);
    if (!job) {
      error = QueueFailure(q);
      return false;
    }
    if (::lseek(file.fd(), 0, SEEK_SET) < 0) {
      error = ErrnoFailure(errno, "cannot read the print file");
      return false;
    }
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = ErrnoFailure(errno, "cannot read the print file");
        return false;
      }
      if (n == 0) break;
      if (!job->Write(buffer, static_cast<std::size_t>(n), q)) {
        error = QueueFailure(q);
        return false;
      }
    }
    if (!job->Finish(q)) {
      error = QueueFailure(q);
      return false;
    }
    return true;
  }

  std::string printer_;
  PrinterCapabilities caps_;
  Mode mode_ = kQueue;
  std::string title_;
  std::optional<TempFile> temp_;
  std::optional<AtomicFile> file_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool pdf_ = true;
  int streamError_ = 0;
  int pagesInRun_ = 0;
  int16_t runSource_ = 0, runDuplex_ = 0, runOrientation_ = 0;
  std::string runMedia_;
  struct PendingRun {
    TempFile file;
    JobOptions options;
  };
  int copies_ = 0;  // 0 until the document's first page
  std::vector<PendingRun> pending_;
  std::unique_ptr<PrintQueueJob> job_;  // the run's job, created on the server
};

// Pages kept in memory as images.
class RasterTarget : public PageTarget {
 public:
  ~RasterTarget() override {
    Abort();
    for (cairo_surface_t* s : pages_) Cairo().surfaceDestroy(s);
  }
  bool pixels() const override { return true; }
  int StartDoc(const DocInfo&, GdiError&) override { return 1; }
  cairo_t* StartPage(const DevMode&, const Paper&, double width, double height, GdiError& error) override {
    if (!LoadCairo(error)) return nullptr;
    current_ = Cairo().imageSurfaceCreate(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    cr_ = Cairo().create(current_);
    if (const cairo_status_t s = Cairo().status(cr_); s != CAIRO_STATUS_SUCCESS) {
      error = CairoFailure(s);
      Abort();
      return nullptr;
    }
    Cairo().setSourceRgb(cr_, 1, 1, 1);
    Cairo().paint(cr_);
    return cr_;
  }
  int EndPage(GdiError& error) override {
    if (cr_ == nullptr) return -1;
    const cairo_status_t s = Cairo().status(cr_);
    Cairo().destroy(cr_);
    cr_ = nullptr;
    Cairo().surfaceFlush(current_);
    pages_.push_back(current_);
    current_ = nullptr;
    if (s != CAIRO_STATUS_SUCCESS) {
      error = CairoFailure(s);
      return -1;
    }
    return 1;
  }
  int EndDoc(GdiError&) override { return 1; }
  void Abort() override {
    if (cr_ != nullptr) Cairo().destroy(cr_);
    if (current_ != nullptr) Cairo().surfaceDestroy(current_);
    cr_ = nullptr;
    current_ = nullptr;
  }
  const std::vector<cairo_surface_t*>& pages() const { return pages_; }

 private:
  cairo_surface_t* current_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::vector<cairo_surface_t*> pages_;
};

const RasterTarget* RasterOf(const DeviceContext& dc) {
  return dynamic_cast<const RasterTarget*>(TargetOf(SinkOf(dc)));
}

}  // namespace

std::unique_ptr<PageTarget> MakePrinterTarget(std::string printer, const PrinterCapabilities& caps) {
  return std::make_unique<PrinterTarget>(std::move(printer), caps);
}

std::unique_ptr<DeviceContext> CreatePrinterDC(std::string_view printer, const DevMode& dm, GdiError& error) {
  std::string name(printer);
  if (name.empty()) {
    std::optional<std::string> d = DefaultPrinterName(error);
    if (!d) return nullptr;
    name = *d;
  }
  PrinterCapabilities caps;
  if (!GetPrinterCapabilities(name, caps, error)) return nullptr;
  DevMode mode = dm;
  if (mode.deviceName.empty()) mode.deviceName = name;
  return MakeDeviceContext(MakeCairoSink(MakePrinterTarget(name, caps), caps), mode);
}

namespace {
// A device of no queue: the common papers at one resolution.
std::optional<PrinterCapabilities> PlainCaps(int dpi, GdiError& error) {
  if (dpi < 1 || dpi > 4800) {
    error = {kErrInvalidArgument, "resolution out of range"};
    return std::nullopt;
  }
  PrinterCapabilities caps;
  caps.papers = CommonPapers();
  caps.bins = {{kBinAuto, "auto"}};
  caps.dpiX = caps.dpiY = dpi;
  return caps;
}
}  // namespace

std::unique_ptr<DeviceContext> CreateFileDC(int dpi, const DevMode& dm, GdiError& error) {
  std::optional<PrinterCapabilities> caps = PlainCaps(dpi, error);
  if (!caps) return nullptr;
  return MakeDeviceContext(MakeCairoSink(MakePrinterTarget("", *caps), *caps), dm);
}

std::unique_ptr<DeviceContext> CreateRasterDC(int dpi, const DevMode& dm, GdiError& error) {
  std::optional<PrinterCapabilities> caps = PlainCaps(dpi, error);
  if (!caps) return nullptr;
  return MakeDeviceContext(MakeCairoSink(std::make_unique<RasterTarget>(), *caps), dm);
}

int RasterPageCount(const DeviceContext& raster) {
  const RasterTarget* t = RasterOf(raster);
  return t == nullptr ? 0 : static_cast<int>(t->pages().size());
}

bool WritePagePng(const DeviceContext& raster, int page, const std::string& path, GdiError& error) {
  const RasterTarget* t = RasterOf(raster);
  if (t == nullptr || page < 0 || page >= static_cast<int>(t->pages().size())) {
    error = {kErrInvalidArgument, "no such page"};
    return false;
  }
  cairo_surface_t* s = t->pages()[static_cast<std::size_t>(page)];
  return WritePngFile(reinterpret_cast<const uint32_t*>(Cairo().imageSurfaceGetData(s)), Cairo().imageSurfaceGetWidth(s),
                      Cairo().imageSurfaceGetHeight(s), static_cast<std::size_t>(Cairo().imageSurfaceGetStride(s)) / 4, path,
                      error);
}

bool WriteBitmapPng(const Bitmap& bitmap, const std::string& path, GdiError& error) {
  if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)) {
    error = {kErrInvalidArgument, "no bitmap"};
    return false;
  }
  // A monochrome bitmap is written as it shows, each pixel black or white.
  if (bitmap.bitsPixel == 1) {
    std::vector<uint32_t> shown(bitmap.pixels.size());
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = NearestMono(bitmap.pixels[i] & 0xFFFFFF);
    return WritePngFile(shown.data(), bitmap.width, bitmap.height, static_cast<std::size_t>(bitmap.width), path, error);
  }
  return WritePngFile(bitmap.pixels.data(), bitmap.width, bitmap.height, static_cast<std::size_t>(bitmap.width), path, error);
}

bool PagePixels(const DeviceContext& raster, int page, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels) {
  const RasterTarget* t = RasterOf(raster);
  if (t == nullptr || page < 0 || page >= static_cast<int>(t->pages().size())) return false;
  cairo_surface_t* s = t->pages()[static_cast<std::size_t>(page)];
  width = Cairo().imageSurfaceGetWidth(s);
  height = Cairo().imageSurfaceGetHeight(s);
  const int stride = Cairo().imageSurfaceGetStride(s);
  const uint8_t* data = Cairo().imageSurfaceGetData(s);
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] & 0xFFFFFF;
  return true;
}

}  // namespace port::gdi
