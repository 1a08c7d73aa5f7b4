// The page around the program: it gives the program (talo.js and
// talo.wasm) its screen, keyboard, speaker and drive C: through the
// object Module.talo, which the page's backend calls.  window.talo shows
// the same state for the page's tests.
//
// Around the screen the page has its own controls: the register out of the
// page and back in, a key bar for touch screens, and notices in Persian
// and English when something stands in the way (no WebAssembly, storage
// refused, a file missing, the program stopped, another tab running it).
//
// Loaded from /NAME/ of a class server, the page also sends every answer
// and record to it (outbox.js).
//
// ?steady in the address stops the blinking (blinking characters and the
// cursor stay shown), for pictures of the screen.
import { eventCodes, setLetterKeys } from './keys.js';
import { ScreenView } from './screen.js';
import { Speaker } from './speaker.js';
import { messages, text } from './messages.js';
import { Ownership } from './owner.js';
import { KeyBar, wantsKeyBar } from './keybar.js';
import { Outbox, classOfPage } from './outbox.js';
import { watchPointer } from './pointer.js';

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const status = document.getElementById('status');
const noticeBox = document.getElementById('notice');
const view = new ScreenView(canvas, { steady: params.has('steady') });
// Sharp pixels wherever the picture is shown at 1:1 or larger (each pixel
// repeated, as index.html asks); narrower than that (a phone) repeating
// would drop whole rows and columns of the letters' strokes, so the
// browser's smooth scaling fits it instead.
new ResizeObserver(([entry]) => {
  const shownPx = entry.contentRect.width * (window.devicePixelRatio || 1);
  canvas.classList.toggle('smooth', shownPx < canvas.width);
}).observe(canvas);
const speaker = new Speaker();
// The offline file (pack.js) carries the program's files inside it.
const offline = window.taloOffline || null;

const state = {
  view,
  speaker,
  queue: [],             // key codes typed and not yet taken by the program
  waiting: false,        // the program waits for a key with nothing queued
  keyWaits: 0,           // how often it has begun to wait for a key
  firstKeyWaitMs: null,  // performance.now() when it first waited: the main menu is up
  driveLasting: null,    // drive C: was read from IndexedDB (false: it lasts only as long as the page)
  syncs: 0,              // write-backs of drive C: done
  syncErrors: 0,
  exitStatus: null,      // set when the program has ended
  owner: null,           // the Ownership of owner.js
  ownership: null,       // 'waiting' (another tab runs the program), 'owner', 'handed over'
  stopped: false,        // the program here is held for good: its keys and writes go nowhere
  notice: null,          // the English text of the notice shown, if any
  pendingWrite: Promise.resolve(),  // the write-back of drive C: under way
  writing: false,
  stageRunning: false,   // a quiz stage runs: closing the tab asks first
  outbox: null,          // the Outbox of outbox.js, on a class server's page
  writes: [],            // when each write-back of drive C: began (Date.now()), for the tests
  ownedAt: null,         // when this tab became the owner (Date.now())
};
window.talo = state;

let wake = null;  // ends the program's current key wait

// The status line under the screen: a message in both languages, or none.
function show(m) {
  status.replaceChildren(...(m ? inBothLanguages(m, 'div') : []));
}

// A message as two elements: Persian right to left, English left to right.
function inBothLanguages(m, tag) {
  return [['fa', 'rtl'], ['en', 'ltr']].map(([lang, dir]) => {
    const e = document.createElement(tag);
    e.lang = lang;
    e.dir = dir;
    e.textContent = m[lang];
    return e;
  });
}

// A notice over the page: the message in both languages and its buttons
// ([message, action] pairs).
function notice(m, buttons = []) {
  noticeBox.replaceChildren(...inBothLanguages(m, 'p'));
  for (const [label, action] of buttons) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = `${label.fa} · ${label.en}`;
    b.addEventListener('click', action);
    noticeBox.appendChild(b);
  }
  noticeBox.hidden = false;
  state.notice = m.en;
}

function clearNotice() {
  noticeBox.hidden = true;
  state.notice = null;
}

// Something the program cannot go on without.
function fail(m) {
  state.stopped = true;
  show(null);
  notice(m);
}

// Holds the program here for good: its key reads never return and it
// writes nothing more.
function hold() {
  state.stopped = true;
  if (wake) wake();
}

