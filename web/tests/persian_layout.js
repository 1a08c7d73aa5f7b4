// The standard Persian keyboard, both levels, and the key code the program
// must read for each key in a name (tests/fixtures/persian_layout.txt, which
// the window's and the terminal's tests read too): { code, shiftKey, key,
// want } for each key, want [] for a key that types nothing.
import fs from 'node:fs';
import path from 'node:path';

export function persianLayout(root) {
  return fs.readFileSync(path.join(root, 'tests/fixtures/persian_layout.txt'), 'utf8').split('\n')
    .filter((l) => l.trim() && !l.startsWith('#'))
    .map((l) => {
      const [, code, level, hex, want] = l.trim().split(/\s+/);
      return { code, shiftKey: level === '2', key: String.fromCodePoint(parseInt(hex, 16)),
        want: want === '-' ? [] : [Number(want)] };
    });
}
