// The PC speaker: a square wave that is on at a frequency or off.  The
// program's speaker changes come with their time on the program's clock;
// they are put on the audio clock at the same distances from each other,
// a little ahead of it, so that tones last what the program asked for
// whatever the page's timers do.  Browsers let a page make sound only after
// a user gesture: start() is called at the first key press.

// A full-scale square wave is harsh; a tenth of it is a PC speaker's
// loudness next to other sounds of a computer.
const volume = 0.1;
// How far ahead of the audio clock changes are placed: more than a timer
// callback's lateness, little enough to go unnoticed.
const leadS = 0.03;
// Tones at 18 Hz or less leave the speaker silent (the PC timer's slowest
// square wave is 1193182 / 65536 = 18.2 Hz).
const silentMaxHz = 18;
// A tone that would start more than this ahead of the audio clock means
// the two clocks have drifted apart: the next tone is placed afresh.
const maxAheadS = 0.25;
// How many changes the log keeps (for the page's tests).
const logLength = 512;

export class Speaker {
  constructor() {
    this.ctx = null;
    this.offsetS = null;  // audio time minus program time, in seconds
    this.on = false;
    this.log = [];        // [audio time s, hz] of the changes placed
  }

  // Called from a key press: make or resume the audio context.
  start() {
    if (!this.ctx) {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return;
      this.ctx = new Ctx();
      this.osc = this.ctx.createOscillator();
      this.osc.type = 'square';
      this.gain = this.ctx.createGain();
      this.gain.gain.value = 0;
      this.osc.connect(this.gain).connect(this.ctx.destination);
      this.osc.start();
    }
    if (this.ctx.state === 'suspended') this.ctx.resume();
  }

  get running() { return !!this.ctx && this.ctx.state === 'running'; }

  // The speaker changed at tMs on the program's clock: on at hz, or off when
  // hz is 0.
  change(tMs, hz) {
    const sounding = hz > silentMaxHz;
    if (!this.running) {
      this.on = false;
      return;
    }
    const now = this.ctx.currentTime;
    const t = tMs / 1000;
    let when = this.offsetS === null ? -1 : t + this.offsetS;
    // A new tone after silence may move the clocks' offset; a change in the
    // middle of a tone keeps it, so the tone keeps its length.
    if (sounding && !this.on && (when < now || when > now + maxAheadS)) {
      this.offsetS = now + leadS - t;
      when = t + this.offsetS;
    }
    if (when < now) when = now;
    const param = this.gain.gain;
    if (sounding) {
      this.osc.frequency.setValueAtTime(hz, when);
      param.setValueAtTime(volume, when);
    } else {
      param.setValueAtTime(0, when);
    }
    this.on = sounding;
    this.log.push([when, sounding ? hz : 0]);
    if (this.log.length > logLength) this.log.shift();
  }
}