const bridge = {
  present(ptr) {
    view.show(Module.HEAPU8, ptr);
  },
  takeKey() {
    return state.queue.length && !state.stopped ? state.queue.shift() : -1;
  },
  waitKey(timeoutMs) {
    if (state.firstKeyWaitMs === null) {
      state.firstKeyWaitMs = performance.now();
      show(null);
      controls.disabled = false;
      const letters = Module.UTF8ToString(Module._web_letter_keys());
      keyBar.setLetters(letters);
      setLetterKeys(letters);
    }
    if (state.stopped) return new Promise(() => {});
    keyBar.keyRead(view.cursorVisible);
    ++state.keyWaits;
    state.waiting = true;
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        wake = null;
        state.waiting = false;
        resolve();
      };
      const timer = setTimeout(done, timeoutMs);
      wake = done;
    });
  },
  speaker(tMs, hz) {
    speaker.change(tMs, hz);
  },
  stageRunning(running) {
    state.stageRunning = running;
  },
  driveMounted(error) {
    state.driveLasting = !error;
    if (error) {
      console.warn('drive C: could not be read from IndexedDB; results last only as long as the page', error);
      notice(messages.noStorage, [[messages.understood, clearNotice]]);
    }
  },
  mayWrite() {
    return state.driveLasting && !state.stopped && state.owner.mayWrite();
  },
  writing(written) {
    state.writes.push(Date.now());
    state.writing = true;
    state.pendingWrite = written.then(() => { state.writing = false; });
  },
  classEvent(fields) {
    if (state.outbox && !state.stopped) state.outbox.add(fields);
  },
  driveSynced(error) {
    ++state.syncs;
    if (error) {
      ++state.syncErrors;
      console.warn('drive C: could not be written to IndexedDB', error);
      notice(messages.writeFailed, [[messages.understood, clearNotice]]);
    }
  },
  ended(exitStatus) {
    state.exitStatus = exitStatus;
    controls.disabled = true;
    show(messages.ended);
  },
};

// Closing the tab, reloading it or leaving the page while a quiz stage
// runs: the browser's own prompt asks first (its words are the browser's).
window.addEventListener('beforeunload', (ev) => {
  if (!state.stageRunning || state.stopped) return;
  ev.preventDefault();
  ev.returnValue = '';
});

function send(codes) {
  speaker.start();
  state.queue.push(...codes);
  if (wake) wake();
}

window.addEventListener('keydown', (ev) => {
  if (ev.isComposing) return;  // an input method's own keys
  if (ev.target instanceof HTMLButtonElement && (ev.code === 'Enter' || ev.code === 'Space')) return;
  const codes = eventCodes(ev, view.cursorVisible);
  if (!codes) return;
  ev.preventDefault();
  // A real keyboard: the key bar is not needed (its toggle brings it back).
  if (ev.isTrusted && keyBar.shown && keyBar.auto) keyBar.shown = false;
  send(codes);
});

// A click, a tap or the wheel on the screen: the program's side makes it
// the keys of the screen's target there when its turn comes.
watchPointer(canvas, (event, col, row) => {
  const code = Module._web_pointer_code(event, col, row);
  if (code >= 0) send([code]);
});

function animate(now) {
  view.frame(now);
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);

// ---- Key bar ---------------------------------------------------------------

const keyBar = new KeyBar(document.getElementById('keybar'), send);
keyBar.auto = wantsKeyBar();
keyBar.shown = keyBar.auto;

// ---- The register out and in -------------------------------------------------

const controls = {
  element: document.getElementById('controls'),
  set disabled(off) {
    for (const b of this.element.querySelectorAll('button.register')) b.disabled = off;
  },
};

function registerPath() {
  return Module.UTF8ToString(Module._web_register_path());
}

function download(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

function registerBytes() {
  const path = registerPath();
  try {
    return Module.FS.readFile(path);
  } catch {
    return null;
  }
}

function saveRegister() {
  const bytes = registerBytes();
  if (!bytes) return show(messages.noRegister);
  download('bazkhany.fil', new Blob([bytes], { type: 'application/octet-stream' }));
}

function saveCsv() {
  const bytes = registerBytes();
  if (!bytes) return show(messages.noRegister);
  const ptr = Module._malloc(bytes.length || 1);
  Module.HEAPU8.set(bytes, ptr);
  // The register tool's CSV, without the example records.  The bytes as
  // they are: a text decoder would drop the byte-order mark.
  const csvAt = Module._web_register_csv(ptr, bytes.length, 0);
  const csv = Module.HEAPU8.slice(csvAt, csvAt + Module._web_register_csv_bytes());
  Module._free(ptr);
  download('bazkhany.csv', new Blob([csv], { type: 'text/csv;charset=utf-8' }));
}

// Replaces the register with a file's bytes, then starts the program
// afresh on it (a quiz under way is left: its next write would land in a
// file it does not know).
async function loadRegister(file) {
  // Refused before a byte is read: a file larger than any register would
  // hold the page up while it is read, and could not be one.
  const bytesMost = Module._web_register_bytes_most();
  if (file.size > bytesMost) return show(messages.tooLarge(file.name, bytesMost));
  const bytes = new Uint8Array(await file.arrayBuffer());
  const recordBytes = Module._web_record_bytes();
  if (bytes.length === 0 || bytes.length % recordBytes !== 0) return show(messages.notRegister(file.name, recordBytes));
  if (state.writing) return show(messages.busyWriting);
  if (!confirm(text(messages.confirmLoad(file.name, state.driveLasting)))) return undefined;
  // The dialog held this tab up: another may have taken the register meanwhile.
  if (!(await state.owner.ensure())) return undefined;
  const path = registerPath();
  const put = () => {
    Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    Module.FS.writeFile(path, bytes);
  };
  if (!state.driveLasting) {
    // Without IndexedDB a reload would lose it: the program goes on, and
    // its results screen reads the file anew.
    put();
    return show(messages.loadedForNow);
  }
  hold();
  await state.pendingWrite;
  put();
  const error = await new Promise((resolve) => Module.FS.syncfs(false, resolve));
  if (error) return notice(messages.writeFailed);
  location.reload();
  return undefined;
}

function controlButton(m, action, register = true) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = `${m.fa} · ${m.en}`;
  if (register) b.className = 'register';
  b.addEventListener('pointerdown', (ev) => ev.preventDefault());
  b.addEventListener('click', action);
  controls.element.appendChild(b);
  return b;
}

