// Browser tests of the web build.  The machine's own chromium, driven by
// playwright-core, loads the page; what the canvas shows is compared pixel
// by pixel with the pictures the headless program makes at the same
// moment of a run with the same keys.
//
//   TALO_WEB_SITE      the built page (default build-web/site)
//   TALO_HEADLESS_EXE  the native program for the reference pictures
//                      (default build-webhost/out/TALO.EXE)
//   CHROMIUM           the browser (default /usr/bin/chromium)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { persianLayout } from './persian_layout.js';
import { serve } from './server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = process.env.TALO_WEB_SITE || path.join(root, 'build-web/site');
const program = process.env.TALO_HEADLESS_EXE || path.join(root, 'build-webhost/out/TALO.EXE');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// The canvas fills min(96vw, (100vh - 72px) x 4/3): 960 x 720 in this window, so the
// picture is scaled by 1.5 across and 1.8 down.
const viewport = { width: 1000, height: 800 };
// A quiz stage in real time takes about half a minute.
const idleTimeoutMs = 90000;
const resultsFile = '/C/DOS/TALO.TMP/bazkhany.fil';

let server, browser;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'talo-web-'));

before(async () => {
  for (const [what, file] of [['the page', path.join(site, 'talo.wasm')], ['the headless program', program]])
    assert.ok(fs.existsSync(file), `${what} is missing: ${file} (build it with web/build.sh)`);
  server = await serve({ '/': site, '/tests/': here });
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await chromium.launch({ executablePath: chromiumPath, args });
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// ---- The headless program --------------------------------------------------

let runs = 0;
// Runs the headless program with a key script on the drive C: folder
// `drive`; returns the picture of its last key read (the one that found
// the script used up).
function headlessShot(keys, drive) {
  const dir = path.join(scratch, `run${++runs}`);
  fs.mkdirSync(dir, { recursive: true });
  const keyFile = path.join(dir, 'keys');
  fs.writeFileSync(keyFile, keys);
  execFileSync(program, ['--video=headless', `--keys=${keyFile}`, `--png-dir=${dir}`, `--drive-c=${drive}`],
    { cwd: path.dirname(program), stdio: 'pipe' });
  const shots = fs.readdirSync(dir).filter((f) => /^\d+\.png$/.test(f)).sort();
  assert.ok(shots.length > 0, 'the headless run saved no picture');
  return fs.readFileSync(path.join(dir, shots.at(-1)));
}

function freshDrive() {
  const dir = path.join(scratch, `drive${++runs}`);
  fs.mkdirSync(dir);
  return dir;
}

// The right option (1..4) of question q: its line begins with 0xFF.
function rightDigits(count) {
  const content = fs.readFileSync(path.join(path.dirname(program), 'VELOR.TXT'));
  const questionsAt = 21168, questionBytes = 205, lineBytes = 41;
  let digits = '';
  for (let q = 0; q < count; ++q) {
    const option = [1, 2, 3, 4].find((j) => content[questionsAt + questionBytes * q + lineBytes * j] === 0xFF);
    assert.ok(option, `question ${q + 1} has no marked option`);
    digits += option;
  }
  return digits;
}

// ---- The page ----------------------------------------------------------------

async function open(context, query = '?steady') {
  return openAt(context, `${server.url}/${query}`);
}

// A tab at url, once the program waits for a key.
async function openAt(context, url) {
  const page = await tab(context, url);
  await idle(page);
  return page;
}

// A tab at url that notes the page's errors, as soon as it has loaded.
async function tab(context, url) {
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
  await page.goto(url);
  return page;
}

// Until the program waits for a key with none queued and the canvas shows
// the screen it left.
async function idle(page) {
  await page.waitForFunction(() => {
    const t = window.talo;
    return t && t.waiting && t.queue.length === 0 && t.view.drawnSeq > 0 && t.view.drawnSeq === t.view.presentedSeq;
  }, null, { timeout: idleTimeoutMs, polling: 50 });
}

// The codes of a key event as another layout or lock state delivers it, on
// the page of the key modules (tests/blank.html).
async function syntheticCodes(page, init) {
  return page.evaluate((i) => {
    window.codes = [];
    window.dispatchEvent(new KeyboardEvent('keydown', i));
    return window.codes[0];
  }, init);
}

async function press(page, keys) {
  for (const k of keys) await page.keyboard.press(k);
}

// Differences between the canvas's own 640 x 400 pixels and a PNG.
async function canvasDiff(page, png) {
  return page.evaluate(async (b64) => {
    const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
    const bmp = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const off = new OffscreenCanvas(bmp.width, bmp.height);
    const g = off.getContext('2d');
    g.drawImage(bmp, 0, 0);
    const want = g.getImageData(0, 0, bmp.width, bmp.height).data;
    const canvas = document.getElementById('screen');
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (bmp.width !== canvas.width || bmp.height !== canvas.height)
      return { size: `${canvas.width}x${canvas.height} vs ${bmp.width}x${bmp.height}`, diff: -1 };
    let diff = 0, first = null;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
        ++diff;
        first ??= { x: (i / 4) % canvas.width, y: Math.floor(i / 4 / canvas.width) };
      }
    }
    return { diff, first };
  }, png.toString('base64'));
}

// The picture as the page shows it (scaled), sampled at the middle of every
// pixel of the 640 x 400 picture and compared with a PNG: the share of
// samples that differ, and the shown size.
async function shownDiff(page, png) {
  const shot = await page.locator('#screen').screenshot();
  return page.evaluate(async ([shotB64, wantB64]) => {
    const pixels = async (b64) => {
      const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
      const bmp = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const off = new OffscreenCanvas(bmp.width, bmp.height);
      const g = off.getContext('2d');
      g.drawImage(bmp, 0, 0);
      return { w: bmp.width, h: bmp.height, data: g.getImageData(0, 0, bmp.width, bmp.height).data };
    };
    const shown = await pixels(shotB64), want = await pixels(wantB64);
    let diff = 0;
    for (let y = 0; y < want.h; ++y) {
      const sy = Math.floor((y + 0.5) * shown.h / want.h);
      for (let x = 0; x < want.w; ++x) {
        const sx = Math.floor((x + 0.5) * shown.w / want.w);
        const a = 4 * (y * want.w + x), b = 4 * (sy * shown.w + sx);
        if (Math.abs(want.data[a] - shown.data[b]) > 8 || Math.abs(want.data[a + 1] - shown.data[b + 1]) > 8 ||
            Math.abs(want.data[a + 2] - shown.data[b + 2]) > 8) ++diff;
      }
    }
    return { share: diff / (want.w * want.h), w: shown.w, h: shown.h };
  }, [shot.toString('base64'), png.toString('base64')]);
}

