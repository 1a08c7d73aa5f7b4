// The keyboard as a PC BIOS reads it: a key event, by the physical key it
// came from (event.code) and the Shift, Caps Lock, Ctrl and Alt states, to
// the key codes the program reads.  An extended key gives two codes, 0 and
// its scan code.  Printable keys follow the US layout: the program has its
// own Persian key table on top.  But while a text is typed on a Persian
// layout (as the characters typed tell), a key types what its character
// gives in the program's table, as in the window and the terminal: a letter
// the key of that letter, so a pupil types the letters printed on the keys,
// a digit the digit, an ASCII character itself, anything else nothing.

// Scan codes (set 1) of the keys that have one of their own.
const scan = {
  Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8,
  Digit8: 9, Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15,
  KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24,
  KeyP: 25, BracketLeft: 26, BracketRight: 27, Enter: 28,
  KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38,
  Semicolon: 39, Quote: 40, Backquote: 41, Backslash: 43,
  KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50,
  Comma: 51, Period: 52, Slash: 53, Space: 57,
};

// The characters of the US layout: unshifted, shifted.
const printable = {
  Backquote: '`~', Digit1: '1!', Digit2: '2@', Digit3: '3#', Digit4: '4$', Digit5: '5%',
  Digit6: '6^', Digit7: '7&', Digit8: '8*', Digit9: '9(', Digit0: '0)', Minus: '-_',
  Equal: '=+', BracketLeft: '[{', BracketRight: ']}', Backslash: '\\|', Semicolon: ';:',
  Quote: '\'"', Comma: ',<', Period: '.>', Slash: '/?', Space: '  ',
};

// The extended keys of the editing block: plain, with Ctrl.
const editing = {
  Home: [71, 119], ArrowUp: [72, 141], PageUp: [73, 132], ArrowLeft: [75, 115],
  ArrowRight: [77, 116], End: [79, 117], ArrowDown: [80, 145], PageDown: [81, 118],
  Insert: [82, 146], Delete: [83, 147],
};

// The keypad without Num Lock: the editing keys.
const keypadEditing = {
  Numpad7: 'Home', Numpad8: 'ArrowUp', Numpad9: 'PageUp', Numpad4: 'ArrowLeft',
  Numpad6: 'ArrowRight', Numpad1: 'End', Numpad2: 'ArrowDown', Numpad3: 'PageDown',
  Numpad0: 'Insert', NumpadDecimal: 'Delete',
};
const keypadChars = {
  Numpad0: '0', Numpad1: '1', Numpad2: '2', Numpad3: '3', Numpad4: '4', Numpad5: '5',
  Numpad6: '6', Numpad7: '7', Numpad8: '8', Numpad9: '9', NumpadDecimal: '.',
  NumpadAdd: '+', NumpadSubtract: '-', NumpadMultiply: '*', NumpadDivide: '/',
};

// Function keys F1..F10 are scan codes 59..68; with Shift, Ctrl and Alt
// the BIOS gives 84.., 94.. and 104...  F11 and F12 stay with the browser
// (full screen, developer tools): the program uses neither.
const f1Scan = 59, f1Shift = 84, f1Ctrl = 94, f1Alt = 104;

// Alt with a digit row key: 120 (Alt+1) .. 129 (Alt+0), 130 Alt+-, 131 Alt+=.
const altRow = { Digit1: 120, Digit2: 121, Digit3: 122, Digit4: 123, Digit5: 124, Digit6: 125,
  Digit7: 126, Digit8: 127, Digit9: 128, Digit0: 129, Minus: 130, Equal: 131 };

// Ctrl with a punctuation key: the ASCII control codes a PC gives.
const ctrlChars = { BracketLeft: 27, Backslash: 28, BracketRight: 29, Space: 32 };

const enc = (s) => s.charCodeAt(0);

// The program's key for each Persian letter it types: "code letter" lines
// of the platform's one table (platform/keymap.h), set once the program
// runs.
const letterKeys = new Map();
export function setLetterKeys(lines) {
  letterKeys.clear();
  for (const line of lines.split('\n')) {
    const [code, letter] = line.split(' ');
    if (letter && !letterKeys.has(letter)) letterKeys.set(letter, Number(code));
  }
}
export const letterKey = (letter) => letterKeys.get(letter);

