// Enhanced metafiles: recording a device context into one (the records are the public
// EMF format's), reading and playing one onto any device context, and turning a 16-bit
// Windows metafile into one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/device_context.h"

namespace port::gdi {

// A recording device context writing the metafile path. The reference device gives the
// device capabilities and fonts (and so the widths) the recording is made with. The file
// is written to a temporary name beside path and renamed to it by CloseEnhMetaFile, with
// the header's sizes and counts filled in then.
std::unique_ptr<DeviceContext> CreateEnhMetaFile(const DeviceContext& reference, const std::string& path,
                                                 std::u16string_view description, GdiError& error);
// Ends the recording: false (error filled) when the file could not be completed, and
// then no file of that name is left.
bool CloseEnhMetaFile(std::unique_ptr<DeviceContext> recorder, GdiError& error);

// An enhanced metafile in memory, checked when made: every record's size is a multiple of
// 4, at least 8 and inside the file, the header's counts agree with the records.
class EnhMetaFile {
 public:
  // Nothing, error filled (kErrBadMetafile with the offset), when the bytes are not one.
  static std::optional<EnhMetaFile> FromBytes(std::vector<uint8_t> bytes, GdiError& error);
  static std::optional<EnhMetaFile> FromFile(const std::string& path, GdiError& error);

  struct Record {
    uint32_t type = 0;
    std::span<const uint8_t> data;  // the whole record, type and size included
  };
  const std::vector<Record>& records() const { return records_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  Rect bounds() const;  // device units; 0, 0, -1, -1 for an empty picture
  Rect frame() const;   // hundredths of a millimetre
  uint32_t handleCount() const;
  // Bounds 0, 0, -1, -1: nothing drawn.
  bool empty() const;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<Record> records_;
};

// Record types the layer writes and plays.
enum EmfRecord : uint32_t {
  kEmrHeader = 1, kEmrPolygon = 3, kEmrPolyline = 4, kEmrPolyPolygon = 8, kEmrStretchBlt = 77,
  kEmrExtTextOutA = 83, kEmrExtCreatePen = 95, kEmrPolygon16 = 86, kEmrPolyline16 = 87, kEmrPolyPolygon16 = 91, kEmrEof = 14,
  kEmrSetWindowExtEx = 9, kEmrSetWindowOrgEx = 10, kEmrSetViewportExtEx = 11, kEmrSetViewportOrgEx = 12,
  kEmrSetMapMode = 17, kEmrSetBkMode = 18, kEmrSetPolyFillMode = 19, kEmrSetRop2 = 20,
  kEmrSetStretchBltMode = 21, kEmrSetTextAlign = 22, kEmrSetTextColor = 24, kEmrSetBkColor = 25,
  kEmrMoveToEx = 27, kEmrSetBrushOrgEx = 13, kEmrSaveDc = 33, kEmrRestoreDc = 34, kEmrSetWorldTransform = 35,
  kEmrModifyWorldTransform = 36, kEmrSelectObject = 37, kEmrCreatePen = 38, kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40, kEmrEllipse = 42, kEmrRectangle = 43, kEmrRoundRect = 44, kEmrArc = 45, kEmrLineTo = 54,
  kEmrGdiComment = 70, kEmrBitBlt = 76, kEmrStretchDiBits = 81, kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutW = 84, kEmrSetTextJustification = 120,
  kEmrOffsetClipRgn = 26, kEmrExcludeClipRect = 29, kEmrIntersectClipRect = 30, kEmrExtSelectClipRgn = 75,
  // Curves and paths (other programs' pictures).
  kEmrPolyBezier = 2, kEmrPolyBezierTo = 5, kEmrPolylineTo = 6, kEmrBeginPath = 59, kEmrEndPath = 60,
  kEmrCloseFigure = 61, kEmrFillPath = 62, kEmrStrokeAndFillPath = 63, kEmrStrokePath = 64, kEmrAbortPath = 68,
  kEmrPolyBezier16 = 85, kEmrPolyBezierTo16 = 88, kEmrPolylineTo16 = 89,
};

struct PlayOptions {
  bool skipComments = true;  // comment records carry no drawing
  // The records played: indexes first to last - 1 of records() (a page between its
  // page marks); objects and states the picture made before first are made again.
  std::size_t first = 0;
  std::size_t last = static_cast<std::size_t>(-1);
};
struct PlayResult {
  bool ok = true;
  std::size_t played = 0;
  std::size_t skipped = 0;       // records of a kind the layer does not draw
  std::size_t failedRecord = 0;  // index of the record that failed, when !ok
  GdiError error{};
};
// Plays every record onto dc, inside a SaveDC/RestoreDC pair so that the picture's own
// state changes do not outlive it; the picture's objects are created on dc and deleted
// at the end. Playback stops at the first record that fails.
PlayResult PlayEnhMetaFile(DeviceContext& dc, const EnhMetaFile& emf, const PlayOptions& options = {});

// Places the picture's frame (its header's, in hundredths of a millimetre on its
// reference device) onto rect (device pixels) for a playback that follows: the context
// goes into the advanced mode with the world transform that maps the frame's reference
// pixels there. False (the context unchanged) for a frame or header of no size.
bool PlaceEnhMetaFile(DeviceContext& dc, const EnhMetaFile& emf, const Rect& rect);

// Plays one metafile onto one device context range by range (page by page between its
// page marks): each range is played in the states the picture's records before it make,
// which are made once, as the player moves on. Ranges go forwards; the picture's objects
// and states end with the player.
class EmfPagePlayer {
 public:
  EmfPagePlayer(DeviceContext& dc, const EnhMetaFile& emf);
  ~EmfPagePlayer();
  EmfPagePlayer(const EmfPagePlayer&) = delete;
  EmfPagePlayer& operator=(const EmfPagePlayer&) = delete;
  // Records first to last - 1; first below the end of the last range plays from there.
  PlayResult Play(std::size_t first, std::size_t last, bool skipComments = true);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Turns a 16-bit Windows metafile (with or without its placeable header) into an
// enhanced metafile of the same drawing. Every record size, count and object index is
// checked against the file; a record running past its end is refused (kErrBadMetafile).
// Records of a kind with no drawing here are left out and counted in skipped.
std::optional<EnhMetaFile> ConvertWmfToEmf(std::span<const uint8_t> wmf, std::size_t& skipped, GdiError& error);

}  // namespace port::gdi