async function assertShows(page, png, what) {
  const d = await canvasDiff(page, png);
  assert.equal(d.diff, 0, `${what}: ${d.size ?? `${d.diff} pixels differ, the first at ${JSON.stringify(d.first)}`}`);
}

function assertNoProblems(page) {
  assert.deepEqual(page.problems, [], 'errors on the page');
}

// ---- Tests ---------------------------------------------------------------------

test('the page starts and shows the main window as the headless program does', async (t) => {
  const context = await browser.newContext({ viewport });
  const started = Date.now();
  const page = await open(context);
  const menuMs = await page.evaluate(() => window.talo.firstKeyWaitMs);
  t.diagnostic(`main menu ${Math.round(menuMs)} ms after the page began to load (${Date.now() - started} ms with the test's polling)`);

  const png = headlessShot('', freshDrive());
  await assertShows(page, png, 'the main window');

  // Shown stretched to 4:3, sharp: nearly every sample is the picture's own colour.
  const shown = await shownDiff(page, png);
  assert.equal(shown.w / shown.h, 4 / 3, `shown ${shown.w} x ${shown.h}`);
  assert.ok(shown.share < 0.01, `${(100 * shown.share).toFixed(2)} % of the shown picture differs`);
  assert.equal(await page.evaluate(() => window.talo.driveLasting), true, 'drive C: was read from IndexedDB');
  assertNoProblems(page);
  await context.close();
});

test('on a screen narrower than the picture it is fitted smoothly, which keeps every stroke; from 1:1 on its pixels stay sharp', async () => {
  // The picture takes 96 % of the width: 672 px of a 700 px page, 634 px of a 660 px one.
  for (const [width, smooth] of [[1000, false], [700, false], [660, true], [400, true]]) {
    const context = await browser.newContext({ viewport: { width, height: 800 } });
    const page = await open(context);
    await page.waitForFunction((want) => document.getElementById('screen').classList.contains('smooth') === want, smooth);
    const rendering = await page.evaluate(() => getComputedStyle(document.getElementById('screen')).imageRendering);
    assert.equal(rendering === 'auto', smooth, `${width} px wide: ${rendering}`);
    await context.close();
  }
});

test('keys by physical position move the main menu as the same keys do headless', async () => {
  const context = await browser.newContext({ viewport });
  const page = await open(context);
  // Shift+P is "P", 80, the code of Down; "p" is 112, which the menu ignores.
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowUp', 'Shift+KeyP', 'KeyP']);
  await idle(page);
  await assertShows(page, headlessShot('Down Down Up 80 112', freshDrive()), 'after Down Down Up P p');
  await press(page, ['PageDown']);
  await idle(page);
  await assertShows(page, headlessShot('Down Down Up 80 112 PgDn', freshDrive()), 'after PgDn');
  assertNoProblems(page);
  await context.close();
});

test('a right answer rings its chime on the audio clock, tone by tone', async () => {
  const context = await browser.newContext({ viewport });
  const page = await open(context);
  // An anonymous quiz in order 1: Enter at the name entry, a key for the
  // intro popup, then the right option of question 1.
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter', 'Enter', 'Space']);
  await idle(page);
  await page.evaluate(() => { window.talo.speaker.log.length = 0; });
  await page.keyboard.type(rightDigits(1));
  await idle(page);
  const { running, log } = await page.evaluate(() => ({ running: window.talo.speaker.running, log: window.talo.speaker.log }));
  assert.ok(running, 'the audio context runs after the key presses');
  // The first chime: six falling tones of 50 ms, from 25 x 200 Hz down in
  // steps of 25 x 10 Hz, each ended by silence where the next begins.
  const wantHz = [5000, 4750, 4500, 4250, 4000, 3750];
  const start = log.findIndex(([, hz]) => hz === wantHz[0]);
  assert.ok(start >= 0, `no chime in ${JSON.stringify(log)}`);
  const chime = log.slice(start, start + 2 * wantHz.length);
  assert.deepEqual(chime.map(([, hz]) => hz), wantHz.flatMap((hz) => [hz, 0]));
  for (let i = 0; i < wantHz.length; ++i) {
    const lengthMs = 1000 * (chime[2 * i + 1][0] - chime[2 * i][0]);
    assert.ok(Math.abs(lengthMs - 50) < 1.5, `tone ${i + 1} lasts ${lengthMs.toFixed(2)} ms`);
    if (i > 0) assert.ok(Math.abs(chime[2 * i][0] - chime[2 * i - 1][0]) < 0.0015, `a gap before tone ${i + 1}`);
  }
  assertNoProblems(page);
  await context.close();
});

