// The page in Firefox (Debian's firefox-esr, driven over WebDriver BiDi by
// puppeteer-core): the program starts and shows what the headless program
// shows, the keys of a PC keyboard and of the Persian layout type what they
// type in Chromium, and a running stage asks before the tab closes.
//
//   TALO_WEB_SITE      the built page
//   TALO_HEADLESS_EXE  the native program for the reference pictures
//   FIREFOX            the browser (default /usr/bin/firefox-esr)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { persianLayout } from './persian_layout.js';
import { serve } from './server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = process.env.TALO_WEB_SITE || path.join(root, 'build-web/site');
const program = process.env.TALO_HEADLESS_EXE || path.join(root, 'build-webhost/out/TALO.EXE');
const firefoxPath = process.env.FIREFOX || '/usr/bin/firefox-esr';
const idleTimeoutMs = 90000;

let server, browser;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'talo-firefox-'));

before(async () => {
  server = await serve({ '/': site, '/tests/': here });
  browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: firefoxPath, headless: true,
    userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')),
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

let runs = 0;
// The headless program's picture at its last key read for a key script.
function headlessShot(keys) {
  const dir = path.join(scratch, `run${++runs}`);
  fs.mkdirSync(path.join(dir, 'C'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'keys'), keys);
  execFileSync(program, ['--video=headless', `--keys=${dir}/keys`, `--png-dir=${dir}`, `--drive-c=${dir}/C`],
    { cwd: path.dirname(program), stdio: 'pipe' });
  const shots = fs.readdirSync(dir).filter((f) => /^\d+\.png$/.test(f)).sort();
  return fs.readFileSync(path.join(dir, shots.at(-1)));
}

async function open() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  await page.goto(`${server.url}/?steady`);
  await idle(page);
  return page;
}

async function idle(page) {
  await page.waitForFunction(() => {
    const t = window.talo;
    return t && t.waiting && t.queue.length === 0 && t.view.drawnSeq > 0 && t.view.drawnSeq === t.view.presentedSeq;
  }, { timeout: idleTimeoutMs, polling: 50 });
}

// Pixels of the canvas's own 640 x 400 that differ from a PNG.
async function canvasDiff(page, png) {
  return page.evaluate(async (b64) => {
    const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
    const bmp = await createImageBitmap(blob);
    const off = new OffscreenCanvas(bmp.width, bmp.height);
    off.getContext('2d').drawImage(bmp, 0, 0);
    const want = off.getContext('2d').getImageData(0, 0, bmp.width, bmp.height).data;
    const canvas = document.getElementById('screen');
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (want.length !== got.length) return -1;
    let diff = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++diff;
    return diff;
  }, png.toString('base64'));
}

async function press(page, keys) {
  for (const k of keys) await page.keyboard.press(k);
}

test('in Firefox the page starts, shows the main window and moves with the keys as the headless program does', async () => {
  const page = await open();
  assert.equal(await canvasDiff(page, headlessShot('')), 0, 'the main window');
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowUp', 'PageDown']);
  await idle(page);
  assert.equal(await canvasDiff(page, headlessShot('Down Down Up PgDn')), 0, 'after Down Down Up PgDn');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('in Firefox every key of the Persian layout types in a name what the program\'s key table gives', async () => {
  const page = await open();
  const letters = await page.evaluate(() => window.Module.UTF8ToString(window.Module._web_letter_keys()));
  await page.goto(`${server.url}/tests/blank.html`);
  await page.waitForFunction(() => window.ready);
  await page.evaluate(async (lines) => {
    const { setLetterKeys } = await import('/keys.js');
    setLetterKeys(lines);
    window.typing = true;
  }, letters);
  const keys = persianLayout(root);
  const got = await page.evaluate((all) => all.map(({ code, key, shiftKey }) => {
    window.codes = [];
    window.dispatchEvent(new KeyboardEvent('keydown', { code, key, shiftKey }));
    return window.codes[0];
  }), keys);
  keys.forEach((k, i) => assert.deepEqual(got[i], k.want, `${k.code}${k.shiftKey ? ' with Shift' : ''}`));
  await page.close();
});

test('in Firefox a running quiz stage asks before the tab closes', async () => {
  const page = await open();
  const asks = () => page.evaluate(() => {
    const ev = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(ev);
    return ev.defaultPrevented;
  });
  assert.equal(await asks(), false, 'the main menu');
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter', 'a', 'b', 'c', 'd', 'e', 'Enter', 'Space']);
  await idle(page);
  assert.equal(await asks(), true, 'a card of the first stage');
  await page.close();
});
