/*
 * Loads the XSLT processor on demand and hands out one shared table of its functions.
 * XsltLibrary() asks a lazily opened library for the table, which BindXslt() fills by symbol name,
 * and then registers the EXSLT extensions before the first caller gets it. If the table cannot be
 * had, the caller receives nullptr and the reason in error.
 */
#include "lib/dom/xslt_library.h"

#include <mutex>

#include "port/shared_library.h"

namespace {

// libexslt is opened first: libxslt and libxml2 come in as its dependencies, where the
// look-ups below find them.
bool BindXslt(const port::SharedLibrary& lib, XsltApi& api, std::string& error) {
  // The chain stops at the first symbol that cannot be bound, so success means that the whole
  // table is filled. The compiler checks a field's type but not that its name string belongs to
  // it; the two must be kept in step by hand.
  return lib.Bind(api.readMemory, "xmlReadMemory", error) && lib.Bind(api.freeDoc, "xmlFreeDoc", error) &&
         lib.Bind(api.resetLastError, "xmlResetLastError", error) &&
         lib.Bind(api.getLastError, "xmlGetLastError", error) &&
         lib.Bind(api.newInputFromFile, "xmlNewInputFromFile", error) &&
         lib.Bind(api.getExternalEntityLoader, "xmlGetExternalEntityLoader", error) &&
         lib.Bind(api.setExternalEntityLoader, "xmlSetExternalEntityLoader", error) &&
         lib.Bind(api.setGenericErrorFunc, "xmlSetGenericErrorFunc", error) && lib.Bind(api.free, "xmlFree", error) &&
         lib.Bind(api.registerExslt, "exsltRegisterAll", error) &&
         lib.Bind(api.parseStylesheetDoc, "xsltParseStylesheetDoc", error) &&
         lib.Bind(api.freeStylesheet, "xsltFreeStylesheet", error) &&
         lib.Bind(api.newTransformContext, "xsltNewTransformContext", error) &&
         lib.Bind(api.freeTransformContext, "xsltFreeTransformContext", error) &&
         lib.Bind(api.applyStylesheetUser, "xsltApplyStylesheetUser", error) &&
         lib.Bind(api.saveResultToString, "xsltSaveResultToString", error) &&
         lib.Bind(api.setXsltGenericErrorFunc, "xsltSetGenericErrorFunc", error) &&
         lib.Bind(api.setTransformErrorFunc, "xsltSetTransformErrorFunc", error) &&
         lib.Bind(api.newSecurityPrefs, "xsltNewSecurityPrefs", error) &&
         lib.Bind(api.freeSecurityPrefs, "xsltFreeSecurityPrefs", error) &&
         lib.Bind(api.setSecurityPrefs, "xsltSetSecurityPrefs", error) &&
         lib.Bind(api.getDefaultSecurityPrefs, "xsltGetDefaultSecurityPrefs", error) &&
         lib.Bind(api.setDefaultSecurityPrefs, "xsltSetDefaultSecurityPrefs", error) &&
         lib.Bind(api.setCtxtSecurityPrefs, "xsltSetCtxtSecurityPrefs", error);
}

}  // namespace

const XsltApi* XsltLibrary(std::string& error) {
  // Never unloaded: stylesheets compiled through it may live until the process ends.
  static auto* library = new port::LazyLibrary<XsltApi>({QV_EXSLT_SONAME}, BindXslt);
  const XsltApi* api = library->Get(error);
  // Leaves before the registration, which calls through the table.
  if (api == nullptr) return nullptr;
  static std::once_flag once;
  // Threads arriving together wait here until the registration has finished, so none compiles a
  // stylesheet with the extensions half registered.
  std::call_once(once, [api] { api->registerExslt(); });
  return api;
}
