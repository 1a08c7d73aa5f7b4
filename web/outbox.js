// The page's answers and records on their way to the class server: a page
// loaded from /NAME/ of a class server (talo-class) sends every answer the
// quiz scores and every record the program writes to
// /api/v1/NAME/events, as the native program does.  What the server has
// not acknowledged is kept in the browser's localStorage and sent again,
// in order, whenever the server can be reached, after a reload too; the
// server acknowledges a repeat without storing it twice.
//
// The device is this browser: its id (picked once, "web-" and 32 hex
// digits) and its next sequence number are kept under one key for every
// class; each class's waiting events under a key of their own.  The
// single-file page and a page served anywhere else send nothing.

const deviceKey = 'talo-device';
const outboxKey = (name) => `talo-outbox:${name}`;
const batchEventsMost = 500;   // the server takes at most 500 events a body
const retryFirstMs = 1000;
const retryMostMs = 15000;

// The class of a page at /NAME/ (or /NAME/index.html), or null.
export function classOfPage(loc, offline) {
  if (offline || (loc.protocol !== 'http:' && loc.protocol !== 'https:')) return null;
  const m = /^\/([^/]+)\/(?:index\.html)?$/.exec(loc.pathname);
  if (!m) return null;
  try {
    return decodeURIComponent(m[1]);
  } catch {
    return null;
  }
}

function newDeviceId() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return 'web-' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function readJson(key) {
  try {
    return JSON.parse(localStorage.getItem(key) || 'null');
  } catch {
    return null;
  }
}

export class Outbox {
  constructor(className, fetchFn = (...a) => fetch(...a)) {
    this.className = className;
    this.fetch = fetchFn;
    this.url = `/api/v1/${encodeURIComponent(className)}/events`;
    this.sending = false;
    this.retryMs = retryFirstMs;
    this.timer = null;
    this.acknowledged = 0;  // events acknowledged since the page started
    this.failures = 0;
    this.lasting = true;    // localStorage takes what waits
    let device = readJson(deviceKey);
    if (!device || typeof device.id !== 'string' || !Number.isSafeInteger(device.next)) {
      device = { id: newDeviceId(), next: 1 };
    }
    this.device = device;
    const pending = readJson(outboxKey(className));
    this.pending = Array.isArray(pending) ? pending.filter((e) => e && Number.isSafeInteger(e.seq)) : [];
    // Never a number again that an event kept here already has.
    for (const e of this.pending) this.device.next = Math.max(this.device.next, e.seq + 1);
    this.save();
    addEventListener('online', () => this.sendSoon(0));
    this.sendSoon(0);
  }

  save() {
    try {
      localStorage.setItem(deviceKey, JSON.stringify(this.device));
      localStorage.setItem(outboxKey(this.className), JSON.stringify(this.pending));
      this.lasting = true;
    } catch (e) {
      // Kept in the page only (storage full or refused): still sent.
      if (this.lasting) console.warn('the answers waiting for the class server are not kept in the browser', e);
      this.lasting = false;
    }
  }

  // fields: the event's JSON members after its seq, from the program.
  add(fields) {
    const event = { seq: this.device.next, ...JSON.parse(`{${fields}}`) };
    this.device.next += 1;
    this.pending.push(event);
    this.save();
    if (!this.timer && !this.sending) this.sendSoon(0);
  }

  get waiting() {
    return this.pending.length;
  }

  sendSoon(ms) {
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.send();
    }, ms);
  }

  async send() {
    if (this.sending || !this.pending.length) return;
    this.sending = true;
    const batch = this.pending.slice(0, batchEventsMost);
    let ok = false;
    try {
      const response = await this.fetch(this.url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ device: this.device.id, events: batch }),
      });
      if (response.ok) {
        const answer = await response.json();
        const stored = new Set(Array.isArray(answer.stored) ? answer.stored : []);
        const before = this.pending.length;
        this.pending = this.pending.filter((e) => !stored.has(e.seq));
        this.acknowledged += before - this.pending.length;
        this.save();
        ok = stored.size > 0;
      } else if (response.status === 400) {
        console.warn('the class server refused the answers', await response.text());
      }
    } catch (e) {
      // Not reached: tried again later.
    }
    this.sending = false;
    if (ok) {
      this.retryMs = retryFirstMs;
      if (this.pending.length) this.sendSoon(0);
    } else {
      ++this.failures;
      this.sendSoon(this.retryMs);
      this.retryMs = Math.min(this.retryMs * 2, retryMostMs);
    }
  }
}
