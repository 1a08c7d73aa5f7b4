// The page around the program: it gives the program (talo.js and
// talo.wasm) its screen, keyboard, speaker and drive C: through the
// object Module.talo, which the browser backend calls.  window.talo shows
// the same state for the page's tests.
//
// ?steady in the address stops the blinking (blinking characters and the
// cursor stay shown), for pictures of the screen.
import { eventCodes } from './keys.js';
import { ScreenView } from './screen.js';
import { Speaker } from './speaker.js';

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const status = document.getElementById('status');
const view = new ScreenView(canvas, { steady: params.has('steady') });
const speaker = new Speaker();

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
};
window.talo = state;

let wake = null;  // ends the program's current key wait

function show(text) {
  status.textContent = text;
}

const bridge = {
  present(ptr) {
    view.show(Module.HEAPU8, ptr);
  },
  takeKey() {
    return state.queue.length ? state.queue.shift() : -1;
  },
  waitKey(timeoutMs) {
    if (state.firstKeyWaitMs === null) {
      state.firstKeyWaitMs = performance.now();
      show('');
    }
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
  driveMounted(error) {
    state.driveLasting = !error;
    if (error) console.warn('drive C: could not be read from IndexedDB; results last only as long as the page', error);
  },
  driveSynced(error) {
    ++state.syncs;
    if (error) {
      ++state.syncErrors;
      console.warn('drive C: could not be written to IndexedDB', error);
    }
  },
  ended(exitStatus) {
    state.exitStatus = exitStatus;
    show('The program has ended. Reload the page to start it again.');
  },
};

window.addEventListener('keydown', (ev) => {
  if (ev.isComposing) return;  // an input method's own keys
  const codes = eventCodes(ev);
  if (!codes) return;
  ev.preventDefault();
  speaker.start();
  state.queue.push(...codes);
  if (wake) wake();
});

function animate(now) {
  view.frame(now);
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);

window.Module = {
  talo: bridge,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  setStatus: (text) => { if (text) show(text); },
  onAbort: (what) => show(`The program stopped: ${what}`),
};
show('Loading…');
const script = document.createElement('script');
script.src = 'talo.js';
script.onerror = () => show('talo.js could not be loaded.');
document.body.appendChild(script);
