/*
 * Fills a table of libgsf and GObject function pointers at run time and hands it out with the
 * library already initialised. Callers go through GsfLibrary, which passes BindGsf to a lazy
 * loader and runs gsf_init before the first table is returned.
 */
#include "lib/platform/gsf_library.h"

#include <mutex>

#include "port/shared_library.h"

namespace {

// The && chain stops at the first Bind that returns false, so one absent function fails the whole
// table and the entries after it are not filled.
bool BindGsf(const port::SharedLibrary& lib, GsfApi& api, std::string& error) {
  // GObject's and GLib's functions are found through libgsf's own dependencies.
  return lib.Bind(api.init, "gsf_init", error) && lib.Bind(api.inputStdioNew, "gsf_input_stdio_new", error) &&
         lib.Bind(api.infileMsoleNew, "gsf_infile_msole_new", error) &&
         lib.Bind(api.infileNumChildren, "gsf_infile_num_children", error) &&
         lib.Bind(api.infileNameByIndex, "gsf_infile_name_by_index", error) &&
         lib.Bind(api.infileChildByIndex, "gsf_infile_child_by_index", error) &&
         lib.Bind(api.inputSize, "gsf_input_size", error) && lib.Bind(api.inputRead, "gsf_input_read", error) &&
         lib.Bind(api.outfileNewChild, "gsf_outfile_new_child", error) &&
         lib.Bind(api.outfileMsoleNew, "gsf_outfile_msole_new", error) &&
         lib.Bind(api.outputStdioNewFile, "gsf_output_stdio_new_FILE", error) &&
         lib.Bind(api.outputWrite, "gsf_output_write", error) && lib.Bind(api.outputClose, "gsf_output_close", error) &&
         lib.Bind(api.outputIsClosed, "gsf_output_is_closed", error) &&
         lib.Bind(api.infileType, "gsf_infile_get_type", error) &&
         lib.Bind(api.instanceIsA, "g_type_check_instance_is_a", error) &&
         lib.Bind(api.objectUnref, "g_object_unref", error) && lib.Bind(api.errorFree, "g_error_free", error);
}

}  // namespace

const GsfApi* GsfLibrary(std::string& error) {
  // Never unloaded: objects made through it may live until the process ends.
  static auto* library = new port::LazyLibrary<GsfApi>({QV_GSF_SONAME}, BindGsf);
  const GsfApi* api = library->Get(error);
  // Leaving here keeps the once flag below unspent, so a failed load never counts as the
  // initialisation.
  if (api == nullptr) return nullptr;
  static std::once_flag once;
  // Threads arriving together wait here until gsf_init has returned, so none gets the table
  // earlier.
  std::call_once(once, [api] { api->init(); });
  return api;
}
