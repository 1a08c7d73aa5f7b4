// The text screen on a canvas: 80 x 25 cells of 8 x 16 pixels drawn from
// the font in use, in the sixteen colours of the VGA text palette, with
// blinking characters and the blinking underline cursor.  The canvas is
// 640 x 400; the page stretches it to a 4:3 picture, as a VGA monitor shows
// its 400 lines.

const cols = 80, rows = 25, cellW = 8, cellH = 16;
export const width = cols * cellW;    // 640
export const height = rows * cellH;   // 400

// Offsets in the snapshot the program hands over (web/backend.h).
const at = { chars: 0, attrs: 2000, font: 4000, col: 8096, row: 8100, visible: 8104, seq: 8108 };

// The VGA text palette, R G B for colours 0..15.
export const palette = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xAA], [0x00, 0xAA, 0x00], [0x00, 0xAA, 0xAA],
  [0xAA, 0x00, 0x00], [0xAA, 0x00, 0xAA], [0xAA, 0x55, 0x00], [0xAA, 0xAA, 0xAA],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xFF], [0x55, 0xFF, 0x55], [0x55, 0xFF, 0xFF],
  [0xFF, 0x55, 0x55], [0xFF, 0x55, 0xFF], [0xFF, 0xFF, 0x55], [0xFF, 0xFF, 0xFF],
];

// VGA timing: about 70 frames a second at 400 lines; characters with
// attribute bit 7 blink once every 32 frames, the cursor once every 16
// (each half of a cycle shown, half hidden).
const frameMs = 1000 / 70;
const blinkCycleFrames = 32;
const cursorCycleFrames = 16;

// The underline cursor: glyph rows 14 and 15, as mode 3 has it with a
// 16-line font.
const cursorFirstRow = 14, cursorLastRow = 15;

export class ScreenView {
  // steady: no blinking: blinking cells and the cursor stay in their shown
  // phase, as the runner's pictures draw them.
  constructor(canvas, { steady = false } = {}) {
    canvas.width = width;
    canvas.height = height;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.image = this.ctx.createImageData(width, height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.colours = new Uint32Array(16);
    // ImageData is R, G, B, A in memory: a little-endian word is A B G R.
    palette.forEach(([r, g, b], i) => { this.colours[i] = (0xFF << 24 | b << 16 | g << 8 | r) >>> 0; });
    this.steady = steady;
    this.heap = null;
    this.ptr = 0;
    this.dirty = false;
    this.drawnSeq = 0;  // the snapshot sequence number on the canvas
    this.phases = '';
  }

  // A new snapshot at ptr in heap (the program's memory).
  show(heap, ptr) {
    this.heap = heap;
    this.ptr = ptr;
    this.dirty = true;
  }

  get presentedSeq() {
    return this.heap ? new Int32Array(this.heap.buffer, this.ptr + at.seq, 1)[0] : 0;
  }

  // The program shows its text cursor (it does so while a text is typed).
  get cursorVisible() {
    return this.heap ? new Int32Array(this.heap.buffer, this.ptr + at.visible, 1)[0] !== 0 : false;
  }

  // Called every animation frame: draws when the snapshot or a blink phase changed.
  frame(nowMs) {
    if (!this.heap) return;
    const frame = Math.floor(nowMs / frameMs);
    const blinkShown = this.steady || frame % blinkCycleFrames < blinkCycleFrames / 2;
    const cursorShown = this.steady || frame % cursorCycleFrames < cursorCycleFrames / 2;
    const phases = `${blinkShown}${cursorShown}`;
    if (!this.dirty && phases === this.phases) return;
    this.phases = phases;
    this.dirty = false;
    this.draw(blinkShown, cursorShown);
  }

  draw(blinkShown, cursorShown) {
    const h = this.heap, p = this.ptr, px = this.pixels, colours = this.colours;
    const word = new Int32Array(h.buffer, p + at.col, 4);
    const [col, row, visible, seq] = word;
    const cursorCell = visible && cursorShown ? (row - 1) * cols + (col - 1) : -1;
    for (let cell = 0; cell < cols * rows; ++cell) {
      const attr = h[p + at.attrs + cell];
      const fg = colours[attr & 0x0F];
      const bg = colours[(attr >> 4) & 0x07];  // bit 7 blinks; it is no bright background
      const hidden = (attr & 0x80) !== 0 && !blinkShown;
      const glyph = p + at.font + cellH * h[p + at.chars + cell];
      let o = ((cell / cols | 0) * cellH) * width + (cell % cols) * cellW;
      for (let gy = 0; gy < cellH; ++gy, o += width) {
        let bits = hidden ? 0 : h[glyph + gy];
        if (cell === cursorCell && gy >= cursorFirstRow && gy <= cursorLastRow) bits = 0xFF;
        for (let gx = 0; gx < cellW; ++gx) px[o + gx] = bits & (0x80 >> gx) ? fg : bg;
      }
    }
    this.ctx.putImageData(this.image, 0, 0);
    this.drawnSeq = seq;
  }
}