test('a named quiz records its first stage in IndexedDB, and after a reload the results screen lists it', async () => {
  const drive = freshDrive();
  const answers = rightDigits(24);
  const quizKeys = `Down Down Down Enter Enter "salam" Enter Space "${answers}"`;
  const resultsKeys = 'Down Down Down Enter Down Down Enter';
  const stageText = headlessShot(quizKeys, drive);
  const wantRecords = fs.readFileSync(path.join(drive, 'DOS/TALO.TMP/bazkhany.fil'));

  const context = await browser.newContext({ viewport });
  let page = await open(context);
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter']);
  await page.keyboard.type('salam');
  await press(page, ['Enter', 'Space']);
  await page.keyboard.type(answers);
  await idle(page);
  await assertShows(page, stageText, 'the stage text after stage 1');
  const synced = await page.evaluate(() => ({ syncs: window.talo.syncs, errors: window.talo.syncErrors }));
  assert.ok(synced.syncs > 0 && synced.errors === 0, `drive C: written back: ${JSON.stringify(synced)}`);
  assertNoProblems(page);

  // The quiz is left as it stands; the page starts afresh from IndexedDB.
  await page.reload();
  await idle(page);
  const afterReload = await page.evaluate((f) => Array.from(window.Module.FS.readFile(f)), resultsFile);
  assert.deepEqual(Buffer.from(afterReload), wantRecords, 'the results file after the reload');
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter']);
  await idle(page);
  await assertShows(page, headlessShot(resultsKeys, drive), 'the results screen');
  assertNoProblems(page);

  // A closed tab keeps it too.
  await page.close();
  page = await open(context);
  const inNewTab = await page.evaluate((f) => Array.from(window.Module.FS.readFile(f)), resultsFile);
  assert.deepEqual(Buffer.from(inNewTab), wantRecords, 'the results file in a new tab');
  await context.close();
});

test('the key codes of physical keys, as a PC keyboard gives them', async () => {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(`${server.url}/tests/blank.html`);
  await page.waitForFunction(() => window.ready);
  const pressed = async (key) => {
    await page.evaluate(() => { window.codes = []; });
    await page.keyboard.press(key);
    return page.evaluate(() => window.codes.find((c) => c !== null) ?? null);
  };
  const c = (s) => s.charCodeAt(0);
  const table = [
    ['Enter', [13]], ['Escape', [27]], ['Backspace', [8]], ['Tab', [9]], ['Shift+Tab', [0, 15]],
    ['Space', [32]], ['ArrowUp', [0, 72]], ['ArrowDown', [0, 80]], ['ArrowLeft', [0, 75]],
    ['ArrowRight', [0, 77]], ['PageUp', [0, 73]], ['PageDown', [0, 81]], ['Home', [0, 71]],
    ['End', [0, 79]], ['Insert', [0, 82]], ['Delete', [0, 83]], ['F3', [0, 61]], ['F4', [0, 62]],
    ['Shift+F1', [0, 84]], ['Control+F10', [0, 103]], ['Alt+F1', [0, 104]],
    ['KeyA', [c('a')]], ['Shift+KeyA', [c('A')]], ['Control+KeyC', [3]], ['Alt+KeyX', [0, 45]],
    ['Digit1', [c('1')]], ['Shift+Digit1', [c('!')]], ['Shift+Quote', [c('"')]],
    ['Semicolon', [c(';')]], ['Shift+Comma', [c('<')]], ['BracketLeft', [c('[')]],
    ['Control+BracketLeft', [27]], ['Control+Enter', [10]], ['Alt+Digit1', [0, 120]],
    ['F12', null], ['Shift', null],
  ];
  for (const [key, want] of table) assert.deepEqual(await pressed(key), want, key);

  // Layout-independent and lock states: events as other layouts and locks
  // deliver them (a Persian layout's key value on the Q key, Caps Lock).
  const synthetic = (init) => syntheticCodes(page, init);
  const cases = [
    [{ code: 'KeyQ', key: 'ض' }, [c('q')]],
    [{ code: 'KeyQ', key: 'ض', modifierCapsLock: true }, [c('Q')]],
    [{ code: 'KeyQ', key: 'ض', modifierCapsLock: true, shiftKey: true }, [c('q')]],
    [{ code: 'Digit5', key: '۵', modifierCapsLock: true }, [c('5')]],
    [{ code: 'Numpad8', key: 'ArrowUp' }, [0, 72]],
    [{ code: 'Numpad8', key: '8', modifierNumLock: true }, [c('8')]],
    [{ code: 'NumpadEnter', key: 'Enter' }, [13]],
    [{ code: 'KeyA', key: 'a', metaKey: true }, null],
  ];
  for (const [init, want] of cases) assert.deepEqual(await synthetic(init), want, JSON.stringify(init));
  await context.close();
});

test('a Persian system layout types its letters through the program\'s key table; a Latin one keeps the physical keys', async () => {
  const context = await browser.newContext({ viewport });
  // The real page hands the program's own table to the key reader.
  const page = await open(context);
  const table = await page.evaluate(async () => {
    const { letterKey } = await import('/keys.js');
    return { dal: letterKey('د'), pe: letterKey('پ'), gaf: letterKey('گ'), latin: letterKey('n') };
  });
  const c = (s) => s.charCodeAt(0);
  // The program's key map (the F4 help page): د on 5, پ on n, گ on z.
  assert.deepEqual(table, { dal: c('5'), pe: c('n'), gaf: c('z'), latin: undefined });

  await page.goto(`${server.url}/tests/blank.html`);
  await page.waitForFunction(() => window.ready);
  await page.evaluate(async () => {
    const { setLetterKeys } = await import('/keys.js');
    setLetterKeys('53 د\n110 پ\n122 گ\n104 ا');
  });
  const synthetic = (init) => syntheticCodes(page, init);
  const cases = [
    // The standard Persian layout: د on N, پ on M, گ on the quote key, ا on H.
    [{ code: 'KeyN', key: 'د' }, [c('5')]],
    [{ code: 'KeyM', key: 'پ' }, [c('n')]],
    [{ code: 'Quote', key: 'گ' }, [c('z')]],
    [{ code: 'KeyH', key: 'ا' }, [c('h')]],
    // Digits, punctuation, control keys and chords keep their physical place.
    [{ code: 'Digit5', key: '۵' }, [c('5')]],
    [{ code: 'Comma', key: 'و' }, [c(',')]],   // a letter the table does not have
    [{ code: 'Slash', key: '/' }, [c('/')]],
    [{ code: 'KeyN', key: 'د', ctrlKey: true }, [14]],
    [{ code: 'Enter', key: 'Enter' }, [13]],
    // A Latin layout: the program's own map by position.
    [{ code: 'KeyN', key: 'n' }, [c('n')]],
  ];
  for (const [init, want] of cases) assert.deepEqual(await synthetic(init), want, JSON.stringify(init));
  await context.close();
});

