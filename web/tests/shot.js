// The picture of the page for the documentation: the main window in
// headless chromium, the whole window as a visitor sees it.
//
//   node web/tests/shot.js OUT.png [SITE_DIR]
import { chromium } from 'playwright-core';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const [out, siteArg] = process.argv.slice(2);
if (!out) {
  console.error('usage: node web/tests/shot.js OUT.png [SITE_DIR]');
  process.exit(2);
}
const site = siteArg || path.resolve(here, '../../build-web/site');
const server = await serve({ '/': site });
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args });
try {
  const page = await browser.newPage({ viewport: { width: 840, height: 660 } });
  await page.goto(`${server.url}/?steady`);
  await page.waitForFunction(() => {
    const t = window.talo;
    return t && t.waiting && t.view.drawnSeq > 0 && t.view.drawnSeq === t.view.presentedSeq;
  });
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  await server.close();
}
