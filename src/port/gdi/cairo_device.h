// The cairo device: draws the calls of a device context with cairo onto the pages of a
// page target (a printer document, or images in memory).
#pragma once

#include <cairo.h>

#include <memory>

#include "port/gdi/dc_state.h"
#include "port/gdi/printer.h"
#include "port/print_queue.h"

namespace port::gdi {

// Where a cairo device's pages go.
class PageTarget {
 public:
  virtual ~PageTarget() = default;
  virtual int StartDoc(const DocInfo& doc, GdiError& error) = 0;
  // A new page of the paper of the device mode, width x height in points (pixels for an
  // image target): the context to draw it with, or nullptr with error.
  virtual cairo_t* StartPage(const DevMode& dm, const Paper& paper, double width, double height, GdiError& error) = 0;
  virtual int EndPage(GdiError& error) = 0;
  virtual int EndDoc(GdiError& error) = 0;
  virtual void Abort() = 0;
  // Whether drawing units are pixels (an image) rather than points.
  virtual bool pixels() const = 0;
};

// A queue's failure as the layer reports it: the scheduler's status and text.
GdiError QueueFailure(const QueueError& q);

// The printer target of a queue (printer_job.cpp).
std::unique_ptr<PageTarget> MakePrinterTarget(std::string printer, const PrinterCapabilities& caps);

class CairoSink;
std::unique_ptr<DeviceSink> MakeCairoSink(std::unique_ptr<PageTarget> target, const PrinterCapabilities& caps);
PageTarget* TargetOf(DeviceSink& sink);

}  // namespace port::gdi