test('while a name is typed, every key of the Persian layout types what the program\'s key table gives, as in the window and the terminal', async () => {
  const context = await browser.newContext({ viewport });
  const page = await open(context);
  const letters = await page.evaluate(() => window.Module.UTF8ToString(window.Module._web_letter_keys()));
  await page.goto(`${server.url}/tests/blank.html`);
  await page.waitForFunction(() => window.ready);
  await page.evaluate(async (lines) => {
    const { setLetterKeys } = await import('/keys.js');
    setLetterKeys(lines);
    window.typing = true;
  }, letters);
  const keys = persianLayout(root);
  assert.equal(keys.length, 96, 'both levels of the 48 keys');
  for (const k of keys) {
    const got = await syntheticCodes(page, { code: k.code, key: k.key, shiftKey: k.shiftKey });
    assert.deepEqual(got, k.want, `${k.code}${k.shiftKey ? ' with Shift' : ''}: U+${k.key.codePointAt(0).toString(16)}`);
  }
  // A Latin layout keeps the keys' places (a German y on the Z key, its
  // o-umlaut); a Latin letter ends the Persian layout, a Persian one starts it.
  const c = (s) => s.charCodeAt(0);
  const cases = [
    [{ code: 'KeyZ', key: 'y' }, [c('z')]],
    [{ code: 'Semicolon', key: '\u00F6' }, [c(';')]],
    [{ code: 'Digit9', key: ')', shiftKey: true }, [c('(')]],
    [{ code: 'KeyN', key: '\u062F' }, [c('5')]],
    [{ code: 'Digit9', key: ')', shiftKey: true }, [c(')')]],
    [{ code: 'KeyN', key: 'n' }, [c('n')]],
    [{ code: 'Digit9', key: ')', shiftKey: true }, [c('(')]],
  ];
  for (const [init, want] of cases) assert.deepEqual(await syntheticCodes(page, init), want, JSON.stringify(init));
  await context.close();

  // The real page: a name typed with the layout's key events shows as the
  // headless program shows it for the keys of the program's table.
  const named = await browser.newContext({ viewport });
  const real = await open(named);
  await press(real, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter']);
  await idle(real);
  const name = [['KeyC', '\u0698', true], ['KeyH', '\u0627'], ['KeyG', '\u0644'], ['KeyI', '\u0647'], ['KeyB', '\u200C', true],
    ['Space', ' '], ['KeyA', '\u0624', true], ['KeyD', '\u064A', true]];
  for (const [code, key, shiftKey] of name)
    await real.evaluate((i) => window.dispatchEvent(new KeyboardEvent('keydown', i)), { code, key, shiftKey: !!shiftKey });
  await idle(real);
  await assertShows(real, headlessShot('Down Down Down Enter Enter "mhgi }d"', freshDrive()), 'the name typed on the Persian layout');
  assertNoProblems(real);
  await named.close();
});

test('closing the tab while a quiz stage runs asks first with the browser\'s own prompt; at the menu it closes at once', async () => {
  const context = await browser.newContext({ viewport });
  const page = await open(context);
  // The page's answer to the browser's beforeunload: cancelled, the browser
  // asks its own question (headless, it shows none).
  const asks = () => page.evaluate(() => {
    const ev = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(ev);
    return ev.defaultPrevented;
  });
  assert.equal(await asks(), false, 'the main menu: no stage');
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter', 'KeyA', 'KeyB', 'KeyC', 'KeyD', 'KeyE',
    'Enter', 'Space']);
  await idle(page);
  assert.equal(await page.evaluate(() => window.talo.stageRunning), true, 'a card of the first stage');
  assert.equal(await asks(), true, 'a card of the first stage');
  // Esc leaves the quiz (its advice first): nothing more to lose.
  await press(page, ['Escape']);
  await idle(page);
  assert.equal(await asks(), false, 'after Esc');
  assertNoProblems(page);
  await context.close();
});

test('blinking characters and the cursor follow the VGA frame counts', async () => {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(`${server.url}/tests/blank.html`);
  const seen = await page.evaluate(async () => {
    const { ScreenView } = await import('/screen.js');
    // A snapshot in a heap of its own: cell 1,1 a blinking solid block
    // (glyph 1 all set) white on blue, the cursor on cell 2,1.
    const heap = new Uint8Array(8112);
    heap.fill(0x20, 0, 2000);
    heap[0] = 1;
    heap.fill(0x07, 2000, 4000);
    heap[2000] = 0x80 | 0x10 | 0x0F;
    heap.fill(0xFF, 4000 + 16, 4000 + 32);
    new Int32Array(heap.buffer, 8096, 4).set([2, 1, 1, 1]);
    const canvas = document.createElement('canvas');
    const view = new ScreenView(canvas);
    view.show(heap, 0);
    const pixel = (x, y) => Array.from(canvas.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)).join(',');
    const frameMs = 1000 / 70;
    const out = [];
    for (const frame of [0, 7, 8, 15, 16, 24, 31, 32]) {
      view.frame((frame + 0.5) * frameMs);
      out.push([frame, pixel(3, 3), pixel(11, 15)]);
    }
    return out;
  });
  const white = '255,255,255', blue = '0,0,170', grey = '170,170,170', black = '0,0,0';
  assert.deepEqual(seen, [
    [0, white, grey], [7, white, grey], [8, white, black], [15, white, black],
    [16, blue, grey], [24, blue, black], [31, blue, black], [32, white, grey],
  ]);
  await context.close();
});

// ---- Around the program: the offline file, notices, tabs, the register, touch ----

