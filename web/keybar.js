// A bar of keys for a device without a keyboard: the keys the program
// uses, and while it shows its text cursor (the name entry) the Persian
// letters of its key table.  A touch sends the key codes the same key of a
// keyboard gives (keys.js), so the program cannot tell the two apart.
import { keyCodes } from './keys.js';

// [label, physical key] in the order of the bar.
const keys = [
  ['Esc', 'Escape'], ['F3', 'F3'], ['F4', 'F4'], ['Ins', 'Insert'],
  ['PgUp', 'PageUp'], ['PgDn', 'PageDown'],
  ['1', 'Digit1'], ['2', 'Digit2'], ['3', 'Digit3'], ['4', 'Digit4'],
  ['←', 'ArrowLeft'], ['↑', 'ArrowUp'], ['↓', 'ArrowDown'], ['→', 'ArrowRight'],
  ['⌫', 'Backspace'], ['Space', 'Space'], ['Enter', 'Enter'],
];

// No physical key seen yet, and the device has touch points or a coarse
// pointer: the bar is shown until a real key is pressed.
export function wantsKeyBar() {
  const coarse = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
  return coarse || navigator.maxTouchPoints > 0;
}

export class KeyBar {
  // element: the bar's container; send(codes): queues key codes for the program.
  constructor(element, send) {
    this.element = element;
    this.send = send;
    this.letters = document.createElement('div');
    this.letters.className = 'letters';
    this.letters.dir = 'rtl';
    this.letters.hidden = true;
    const main = document.createElement('div');
    main.className = 'keys';
    for (const [label, code] of keys) main.appendChild(this.button(label, keyCodes({ code }), code));
    element.append(this.letters, main);
  }

  button(label, codes, name) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.key = name;
    // The button must not keep the focus: Space and Enter on a keyboard
    // would press it again.
    b.addEventListener('pointerdown', (ev) => ev.preventDefault());
    b.addEventListener('click', () => this.send(codes));
    return b;
  }

  // "code letter" lines of the platform's letter table, in the order of
  // the Persian keyboard's rows: one button for each key, labelled with the
  // first letter that names it (the lam-alef as its two letters).
  setLetters(lines) {
    const shown = new Set();
    for (const line of lines.split('\n')) {
      const [code, letter] = line.split(' ');
      if (!letter || shown.has(code)) continue;
      shown.add(code);
      const label = letter === '\uFEFB' ? '\u0644\u0627' : letter;
      this.letters.appendChild(this.button(label, [Number(code)], `letter-${code}`));
    }
  }

  // The program waits for a key: letters while its text cursor shows.
  keyRead(cursorShown) {
    this.letters.hidden = !cursorShown;
  }

  set shown(on) { this.element.hidden = !on; document.body.classList.toggle('keybar', on); }
  get shown() { return !this.element.hidden; }
}