{
  const picker = document.createElement('input');
  picker.type = 'file';
  picker.hidden = true;
  picker.addEventListener('change', () => {
    const [file] = picker.files;
    picker.value = '';
    if (file) loadRegister(file);
  });
  controls.element.appendChild(picker);
  controlButton(messages.saveRegister, saveRegister).id = 'save-register';
  controlButton(messages.saveCsv, saveCsv).id = 'save-csv';
  controlButton(messages.loadRegister, () => picker.click()).id = 'load-register';
  controlButton(messages.keys, () => { keyBar.shown = !keyBar.shown; keyBar.auto = false; }, false).id = 'toggle-keys';
  controls.disabled = true;
}

// ---- Loading the program -------------------------------------------------------

function fromBase64(b64) {
  const s = atob(b64);
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
  return bytes;
}

// The program's three files: from inside the offline file, or fetched
// from beside the page.  A file that cannot be had is named.
async function programFiles() {
  if (offline) {
    return { script: offline.script(), wasm: fromBase64(offline.wasm), data: fromBase64(offline.data).buffer };
  }
  const fetched = {};
  for (const [key, name] of [['wasm', 'talo.wasm'], ['data', 'talo.data']]) {
    try {
      const response = await fetch(name);
      if (!response.ok) throw new Error(`${response.status}`);
      fetched[key] = await response.arrayBuffer();
    } catch (e) {
      console.warn(`${name} could not be loaded`, e);
      fail(messages.missingFile(name, location.protocol === 'file:'));
      return null;
    }
  }
  return { script: null, wasm: new Uint8Array(fetched.wasm), data: fetched.data };
}

async function loadProgram() {
  const files = await programFiles();
  if (!files) return;
  window.Module = {
    talo: bridge,
    wasmBinary: files.wasm,
    getPreloadedPackage: () => files.data,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    setStatus: () => {},
    onAbort: (what) => fail(messages.stopped(String(what))),
  };
  const script = document.createElement('script');
  if (files.script !== null) {
    script.textContent = files.script;
  } else {
    script.src = 'talo.js';
    script.onerror = () => fail(messages.missingFile('talo.js', location.protocol === 'file:'));
  }
  document.body.appendChild(script);
}

// A program error that escapes before the program is up: said on the page.
window.addEventListener('error', (ev) => {
  if (state.firstKeyWaitMs === null && !state.stopped) fail(messages.stopped(ev.message));
});

// A write-back held back while this tab's ownership was confirmed again.
function syncDrive() {
  if (!bridge.mayWrite()) return;
  const written = new Promise((resolve) => Module.FS.syncfs(false, resolve));
  bridge.writing(written);
  written.then((error) => bridge.driveSynced(error));
}

// Another tab takes over: let the last write finish and stop here.
async function handOver() {
  hold();
  await state.pendingWrite;
  state.ownership = 'handed over';
  controls.disabled = true;
  notice(messages.takenOver, [[messages.takeBack, () => {
    sessionStorage.setItem('talo-take-over', '1');
    location.reload();
  }]]);
}

async function start() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(messages.noWasm);
    return;
  }
  show(messages.loading);
  const ownership = new Ownership('talo-register', handOver, { onRegained: syncDrive });
  state.owner = ownership;
  if (!(await ownership.claim())) {
    state.ownership = 'waiting';
    show(null);
    notice(messages.busy, [[messages.takeOver, () => ownership.takeOver()]]);
    if (sessionStorage.getItem('talo-take-over')) ownership.takeOver();
    await ownership.whenOwned;
    clearNotice();
  }
  sessionStorage.removeItem('talo-take-over');
  state.ownership = 'owner';
  const className = classOfPage(location, offline);
  if (className !== null) state.outbox = new Outbox(className);
  state.ownedAt = Date.now();
  await loadProgram();
}

start();