const offlineUrl = `${pathToFileURL(path.join(site, 'talo-offline.html')).href}?steady`;
const quizStartKeys = ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter'];
const resultsMenuKeys = ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter'];
const persian = /[\u0600-\u06FF]/;

// The notice over the page, once it shows: its Persian and English texts.
async function noticeOf(page) {
  await page.locator('#notice').waitFor({ state: 'visible', timeout: idleTimeoutMs });
  const part = (lang) => page.locator(`#notice p[lang=${lang}]`).innerText();
  return { fa: await part('fa'), en: await part('en') };
}

// The bytes of the file a control of the page downloads, and its name.
async function downloaded(page, control) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(control)]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

// The register of a headless run that takes the first stage of a named quiz.
function headlessRegister(name) {
  const drive = freshDrive();
  headlessShot(`Down Down Down Enter Enter "${name}" Enter Space "${rightDigits(24)}"`, drive);
  return fs.readFileSync(path.join(drive, 'DOS/TALO.TMP/bazkhany.fil'));
}

function driveWithRegister(bytes) {
  const drive = freshDrive();
  fs.mkdirSync(path.join(drive, 'DOS/TALO.TMP'), { recursive: true });
  fs.writeFileSync(path.join(drive, 'DOS/TALO.TMP/bazkhany.fil'), bytes);
  return drive;
}

const readRegister = (page) => page.evaluate((f) => Array.from(window.Module.FS.readFile(f)), resultsFile).then(Buffer.from);

test('the offline file runs from a file:// address and keeps a register loaded into it, which goes out again as it is and as CSV', async () => {
  // The headless program's register after a named stage, and a record
  // more whose name needs quoting in CSV: 'a,"b', 3 stages, order 1, 215 points.
  const made = headlessRegister('salam');
  // Then a record of zero bytes, which the page's CSV once stopped at.
  const register = Buffer.concat([made, Buffer.from(`${'a,"b'.padEnd(20)}3MZ512 `, 'latin1'), Buffer.alloc(27)]);
  const wantList = headlessShot('Down Down Down Enter Down Down Enter', driveWithRegister(register));

  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const fetched = [];
  context.on('request', (r) => fetched.push(r.url()));
  const page = await openAt(context, offlineUrl);
  await assertShows(page, headlessShot('', freshDrive()), 'the main window of the offline file');
  assert.equal(await page.evaluate(() => window.talo.driveLasting), true, 'drive C: was read from IndexedDB');
  assert.deepEqual(fetched.filter((u) => !u.startsWith('data:')), [offlineUrl], 'nothing but the file itself was loaded');
  const seeded = await readRegister(page);

  // A file that is no register is refused, and so is any while the
  // program writes a result; a load not confirmed changes nothing.
  const picker = '#controls input[type=file]';
  const statusSays = (re) => page.waitForFunction((src) => new RegExp(src).test(document.getElementById('status').innerText), re.source);
  await page.setInputFiles(picker, { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  await statusSays(/no register file/);
  // Larger than a full register (2337 records): refused before it is read.
  await page.setInputFiles(picker, { name: 'huge.fil', mimeType: 'application/octet-stream', buffer: Buffer.alloc(2338 * 27) });
  await statusSays(/larger than 63099 bytes/);
  await page.evaluate(() => { window.talo.writing = true; });
  await page.setInputFiles(picker, { name: 'class-a.fil', mimeType: 'application/octet-stream', buffer: register });
  await statusSays(/writing a result just now/);
  await page.evaluate(() => { window.talo.writing = false; });
  page.once('dialog', (d) => d.dismiss());
  await page.setInputFiles(picker, { name: 'class-a.fil', mimeType: 'application/octet-stream', buffer: register });
  await idle(page);
  assert.deepEqual(await readRegister(page), seeded, 'the register after a load not confirmed');

  // Confirmed: the page starts afresh on the loaded register, from IndexedDB.
  page.once('dialog', (d) => d.accept());
  const reloaded = page.waitForEvent('load');
  await page.setInputFiles(picker, { name: 'class-a.fil', mimeType: 'application/octet-stream', buffer: register });
  await reloaded;
  await idle(page);
  assert.deepEqual(await readRegister(page), register, 'the register after the load and the reload');
  await press(page, resultsMenuKeys);
  await idle(page);
  await assertShows(page, wantList, 'the results screen of the loaded register');

  const raw = await downloaded(page, '#save-register');
  assert.equal(raw.name, 'bazkhany.fil');
  assert.deepEqual(raw.bytes, register, 'the register as downloaded');

  // The register tool's CSV, byte for byte: the example records left out.
  const csv = await downloaded(page, '#save-csv');
  assert.equal(csv.name, 'bazkhany.csv');
  const registerFile = path.join(scratch, 'class-a.fil');
  fs.writeFileSync(registerFile, register);
  const tool = execFileSync(path.join(path.dirname(program), 'talo-register'), ['--csv', registerFile]);
  assert.deepEqual(csv.bytes, tool, 'the CSV of talo-register --csv');
  assert.deepEqual([...csv.bytes.subarray(0, 3)], [0xEF, 0xBB, 0xBF], 'a byte-order mark');
  const lines = csv.bytes.subarray(3).toString('utf8').split('\r\n');
  assert.equal(lines.at(-1), '', 'every line ends in CRLF');
  assert.equal(lines[0], 'ردیف,نام,نوع آزمون,مراحل انجام\u200Cشده,امتیاز,حد قبولی,پایان,نتیجه');
  assert.equal(lines.length - 2, register.length / 27 - 3, 'one line for each record but the three examples');
  // "salam" typed on the program's Persian key table, after the first
  // stage of the sequential order with all 24 answers right; then the
  // record whose name, shown left to right as "b",a", needs quoting.
  assert.equal(lines[1], '4,سشمشژ,آزمون ترتیبی,1,240,210,خیر,در جریان');
  assert.equal(lines[2], '5,"b"",a",آزمون ترتیبی,3,215,630,خیر,در جریان');
  assert.match(lines[3], /^6,/, 'the record of zero bytes, and nothing cut after it');
  assertNoProblems(page);
  await context.close();
});

test('when the program cannot run, the page says what and what to do, in Persian and English', async () => {
  const missing = (status) => (route) => route.fulfill({ status, body: 'not found' });
  const cases = [
    { what: 'no WebAssembly', init: () => { delete window.WebAssembly; }, want: /does not run WebAssembly/ },
    { what: 'talo.wasm missing', route: ['**/talo.wasm', missing(404)], want: /The file talo\.wasm could not be loaded/ },
    { what: 'talo.data missing', route: ['**/talo.data', missing(404)], want: /The file talo\.data could not be loaded/ },
    { what: 'talo.js missing', route: ['**/talo.js', missing(404)], want: /The file talo\.js could not be loaded/ },
    { what: 'a broken program', route: ['**/talo.wasm', (r) => r.fulfill({ status: 200, body: 'no program' })], want: /stopped with an error/ },
    { what: 'the served page opened from a disk', url: pathToFileURL(path.join(site, 'index.html')).href, want: /Open talo-offline\.html/ },
    {
      what: 'storage refused',
      init: () => Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } }),
      want: /does not let this page keep data/,
      runs: true,
    },
  ];
  for (const c of cases) {
    const context = await browser.newContext({ viewport });
    if (c.init) await context.addInitScript(c.init);
    if (c.route) await context.route(...c.route);
    const page = await tab(context, c.url ?? `${server.url}/?steady`);
    const said = await noticeOf(page);
    assert.match(said.en, c.want, c.what);
    assert.match(said.fa, persian, `${c.what}: in Persian too`);
    if (c.runs) {
      await idle(page);
      assert.equal(await page.evaluate(() => window.talo.driveLasting), false, `${c.what}: the program runs without IndexedDB`);
      await page.click('#notice button');
      assert.equal(await page.locator('#notice').isVisible(), false, `${c.what}: the notice goes away`);
      // A register loaded in then lasts as long as the page, and the program goes on.
      const drive = freshDrive();
      headlessShot('', drive);
      const register = fs.readFileSync(path.join(drive, 'DOS/TALO.TMP/bazkhany.fil'));
      page.once('dialog', (d) => d.accept());
      await page.setInputFiles('#controls input[type=file]', { name: 'class-a.fil', mimeType: 'application/octet-stream', buffer: register });
      await page.waitForFunction(() => /keeps it only until the page is closed/.test(document.getElementById('status').innerText));
      assert.deepEqual(await readRegister(page), register, `${c.what}: the register loaded`);
      await press(page, ['ArrowDown']);
      await idle(page);
    }
    await context.close();
  }
});

