// The mouse, the pen and touch on the screen's canvas: a click or a tap on
// a cell, a turn of the wheel, a stroke of a finger up or down.  Each goes
// to the program's keyboard queue in its turn, as a pointer code that the
// program's side turns into the keys the screen gives that cell
// (web_pointer_code in backend.cpp); a click on no target is nothing.

// The events as the program's side counts them (pf::Pointer).
const click = 0, wheelUp = 1, wheelDown = 2;
const cols = 80, rows = 25;
// A stroke longer than two text rows turns the wheel instead of clicking.
// A wheel that counts in pixels turns one step for this many (a mouse's
// notch gives 100 in Chromium, a touchpad many small turns); one that
// counts in lines or pages (Firefox's mouse) one step a turn.
const strokeRows = 2;
const wheelStepPx = 100;

// The cell (from 1) under a point of the canvas on the page, or null
// outside it.
export function cellAt(rect, x, y) {
  if (rect.width <= 0 || rect.height <= 0) return null;
  const col = Math.floor((x - rect.left) / rect.width * cols) + 1;
  const row = Math.floor((y - rect.top) / rect.height * rows) + 1;
  return col >= 1 && col <= cols && row >= 1 && row <= rows ? { col, row } : null;
}

// send(event, col, row) hands one pointer event on.
export function watchPointer(canvas, send) {
  // The canvas takes the strokes itself: no scrolling or zooming of the
  // page under a finger that turns the pages.
  canvas.style.touchAction = 'none';
  let down = null;
  canvas.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0) return;
    down = { x: ev.clientX, y: ev.clientY, id: ev.pointerId };
  });
  canvas.addEventListener('pointercancel', () => { down = null; });
  canvas.addEventListener('pointerup', (ev) => {
    if (!down || ev.pointerId !== down.id) return;
    const start = down;
    down = null;
    ev.preventDefault();
    const rect = canvas.getBoundingClientRect();
    const cell = cellAt(rect, start.x, start.y);
    if (!cell) return;
    const stroke = (ev.clientY - start.y) / rect.height * rows;
    const event = stroke < -strokeRows ? wheelDown : stroke > strokeRows ? wheelUp : click;
    send(event, cell.col, cell.row);
  });
  let wheelPx = 0;
  canvas.addEventListener('wheel', (ev) => {
    ev.preventDefault();
    if (ev.deltaY === 0) return;
    wheelPx += ev.deltaMode === 0 ? ev.deltaY : Math.sign(ev.deltaY) * wheelStepPx;
    const cell = cellAt(canvas.getBoundingClientRect(), ev.clientX, ev.clientY);
    for (; Math.abs(wheelPx) >= wheelStepPx; wheelPx -= Math.sign(wheelPx) * wheelStepPx)
      if (cell) send(wheelPx < 0 ? wheelUp : wheelDown, cell.col, cell.row);
  }, { passive: false });
}
