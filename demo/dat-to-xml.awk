# The field-nominated invoices as an XML file: one <invoice> record per invoice (a ^form
# line starts the next), the job card the first record's QV_JOB_CARD element, each field
# an element holding its value lines.
function esc(s) { gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); return s }
function close_field() { if (name != "") printf "%s</%s>\n", value, name; name = ""; value = "" }
BEGIN { print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; print "<invoices>"; print "  <invoice>" }
/^\^job / { close_field(); printf "    <QV_JOB_CARD>%s</QV_JOB_CARD>\n", esc(substr($0, 6)); next }
/^\^form / { close_field(); print "  </invoice>"; print "  <invoice>"; next }
/^\^field / { close_field(); name = $2; printf "    <%s>", name; first = 1; next }
{ value = value (first ? "" : "\n") esc($0); first = 0 }
END { close_field(); print "  </invoice>"; print "</invoices>" }