test('a second tab sees the first running, takes the register over without losing its results, and hands it back', async () => {
  const wantRecords = headlessRegister('salam');
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const first = await open(context);
  await press(first, quizStartKeys);
  await first.keyboard.type('salam');
  await press(first, ['Enter', 'Space']);
  await first.keyboard.type(rightDigits(24));
  await idle(first);

  // The second tab waits with a notice and runs nothing meanwhile.
  const second = await tab(context, `${server.url}/?steady`);
  const said = await noticeOf(second);
  assert.match(said.en, /open in another tab/);
  assert.match(said.fa, persian);
  assert.equal(await second.evaluate(() => window.talo.ownership), 'waiting');
  assert.equal(await second.evaluate(() => typeof window.Module), 'undefined', 'no program in the waiting tab');

  await second.click('#notice button');
  await idle(second);
  assert.equal(await second.evaluate(() => window.talo.ownership), 'owner');
  assert.deepEqual(await readRegister(second), wantRecords, 'the first tab\'s record in the second');
  const raw = await downloaded(second, '#save-register');
  assert.deepEqual(raw.bytes, wantRecords, 'the register as downloaded from the second tab');

  // The first tab has stopped: it says so, and its keys go nowhere.
  assert.match((await noticeOf(first)).en, /Another tab has taken the program over/);
  const syncs = await first.evaluate(() => window.talo.syncs);
  await first.keyboard.press('Escape');
  assert.equal(await first.evaluate(() => window.talo.queue.length), 1, 'the stopped tab takes no key');
  assert.equal(await first.evaluate(() => window.talo.syncs), syncs);

  // Taken back: the first tab starts afresh from the register, the second stops.
  await first.click('#notice button');
  await first.waitForFunction(() => window.talo?.ownership === 'owner', null, { timeout: idleTimeoutMs });
  await idle(first);
  assert.match((await noticeOf(second)).en, /Another tab has taken the program over/);
  assert.deepEqual(await readRegister(first), wantRecords, 'the register back in the first tab');
  assertNoProblems(first);
  assertNoProblems(second);
  await context.close();
});

test('without Web Locks, two tabs settle who owns the register by a lease', async () => {
  const context = await browser.newContext({ viewport });
  await context.addInitScript(() => { delete Navigator.prototype.locks; });
  const first = await open(context);
  const second = await tab(context, `${server.url}/?steady`);
  assert.match((await noticeOf(second)).en, /open in another tab/);
  await second.click('#notice button');
  await idle(second);
  assert.equal(await second.evaluate(() => window.talo.owner.mode), 'lease');
  assert.match((await noticeOf(first)).en, /Another tab has taken the program over/);
  assert.equal(await first.evaluate(() => window.talo.ownership), 'handed over');
  await context.close();

  // Two tabs that start at the same moment: one owns, the other waits.
  const together = await browser.newContext({ viewport });
  await together.addInitScript(() => { delete Navigator.prototype.locks; });
  const pages = await Promise.all([0, 1].map(() => tab(together, `${server.url}/?steady`)));
  const settled = await Promise.all(pages.map(async (page) => {
    await page.waitForFunction(() => ['owner', 'waiting'].includes(window.talo?.ownership), null, { timeout: idleTimeoutMs });
    return page.evaluate(() => window.talo.ownership);
  }));
  assert.deepEqual(settled.sort(), ['owner', 'waiting']);
  await together.close();
});

