// Pictures of the report pages for a look by eye: the class page in
// Persian and English on screen (PNG, the whole page) and printed (PDF, A4),
// and the class list, from the fixture data.
//
//   node shot.js REPORT_DIR OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startFixture } from './fixture-server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const [reportDir, outDir] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(process.env.PLAYWRIGHT_CORE
  || path.join(root, 'web/tests/node_modules/playwright-core/index.mjs')).href);
const class7A = JSON.parse(fs.readFileSync(path.join(here, 'fixtures/class-7A.json'), 'utf8'));

fs.mkdirSync(outDir, { recursive: true });
const fx = await startFixture(path.resolve(reportDir), { '7A': class7A });
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args });
for (const lang of ['fa', 'en']) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  await context.addInitScript((l) => localStorage.setItem('talo-report-lang', l), lang);
  const page = await context.newPage();
  await page.goto(`${fx.url}/teacher/7A/`);
  await page.waitForSelector('svg.chart');
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: path.join(outDir, `class-${lang}.png`), fullPage: true });
  await page.pdf({ path: path.join(outDir, `class-${lang}.pdf`), preferCSSPageSize: true, printBackground: true });
  await page.goto(`${fx.url}/teacher/`);
  await page.waitForSelector('table.classes');
  await page.screenshot({ path: path.join(outDir, `list-${lang}.png`) });
  await context.close();
}
await browser.close();
await fx.close();
