// The plug-in's five functions as a table, bound from the loaded library by their export
// names: what the testing program and the tests call it through.
#pragma once

#include <string>

#include "port/shared_library.h"
#include "printagent/merge/xml_trans_api.h"

struct XmlTransPlugin {
  decltype(&qvTranslateXMLToDat) toDat = nullptr;
  decltype(&qvTranslateXMLToStream) toStream = nullptr;
  decltype(&qvGetXMLTransStr) getStr = nullptr;
  decltype(&qvGetXMLTransError) getError = nullptr;
  decltype(&qvFreeXMLTrans) free = nullptr;
};

// False, with the loader's text in error, when one is missing.
inline bool BindXmlTransPlugin(const port::SharedLibrary& library, XmlTransPlugin& p, std::string& error) {
  return library.Bind(p.toDat, "qvTranslateXMLToDat", error) && library.Bind(p.toStream, "qvTranslateXMLToStream", error) &&
         library.Bind(p.getStr, "qvGetXMLTransStr", error) && library.Bind(p.getError, "qvGetXMLTransError", error) &&
         library.Bind(p.free, "qvFreeXMLTrans", error);
}
