// The import's built-in configuration: the layout of every section it reads, all settings
// empty but the log, which goes nowhere until the host says otherwise ("log.to=memory").
// The import's "common" takes the data loader's and the log's settings from the shared
// prototype COMMON; so does the print agent section "pa". No white space between elements.
#include "lib/xmldata/plugin/xml_to_dat.h"

namespace {

constexpr char16_t kImportConfiguration[] =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    u"<?kivo generator=\"ZB47V250_01\"?>"
    u"<kivo><config>"
    // config.proto.common: the data loader's settings and the log.
    u"<proto><common id=\"COMMON\">"
    u"<data><uri/><xsl><uri/><debug><uri/></debug></xsl><flatten/><record/><excludeNS/><startNode/>"
    u"<attributes/><incrementalLoad/></data>"
    u"<log><to>null</to><uri/><mode/></log>"
    u"</common></proto>"
    // config.quillex: the import's own settings.
    u"<quillex><common use=\"#COMMON\"/><allFieldsGlobal/><useDataGroup/><useFormCommand/><order/>"
    u"<codepage/><suppressBanner/><legacyParms/><useEndGroup/><startGroupPrefix/><endGroupPrefix/>"
    u"<output><compatibility/><uri/></output></quillex>"
    // config.pa and config.tp: the job line's copies, output and form template.
    u"<pa><common use=\"#COMMON\"/><output><uri/></output><copies/><fax><faxNumber/></fax></pa>"
    u"<tp><kpr><uri/></kpr></tp>"
    u"</config></kivo>";

}  // namespace

const qvString& qvXMLToDat::getDefaultConfigurationString() {
  static const qvString text(kImportConfiguration);
  return text;
}
