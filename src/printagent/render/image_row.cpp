// The image row pipeline. Every phase of an image runs through these stages:
//
//   reader --ImageRow--> [ImageRowToGrey] --> [ImageTransformRows] --> ImageRowToWriter
//                         monochrome only      when the writer can't      OutputImage,
//                                              scale or rotate            OutputColourImage,
//                                                                         ImageGreyToBilevel
//
// The transform decision is taken at phase 0 and holds until phase 2 of that image.
#include "printagent/render/image_row.h"

#include "printagent/merge/jobstate.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_dither.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_transform.h"

namespace {

struct PipelineState {
  bool transform = false;
  int32_t rowsSent = 0;  // phase 1 calls since phase 0
};

PipelineState& Pipeline() {
  static PipelineState state;
  return state;
}

// Output languages whose writers scale and rotate by themselves: PostScript, PCL XL,
// the Windows printer (6, 20) and PDF.
bool WriterTransforms(int language) {
  return language == 1 || language == 13 || language == 6 || language == 20 || language == 98;
}

// Whether the picture, turned and scaled as the writer asks, is still one that a page can
// hold (the picture size limit): the transform stage buffers the picture whole, and a
// large scale (a small picture into a large box, or a low-resolution one on a fine
// device) would otherwise size that buffer without bound.
bool ScaledSizeAcceptable(const ImageRecord& record) {
  const double limit = static_cast<double>(ImagePixelLimit());
  const double w = record.width * record.scale, h = record.height * record.scale;
  return w <= limit && h <= limit && w * h <= limit;
}

}  // namespace

int ImageRow(int phase, ImageRowRef ref, int x, int y, ImageRecord& record) {
  PipelineState& state = Pipeline();
  if (phase == kImageBegin) {
    ComputeImageScale(record);
    state.transform = !WriterTransforms(Job().OutputLanguage) && (record.scale != 1.0 || record.rotation != 0);
    state.rowsSent = 0;
    if (state.transform && !ScaledSizeAcceptable(record)) {
      state.transform = false;
      return ImageReport(-129, ref.name);
    }
  } else if (phase == kImageRow) {
    // Rows beyond the height the reader announced are cut off: the stages behind size
    // their buffers by it.
    if (ref.row == nullptr || state.rowsSent >= record.height) return 1;
    ++state.rowsSent;
  }

  ImageRecord saved = record;
  int result = 1;
  if (!UseColourImageWriter(record.kind)) result = ImageRowToGrey(phase, ref.row, record);
  if (result == 1) {
    const uint8_t* data = phase == kImageBegin ? reinterpret_cast<const uint8_t*>(ref.name != nullptr ? ref.name : "")
                          : ref.row != nullptr ? ref.row->data()
                                               : nullptr;
    result = state.transform ? ImageTransformRows(phase, data, x, y, record)
                             : ImageRowToWriter(phase, data, x, y, record);
  }
  // The colour map stays as the phase left it, so the reader frees the current one.
  saved.colourMapSize = record.colourMapSize;
  saved.colourMap = std::move(record.colourMap);
  record = std::move(saved);
  return result;
}

int ImageRowToWriter(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& record) {
  if (record.kind == kImageBilevel) return OutputImage(phase, rowOrName, x, y, record);
  if (UseColourImageWriter(record.kind)) return OutputColourImage(phase, rowOrName, x, y, record);
  if (record.kind == kImageGrey) return ImageGreyToBilevel(phase, rowOrName, x, y, record);
  return 1;
}
