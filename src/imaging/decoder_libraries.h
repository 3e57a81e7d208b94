// The decoding libraries the decoders call (libjpeg, libtiff), loaded when a picture of
// that kind is first read (port/shared_library.h): most runs decode no JPEG or CCITT
// TIFF, and libtiff alone brings WebP, zstd, LZMA, LERC and JBIG with it. Each table
// holds the functions its decoder calls; the library headers give their types.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <string>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <tiffio.h>

struct JpegApi {
  decltype(&jpeg_std_error) std_error;
  decltype(&jpeg_CreateDecompress) CreateDecompress;  // behind jpeg_create_decompress
  decltype(&jpeg_destroy_decompress) destroy_decompress;
  decltype(&jpeg_resync_to_restart) resync_to_restart;
  decltype(&jpeg_read_header) read_header;
  decltype(&jpeg_start_decompress) start_decompress;
  decltype(&jpeg_read_scanlines) read_scanlines;
  decltype(&jpeg_finish_decompress) finish_decompress;
  decltype(&jpeg_save_markers) save_markers;
};

struct TiffApi {
  decltype(&TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&TIFFClientOpenExt) ClientOpenExt;
  decltype(&TIFFClose) Close;
  decltype(&TIFFGetField) GetField;
  decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted;
  decltype(&TIFFIsTiled) IsTiled;
  decltype(&TIFFScanlineSize64) ScanlineSize64;
  decltype(&TIFFReadScanline) ReadScanline;
  decltype(&TIFFTileSize64) TileSize64;
  decltype(&TIFFTileRowSize64) TileRowSize64;
  decltype(&TIFFComputeTile) ComputeTile;
  decltype(&TIFFReadEncodedTile) ReadEncodedTile;
  decltype(&TIFFRGBAImageOK) RGBAImageOK;
  decltype(&TIFFRGBAImageBegin) RGBAImageBegin;
  decltype(&TIFFRGBAImageGet) RGBAImageGet;
  decltype(&TIFFRGBAImageEnd) RGBAImageEnd;
};

// The library's functions, loaded on the first call; nullptr, with the loader's text in
// error and the library's file name in name, when it cannot be loaded. A library stays
// loaded until the program ends, or until the plug-in that links the decoders is unloaded.
const JpegApi* ImagingJpegLibrary(std::string& name, std::string& error);
const TiffApi* ImagingTiffLibrary(std::string& name, std::string& error);
