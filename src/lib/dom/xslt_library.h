// libxslt and libexslt (libxml2, ICU and liblzma under them), loaded when a stylesheet is
// first compiled (port/shared_library.h): some 1.5 MB of mapped and relocated pages that a
// program applying no stylesheet (the print agent, the XML data import) should not carry.
//
// The table holds the functions the translator calls; the types and constants still come
// from the libraries' headers, so only code that includes those includes this one.
#pragma once

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <string>

struct XsltApi {
  // libxml2
  decltype(&xmlReadMemory) readMemory;
  decltype(&xmlFreeDoc) freeDoc;
  decltype(&xmlResetLastError) resetLastError;
  decltype(&xmlGetLastError) getLastError;
  decltype(&xmlNewInputFromFile) newInputFromFile;
  decltype(&xmlGetExternalEntityLoader) getExternalEntityLoader;
  decltype(&xmlSetExternalEntityLoader) setExternalEntityLoader;
  decltype(&xmlSetGenericErrorFunc) setGenericErrorFunc;
  xmlFreeFunc* free;  // libxml2's deallocator is a variable
  // libexslt
  decltype(&exsltRegisterAll) registerExslt;
  // libxslt
  decltype(&xsltParseStylesheetDoc) parseStylesheetDoc;
  decltype(&xsltFreeStylesheet) freeStylesheet;
  decltype(&xsltNewTransformContext) newTransformContext;
  decltype(&xsltFreeTransformContext) freeTransformContext;
  decltype(&xsltApplyStylesheetUser) applyStylesheetUser;
  decltype(&xsltSaveResultToString) saveResultToString;
  decltype(&xsltSetGenericErrorFunc) setXsltGenericErrorFunc;
  decltype(&xsltSetTransformErrorFunc) setTransformErrorFunc;
  decltype(&xsltNewSecurityPrefs) newSecurityPrefs;
  decltype(&xsltFreeSecurityPrefs) freeSecurityPrefs;
  decltype(&xsltSetSecurityPrefs) setSecurityPrefs;
  decltype(&xsltGetDefaultSecurityPrefs) getDefaultSecurityPrefs;
  decltype(&xsltSetDefaultSecurityPrefs) setDefaultSecurityPrefs;
  decltype(&xsltSetCtxtSecurityPrefs) setCtxtSecurityPrefs;
};

// The loaded libraries (the EXSLT extensions registered once), or nullptr with the
// loader's text in error.
const XsltApi* XsltLibrary(std::string& error);