// The owner tab held up by a dialog of its own, with the answer that ends
// the first stage typed just before: with Web Locks the other tab keeps
// waiting; without them it takes the register once the lease has run out
// and been found so again, and the held-up tab, once free, writes nothing
// more: no write of the first tab begins after the second became owner.
for (const locks of [true, false]) {
  test(`an owner held up by its own dialog never shares the register (${locks ? 'with' : 'without'} Web Locks)`, async () => {
    const leaseMs = 3000;  // owner.js
    const context = await browser.newContext({ viewport });
    if (!locks) await context.addInitScript(() => { delete Navigator.prototype.locks; });
    const first = await open(context);
    await press(first, quizStartKeys);
    await first.keyboard.type('salam');
    await press(first, ['Enter', 'Space']);
    const digits = rightDigits(24);
    await first.keyboard.type(digits.slice(0, 23));
    await idle(first);

    const writesBefore = await first.evaluate(() => window.talo.writes.length);
    let dialog = null;
    const shown = new Promise((resolve) => { first.once('dialog', (d) => { dialog = d; resolve(); }); });
    await first.evaluate((code) => {
      setTimeout(() => { window.talo.queue.push(code); confirm('held up'); }, 0);
    }, digits.charCodeAt(23));
    await shown;

    const second = await tab(context, `${server.url}/?steady`);
    const heldMs = 3 * leaseMs + 1500;
    if (locks) {
      await second.waitForTimeout(heldMs);
      assert.equal(await second.evaluate(() => window.talo.ownership), 'waiting', 'the lock is still held');
    } else {
      await second.waitForFunction(() => window.talo?.ownership === 'owner', null, { timeout: 4 * heldMs });
      await idle(second);
    }
    await dialog.accept();

    if (locks) {
      // The first tab goes on: its stage ends and is stored, then handed over.
      await idle(first);
      await first.waitForFunction((n) => window.talo.writing === false && window.talo.writes.length > n, writesBefore);
      await second.click('#notice button');
      await second.waitForFunction(() => window.talo?.ownership === 'owner', null, { timeout: idleTimeoutMs });
      await idle(second);
      assert.deepEqual(await readRegister(second), headlessRegister('salam'), 'the stage stored by the first tab');
    } else {
      await first.waitForFunction(() => window.talo.ownership === 'handed over', null, { timeout: idleTimeoutMs });
      assert.match((await noticeOf(first)).en, /Another tab has taken the program over/);
      await first.waitForTimeout(2000);  // time for a write the held-back stage might still try
    }
    const ownedAt = await second.evaluate(() => window.talo.ownedAt);
    const firstWrites = await first.evaluate(() => window.talo.writes);
    const secondWrites = await second.evaluate(() => window.talo.writes);
    const firstOwnedAt = await first.evaluate(() => window.talo.ownedAt);
    assert.ok(firstOwnedAt < ownedAt);
    for (const t of firstWrites) assert.ok(t < ownedAt, `a write of the first tab at ${t}, after the second owned at ${ownedAt}`);
    for (const t of secondWrites) assert.ok(t >= ownedAt);
    await context.close();
  });
}

test('on a touch screen a key bar types what the keys do: a pupil names himself, reaches a card and answers it by touch alone', async () => {
  const desk = await browser.newContext({ viewport });
  const deskPage = await open(desk);
  assert.equal(await deskPage.locator('#keybar').isVisible(), false, 'no key bar with a keyboard');
  await desk.close();

  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await open(context);
  const bar = page.locator('#keybar');
  assert.ok(await bar.isVisible(), 'the key bar shows');
  assert.equal(await bar.locator('.letters').isVisible(), false, 'no letters at the main menu');
  const tapKey = async (key) => { await page.tap(`#keybar button[data-key="${key}"]`); await idle(page); };
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter']) await tapKey(key);

  // The name entry: the letters show; five of them (the shortest name
  // kept), then Enter.
  assert.ok(await bar.locator('.letters').isVisible(), 'letters at the name entry');
  const letters = await bar.locator('.letters button').evaluateAll((bs) => bs.map((b) => b.dataset.key));
  assert.ok(letters.length >= 30, `${letters.length} letters`);
  const typed = [letters[0], letters[5], letters[12], letters[20], letters[3]];
  for (const key of typed) await tapKey(key);
  const codes = typed.map((k) => k.replace('letter-', '')).join(' ');
  await assertShows(page, headlessShot(`Down Down Down Enter Enter ${codes}`, freshDrive()), 'the name typed by touch');

  const answer = rightDigits(1);
  for (const key of ['Enter', 'Space', `Digit${answer}`]) await tapKey(key);
  assert.equal(await bar.locator('.letters').isVisible(), false, 'no letters at the card');
  await assertShows(page, headlessShot(`Down Down Down Enter Enter ${codes} Enter Space "${answer}"`, freshDrive()),
    'the card answered by touch');
  assertNoProblems(page);
  await context.close();
});

// ---- The class server ------------------------------------------------------------

const classServerExe = path.join(path.dirname(program), 'talo-class');

