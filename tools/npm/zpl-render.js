// Renders the labels of a ZPL file to PNG files with zpl-renderer-js (tests and the demo):
//   node zpl-render.js LABELS.zpl OUT-PREFIX [WIDTH-MM HEIGHT-MM DPMM]
// writes OUT-PREFIX-1.png, OUT-PREFIX-2.png ..., one a label, and prints their count.
const fs = require("fs");
const path = require("path");
const { ready } = require(path.join(__dirname, "node_modules", "zpl-renderer-js"));

async function main() {
  const [file, prefix, width = "101.6", height = "152.4", dpmm = "8"] = process.argv.slice(2);
  if (!file || !prefix) throw new Error("usage: zpl-render.js LABELS.zpl OUT-PREFIX [WIDTH-MM HEIGHT-MM DPMM]");
  const { api } = await ready;
  const labels = await api.zplToBase64MultipleAsync(fs.readFileSync(file, "latin1"), Number(width), Number(height), Number(dpmm));
  labels.forEach((png, i) => fs.writeFileSync(`${prefix}-${i + 1}.png`, Buffer.from(png, "base64")));
  console.log(labels.length);
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(String(e && e.message ? e.message : e));
    process.exit(1);
  });
