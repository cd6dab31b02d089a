// The built page must be exactly these files: the entry script with its style sheet, the scripts
// that it fetches when first needed (the skin viewer's among them), no source maps.
import { readdirSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const dist = process.env.VOVIVEREVU_PAGE_OUT_DIR
  ? resolve(fileURLToPath(new URL("..", import.meta.url)), process.env.VOVIVEREVU_PAGE_OUT_DIR)
  : fileURLToPath(new URL("../../dist", import.meta.url));

const files = [];
(function walk(folder) {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) walk(path);
    else files.push(relative(dist, path).split("\\").join("/"));
  }
})(dist);

const expected = [
  /^index\.html$/,
  /^missing\.webp$/,
  /^rem\.json$/,
  /^assets\/index-[\w-]+\.js$/,
  /^assets\/index-[\w-]+\.css$/,
  /^fonts\/font\.ttf$/,
  /^fonts\/font-italic\.ttf$/,
  /^images\/logo\.png$/,
  /^images\/bg\.png$/,
  /^assets\/skinview3d-[\w-]+\.js$/,
];
// The other scripts fetched on demand: a page or a module shared by them.
const onDemand = /^assets\/(?!index-)[\w.]+-[\w-]{8}\.js$/;

const unmatched = expected.filter((pattern) => !files.some((file) => pattern.test(file)));
const extra = files.filter((file) => !expected.some((pattern) => pattern.test(file)) && !onDemand.test(file));
const entries = files.filter((file) => /^assets\/index-/.test(file));
if (unmatched.length || extra.length || entries.length !== 2) {
  console.error("dist/ does not hold the page's files:", { files, missing: unmatched.map(String), extra, entries });
  process.exit(1);
}
console.log(`dist/ holds the page's ${files.length} files`);