// talo-class beside the headless program, on loopback with a scratch data
// folder, serving this page at /NAME/; port 0 picks a free one.
async function classServer(data, port = 0) {
  const child = spawn(classServerExe, [`--port=${port}`, '--listen=127.0.0.1', `--data=${data}`, `--web=${site}`,
    `--content=${path.join(path.dirname(program), 'VELOR.TXT')}`], { stdio: ['ignore', 'pipe', 'pipe'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /The teacher's report: (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`talo-class ended (${code}): ${out}`)));
  });
  const ended = new Promise((resolve) => child.on('exit', resolve));
  return { url, port: Number(url.split(':').at(-1)), kill: async () => { child.kill('SIGKILL'); await ended; } };
}

async function classReport(url, name) {
  const response = await fetch(`${url}/teacher/api/classes/${encodeURIComponent(name)}`);
  assert.equal(response.status, 200);
  return response.json();
}

// Until the page's outbox has nothing waiting.
async function allSent(page) {
  await page.waitForFunction(() => window.talo.outbox && window.talo.outbox.waiting === 0, null,
    { timeout: 30000, polling: 100 });
}

test('loaded from /NAME/ of a class server, the page sends a named stage; the report and register.fil agree with the native program; what waits is sent once when the page is opened again', async (t) => {
  if (!fs.existsSync(classServerExe)) {
    t.skip(`no class server at ${classServerExe}`);
    return;
  }
  const data = path.join(scratch, 'class-data');
  let srv = await classServer(data);
  const answers = rightDigits(24);
  const drive = freshDrive();
  const stageText = headlessShot(`Down Down Down Enter Enter "salam" Enter Space "${answers}"`, drive);
  const native = fs.readFileSync(path.join(drive, 'DOS/TALO.TMP/bazkhany.fil'));

  const context = await browser.newContext({ viewport });
  let page = await openAt(context, `${srv.url}/7A/?steady`);
  assert.ok(page.url().startsWith(`${srv.url}/7A/`));
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter']);
  await page.keyboard.type('salam');
  await press(page, ['Enter', 'Space']);
  await page.keyboard.type(answers);
  await idle(page);
  await assertShows(page, stageText, 'the stage text after stage 1');
  await allSent(page);
  assertNoProblems(page);

  // The report shows the pupil as the results screen shows the record:
  // the native program's score and stages for the same keys.
  let report = await classReport(srv.url, '7A');
  assert.equal(report.pupils.length, 1, JSON.stringify(report.pupils));
  const written = Buffer.from(native.subarray(81, 108)).reverse();
  assert.equal(report.pupils[0].score, Number(written.subarray(0, 4).toString('latin1').trim()));
  assert.equal(report.pupils[0].stages_done, written[6] - 48);
  assert.equal(report.questions.length, 24);
  // The class's register: the examples, then the page's record byte for
  // byte as the native program wrote it.
  const fil = Buffer.from(await (await fetch(`${srv.url}/teacher/7A/register.fil`)).arrayBuffer());
  assert.deepEqual(fil.subarray(81), native.subarray(81));

  // The server is killed; the pupil answers on, and the answer waits in
  // the browser, the tab closed, until the page is opened again.
  await srv.kill();
  await press(page, ['Space']);
  await idle(page);
  await page.keyboard.type(rightDigits(25).slice(24));
  await idle(page);
  const waiting = await page.evaluate(() => window.talo.outbox.pending.filter((e) => e.kind === 'answer').length);
  assert.ok(waiting >= 1, 'an answer waits while the server is down');
  await page.close();
  srv = await classServer(data, srv.port);
  page = await openAt(context, `${srv.url}/7A/?steady`);
  await allSent(page);
  report = await classReport(srv.url, '7A');
  const answered = report.questions.reduce((n, q) => n + q.chosen.reduce((a, b) => a + b, 0), 0);
  assert.equal(answered, 24 + waiting, 'every answer stored once');
  await context.close();
  await srv.kill();
});

// ---- The mouse and touch -----------------------------------------------------

// The middle of a cell of the canvas, in the page's pixels.
async function cellPoint(page, col, row) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (col - 0.5) * box.width / 80, y: box.y + (row - 0.5) * box.height / 25 };
}

for (const how of ['mouse', 'touch']) {
  test(`a first stage answered by ${how === 'mouse' ? 'clicks' : 'taps'} records what the same keys record and shows what they show`, async () => {
    const answers = rightDigits(24);
    const drive = freshDrive();
    const stageText = headlessShot(`Down Down Down Enter Enter "salam" Enter Enter "${answers}"`, drive);
    const wantRecords = fs.readFileSync(path.join(drive, 'DOS/TALO.TMP/bazkhany.fil'));

    const context = await browser.newContext(how === 'mouse' ? { viewport } : { viewport, hasTouch: true });
    const page = await open(context);
    const at = async (col, row) => {
      const p = await cellPoint(page, col, row);
      if (how === 'mouse') await page.mouse.click(p.x, p.y);
      else await page.touchscreen.tap(p.x, p.y);
      await idle(page);
    };
    await at(65, 15);  // the main menu's quiz caption
    await at(45, 14);  // the quiz menu's first item
    await page.keyboard.type('salam');
    await press(page, ['Enter']);
    await idle(page);
    await at(30, 12);  // the intro: anywhere
    for (let q = 0; q < 24; ++q) await at(20 + q, 7 + 2 * Number(answers[q]));
    await assertShows(page, stageText, 'the stage text after stage 1');
    assert.deepEqual(await readRegister(page), wantRecords, 'the results file');
    assertNoProblems(page);
    await context.close();
  });
}

test('the wheel over a reading page turns it as the arrow keys do; beside the screen it does nothing', async () => {
  const context = await browser.newContext({ viewport });
  const page = await open(context);
  await press(page, ['Enter']);
  await idle(page);
  // A turn of the wheel, once the program has read what it stands for.
  const turn = async (dy, read) => {
    const before = await page.evaluate(() => window.talo.keyWaits);
    await page.mouse.wheel(0, dy);
    if (read) await page.waitForFunction((n) => window.talo.keyWaits > n, before, { polling: 20 });
    else await page.waitForTimeout(300);
    await idle(page);
  };
  let p = await cellPoint(page, 40, 12);
  await page.mouse.move(p.x, p.y);
  await turn(100, true);  // one notch towards the user: Down
  await assertShows(page, headlessShot('Enter Down', freshDrive()), 'the guide\'s second page');
  await turn(-100, true);
  await assertShows(page, headlessShot('Enter Down Up', freshDrive()), 'the guide\'s first page again');
  p = await cellPoint(page, 1, 12);  // the column left of the viewer's window
  await page.mouse.move(p.x, p.y);
  await turn(100, false);
  await assertShows(page, headlessShot('Enter Down Up', freshDrive()), 'the same page');
  assertNoProblems(page);
  await context.close();
});
