// The base agent's built-in configuration text: the generic agent layout, a shared "common"
// prototype (files, data loader settings, log) and a presentation agent section using it.
// Three of its elements lie outside the configuration grammar ("format" and "xslRef" under
// "log", "kdc" under "pdf"), so a checked load reports them; the text stays as it is, since
// agents and hosts compare against it.
#include "lib/formsvc/agent/agent_builtin.h"
#include "lib/formsvc/agent/kivoagent.h"

const qvString& KivoAgentBaseConfiguration() {
  static const qvThreadSafeString text(
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      u"<?kivo generator=\"\"?>"
      u"<kivo><config>"
      u"<proto><common id=\"COMMON\"><uri/><xsl/>"
      u"<data><uri/><xsl/><flatten/><record/><excludeNS/><startNode/><attributes/></data>"
      u"<template><uri/><xsl/></template>"
      u"<log><format>memory</format><uri/><xslRef/></log>"
      u"</common></proto>"
      u"<pa desc=\"Presentation Agent\"><common use=\"#COMMON\"/>"
      u"<output><format>memory</format><uri/></output>"
      u"<destination>pdf</destination><copies>1</copies><collation>none</collation>"
      u"<fax><faxNumber/></fax>"
      u"<pdf><interactive>0</interactive><submitUrl/><kdc><uri/><xsl/></kdc><version>1.3</version></pdf>"
      u"</pa></config></kivo>");
  return text;
}

const qvString& KivoAgent::getDefaultConfigurationString() { return KivoAgentBaseConfiguration(); }
