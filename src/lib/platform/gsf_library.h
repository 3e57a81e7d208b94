// libgsf, loaded when a compound file is first opened (port/shared_library.h): libgsf
// brings GLib, GObject, GIO and their own libraries (mount, SELinux, PCRE, ffi ...), some
// 2 MB of mapped and relocated pages that a program reading no compound file (the print
// agent, the XML data import) should not carry.
//
// The table holds the functions the compound tree calls; the types still come from
// gsf/gsf.h, so only code that includes that header includes this one. The GObject cast
// macros (GSF_INPUT ...) call into GObject, so callers cast plainly and ask IsInfile.
#pragma once

#include <gsf/gsf.h>

#include <string>

struct GsfApi {
  decltype(&gsf_init) init;
  decltype(&gsf_input_stdio_new) inputStdioNew;
  decltype(&gsf_infile_msole_new) infileMsoleNew;
  decltype(&gsf_infile_num_children) infileNumChildren;
  decltype(&gsf_infile_name_by_index) infileNameByIndex;
  decltype(&gsf_infile_child_by_index) infileChildByIndex;
  decltype(&gsf_input_size) inputSize;
  decltype(&gsf_input_read) inputRead;
  decltype(&gsf_outfile_new_child) outfileNewChild;
  decltype(&gsf_outfile_msole_new) outfileMsoleNew;
  decltype(&gsf_output_stdio_new_FILE) outputStdioNewFile;
  decltype(&gsf_output_write) outputWrite;
  decltype(&gsf_output_close) outputClose;
  decltype(&gsf_output_is_closed) outputIsClosed;
  decltype(&gsf_infile_get_type) infileType;
  decltype(&g_type_check_instance_is_a) instanceIsA;
  decltype(&g_object_unref) objectUnref;
  decltype(&g_error_free) errorFree;

  // True when object (a GsfInput) is a directory of the compound file.
  bool IsInfile(void* object) const {
    return instanceIsA(static_cast<GTypeInstance*>(object), infileType()) != FALSE;
  }
};

// The loaded library with gsf_init done once, or nullptr with the loader's text in error.
const GsfApi* GsfLibrary(std::string& error);