// A character only a Persian layout types (Arabic script, its joiners and
// direction marks), as platform/keymap.h tells it.
const persianLayoutChar = (u) => (u >= 0x600 && u <= 0x6FF) || (u >= 0xFB50 && u <= 0xFDFF) ||
  (u >= 0xFE70 && u <= 0xFEFF) || (u >= 0x200C && u <= 0x200F);

// Whether the keys come from a Persian layout, as the characters typed
// tell: one only a Persian layout types says so, a Latin letter says not.
let persianLayout = false;
export function resetLayoutGuess() { persianLayout = false; }

// What a character typed on a Persian layout types in the program.
function persianLayoutKey(ch) {
  const u = ch.codePointAt(0);
  if (u < 0x80) return [u];
  if (letterKeys.has(ch)) return [letterKeys.get(ch)];
  if (u >= 0x6F0 && u <= 0x6F9) return [0x30 + u - 0x6F0];
  if (u >= 0x660 && u <= 0x669) return [0x30 + u - 0x660];
  return [];
}

// The state a key event carries: { code, key, shiftKey, ctrlKey, altKey,
// metaKey, capsLock, numLock }; typing: a text is typed (the program shows
// its text cursor).  Null when the key gives the program nothing (a
// modifier alone, a key with the system key, an unknown key): the browser
// keeps such keys.  An empty list: a key the program ignores.
export function keyCodes(k, typing = false) {
  const { code } = k;
  const shift = !!k.shiftKey, ctrl = !!k.ctrlKey, alt = !!k.altKey;
  if (k.metaKey) return null;
  const typed = typeof k.key === 'string' && [...k.key].length === 1 ? k.key : null;
  if (typing && typed && !ctrl && !alt && (code in printable || /^Key[A-Z]$/.test(code) || /^Digit/.test(code))) {
    const u = typed.codePointAt(0);
    if (persianLayoutChar(u)) persianLayout = true;
    else if (/^[A-Za-z]$/.test(typed)) persianLayout = false;
    if (persianLayout) return persianLayoutKey(typed);
  }
  if (!ctrl && !alt && letterKeys.has(k.key)) return [letterKeys.get(k.key)];

  const fn = /^F([1-9]|10)$/.exec(code);
  if (fn) {
    const n = Number(fn[1]) - 1;
    return [0, (alt ? f1Alt : ctrl ? f1Ctrl : shift ? f1Shift : f1Scan) + n];
  }

  let key = code;
  if (key in keypadEditing && !k.numLock) key = keypadEditing[key];
  if (key in editing) return [0, editing[key][ctrl ? 1 : 0]];
  if (key in keypadChars) return [enc(keypadChars[key])];

  if (alt) {
    if (key in altRow) return [0, altRow[key]];
    if (/^Key[A-Z]$/.test(key) || key === 'Escape' || key === 'Backspace' || key === 'Enter' || key === 'Tab')
      return [0, scan[key]];
    return null;
  }

  switch (key) {
    case 'Enter': case 'NumpadEnter': return [ctrl ? 10 : 13];
    case 'Escape': return [27];
    case 'Backspace': return [ctrl ? 127 : 8];
    case 'Tab': return ctrl ? null : shift ? [0, 15] : [9];
  }

  const letter = /^Key([A-Z])$/.exec(key);
  if (letter) {
    if (ctrl) return [enc(letter[1]) - 64];
    const upper = shift !== !!k.capsLock;
    return [enc(upper ? letter[1] : letter[1].toLowerCase())];
  }

  if (key in printable) {
    if (ctrl) {
      if (key in ctrlChars) return [ctrlChars[key]];
      if (key === 'Digit2') return [0, 3];   // Ctrl+@ is NUL: the BIOS gives it as 0, 3
      if (key === 'Digit6') return [30];     // Ctrl+^
      if (key === 'Minus') return [31];      // Ctrl+_
      return null;
    }
    return [enc(printable[key][shift ? 1 : 0])];
  }
  return null;
}

// keyCodes for a browser KeyboardEvent.
export function eventCodes(ev, typing = false) {
  return keyCodes({
    code: ev.code, key: ev.key, shiftKey: ev.shiftKey, ctrlKey: ev.ctrlKey, altKey: ev.altKey,
    metaKey: ev.metaKey, capsLock: ev.getModifierState('CapsLock'),
    numLock: ev.getModifierState('NumLock'),
  }, typing);
}
