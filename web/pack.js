// Writes the page as one HTML file that works opened from a disk (a
// file:// address, where a page cannot fetch its parts): the page's
// modules joined into one inline script, the program (talo.js) as text,
// talo.wasm and talo.data in base64.  page.js takes the three from
// window.taloOffline instead of fetching them.
//
//   node web/pack.js SITE_DIR OUT.html
import fs from 'node:fs';
import path from 'node:path';

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node web/pack.js SITE_DIR OUT.html');
  process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(site, name), 'utf8');

// The page's modules as one script: each module in a function of its own
// that returns its exports; an import takes them from there.
const importLine = /^import\s*\{([^}]*)\}\s*from\s*'\.\/([\w.-]+)';\s*$/gm;
const exported = /^export\s+(?:async\s+)?(?:function|class|const|let)\s+([\w$]+)/gm;
const done = new Map();
function bundle(name) {
  if (done.has(name)) return '';
  done.set(name, true);
  let source = read(name);
  let before = '';
  source = source.replace(importLine, (_, names, from) => {
    before += bundle(from);
    return `const {${names}} = modules['${from}'];`;
  });
  const names = [...source.matchAll(exported)].map((m) => m[1]);
  source = source.replace(/^export\s+/gm, '');
  if (/^\s*(import|export)\b/m.test(source)) throw new Error(`${name}: an import or export pack.js does not handle`);
  return `${before}modules['${name}'] = (() => {\n${source}\nreturn { ${names.join(', ')} };\n})();\n`;
}
const modules = `const modules = {};\n${bundle('page.js')}`;

const base64 = (name) => fs.readFileSync(path.join(site, name)).toString('base64');
const program = read('talo.js');
for (const [what, text] of [['talo.js', program], ['the page modules', modules]])
  if (/<\/script/i.test(text)) throw new Error(`${what} holds "</script", which would end its script element`);

const inline = [
  '<script type="text/plain" id="talo-program">', program, '</script>\n',
  '<script>\nwindow.taloOffline = {\n',
  `  wasm: '${base64('talo.wasm')}',\n`,
  `  data: '${base64('talo.data')}',\n`,
  "  script: () => document.getElementById('talo-program').textContent,\n};\n</script>\n",
  '<script type="module">\n', modules, '</script>\n',
].join('');

const page = read('index.html');
const moduleTag = '<script type="module" src="page.js" onerror="pageMissing()"></script>\n';
if (!page.includes(moduleTag)) throw new Error('index.html does not load page.js as pack.js expects');
fs.writeFileSync(out, page.replace(moduleTag, () => inline));
