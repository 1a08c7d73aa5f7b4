// One tab owns the register: of the tabs of one page (the served page, or
// the offline file) only the owner runs the program and writes drive C:
// to IndexedDB.  Never two owners, whatever the timing: an owner held up
// (its own dialog, a frozen or throttled tab) loses nothing and writes
// nothing once another tab has taken over.
//
// Web Locks, where the browser has them: the owner holds the lock while it
// runs; another tab finds it taken and queues for it, so that it starts by
// itself once the owner is gone, and may ask the owner to stop (a message
// on a BroadcastChannel).  The owner then lets its last write finish,
// stops its program and lets the lock go.  A held-up owner keeps the lock.
//
// Without Web Locks (or where they are refused, as on some file://
// origins): a lease in localStorage, { owner, epoch, until }.  The owner
// renews it every heartbeatMs for leaseMs.  Another tab takes it when it
// is free (handed over), or when it has expired and is found expired and
// unchanged again leaseMs later (an owner held up that long has not
// renewed it); a claim is written, then read back settleMs later, so that
// of two tabs claiming at once both see the same winner.  The owner writes
// only while its own lease, read afresh, is whole and was confirmed within
// leaseMs - heartbeatMs; an owner that lapsed (held up past that) waits
// leaseMs (what it read while held up may be stale), then claims its lease
// again the same way, and stops when another has it.
// So a write of the old owner starts at least leaseMs before a new owner
// can claim, and once a new owner holds the lease the old one never
// starts another.
//
// Without localStorage either there is no IndexedDB to share, and the tab
// owns its own register.

export const leaseMs = 3000;
export const heartbeatMs = 1000;
export const settleMs = 500;

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

function storage() {
  try {
    const s = window.localStorage;
    const probe = '__talo_probe__';
    s.setItem(probe, '1');
    s.removeItem(probe);
    return s;
  } catch {
    return null;
  }
}

export class Ownership {
  // name: the lock's, the channel's and the lease's name.  onRelease():
  // called on the owner when another tab takes over; it stops the program
  // and resolves once the last write is done.  options.onRegained(): called
  // when a lapsed owner has its lease again after a write it held back.
  constructor(name, onRelease, options = {}) {
    this.name = name;
    this.onRelease = onRelease;
    this.onRegained = options.onRegained ?? (() => {});
    this.id = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
    this.owned = false;
    this.unlock = null;        // lets the held lock go
    this.granted = null;       // resolves the wait for ownership
    this.mode = null;          // 'locks', 'lease' or 'alone'
    this.epoch = 0;            // lease mode: the epoch of the lease held
    this.confirmedAt = 0;      // lease mode: when the lease was last read back as ours
    this.heartbeat = null;
    this.watcher = null;
    this.ensuring = null;      // lease mode: a claim again under way
    this.releasing = false;
    this.store = null;
    this.leaseKey = `${name}:lease`;
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null;
    if (this.channel) this.channel.onmessage = (ev) => this.heard(ev.data);
    this.whenOwned = new Promise((resolve) => { this.granted = resolve; });
  }

  post(message) {
    this.channel?.postMessage({ ...message, from: this.id });
  }

  // Resolves true when this tab owns the register now, false when another
  // tab does (then whenOwned resolves once it is handed over).
  async claim() {
    if (navigator.locks && typeof navigator.locks.request === 'function') {
      try {
        if (await this.lock({ ifAvailable: true })) return true;
        this.mode = 'locks';
        this.lock({}).then(() => this.granted());
        return false;
      } catch (e) {
        console.warn('Web Locks refused; tabs are kept apart by a lease', e);
      }
    }
    this.store = storage();
    if (!this.store) {
      this.mode = 'alone';
      this.own();
      return true;
    }
    this.mode = 'lease';
    if (await this.tryLease()) return true;
    this.watch();
    return false;
  }

  // Web Locks: resolves true when the lock is held (and keeps it until
  // unlock), false when options.ifAvailable found it taken.
  lock(options) {
    return new Promise((resolve, reject) => {
      navigator.locks.request(this.name, options, (held) => {
        if (!held) {
          resolve(false);
          return undefined;
        }
        this.mode = 'locks';
        this.own();
        resolve(true);
        return new Promise((r) => { this.unlock = r; });
      }).catch(reject);
    });
  }

  own() {
    this.owned = true;
    this.granted();
  }

  // ---- The lease ------------------------------------------------------------

  readLease() {
    try {
      const l = JSON.parse(this.store.getItem(this.leaseKey));
      return l && typeof l.epoch === 'number' ? l : null;
    } catch {
      return null;
    }
  }

  writeLease(lease) {
    this.store.setItem(this.leaseKey, JSON.stringify(lease));
  }

  ours(l) {
    return l !== null && l.owner === this.id && l.epoch === this.epoch;
  }

  // Writes a claim of epoch and reads it back settleMs later: true when it
  // stands.
  async stake(epoch) {
    this.writeLease({ owner: this.id, epoch, until: Date.now() + leaseMs });
    await sleep(settleMs);
    const l = this.readLease();
    return l !== null && l.owner === this.id && l.epoch === epoch;
  }

  // Takes the lease when it is free, or expired and still so leaseMs later.
  async tryLease() {
    for (;;) {
      const l = this.readLease();
      if (l && l.owner && l.until > Date.now()) return false;
      if (l && l.owner) {
        // Expired but not handed over: its owner may only be held up.
        await sleep(leaseMs);
        const again = this.readLease();
        if (JSON.stringify(again) !== JSON.stringify(l)) continue;
      }
      const epoch = (l?.epoch ?? 0) + 1;
      if (!(await this.stake(epoch))) return false;
      this.epoch = epoch;
      this.confirmedAt = Date.now();
      this.own();
      this.heartbeat = setInterval(() => this.beat(), heartbeatMs);
      // A tab closed hands the lease over at once.
      window.addEventListener('pagehide', () => {
        if (this.owned && this.ours(this.readLease())) this.writeLease({ owner: null, epoch: this.epoch, until: 0 });
      });
      return true;
    }
  }

  // A waiting tab looks at the lease until it can take it.
  watch() {
    if (this.watcher) return;
    let trying = false;
    this.watcher = setInterval(async () => {
      if (trying || this.owned) return;
      trying = true;
      if (await this.tryLease()) {
        clearInterval(this.watcher);
        this.watcher = null;
      }
      trying = false;
    }, heartbeatMs);
  }

  beat() {
    if (!this.owned) return;
    if (Date.now() - this.confirmedAt >= leaseMs - heartbeatMs) {
      this.ensure();
      return;
    }
    const l = this.readLease();
    if (!this.ours(l)) {
      this.lost();
      return;
    }
    this.writeLease({ owner: this.id, epoch: this.epoch, until: Date.now() + leaseMs });
    this.confirmedAt = Date.now();
  }

  // Resolves true when this tab still owns the register: at once while its
  // lease is fresh, else after claiming it again (false, and the program
  // stopped, when another tab has it).
  ensure() {
    if (!this.owned) return Promise.resolve(false);
    if (this.mode !== 'lease' || this.fresh()) return Promise.resolve(true);
    if (!this.ensuring) {
      this.ensuring = (async () => {
        // What this tab reads of the lease just after being held up may be
        // older than what other tabs wrote meanwhile: it waits as long as a
        // newcomer would before it writes, and reads again.
        await sleep(leaseMs);
        const l = this.readLease();
        const stands = this.ours(l) && (await this.stake(this.epoch));
        this.ensuring = null;
        if (!stands) {
          this.lost();
          return false;
        }
        this.confirmedAt = Date.now();
        return true;
      })();
    }
    return this.ensuring;
  }

  fresh() {
    return Date.now() - this.confirmedAt < leaseMs - heartbeatMs && this.ours(this.readLease());
  }

  // Whether the program may write drive C: now.  A lapsed owner holds the
  // write back, claims its lease again and writes it then.
  mayWrite() {
    if (!this.owned || this.releasing) return false;
    if (this.mode !== 'lease' || this.fresh()) return true;
    this.ensure().then((ok) => { if (ok) this.onRegained(); });
    return false;
  }

  // Another tab has the lease: stop here.
  async lost() {
    if (!this.owned) return;
    this.owned = false;
    clearInterval(this.heartbeat);
    this.heartbeat = null;
    await this.onRelease();
  }

  // ---- Handing over ---------------------------------------------------------

  // Asks the owner to stop; whenOwned resolves once it has (or, in lease
  // mode, once its lease has run out).
  takeOver() {
    if (this.owned) return;
    this.post({ type: 'release' });
    if (this.mode === 'lease') this.watch();
  }

  async heard(m) {
    if (m.type !== 'release' || !this.owned || this.releasing) return;
    this.releasing = true;
    await this.onRelease();
    this.owned = false;
    clearInterval(this.heartbeat);
    this.heartbeat = null;
    if (this.mode === 'lease' && this.ours(this.readLease())) this.writeLease({ owner: null, epoch: this.epoch, until: 0 });
    this.unlock?.();
    this.unlock = null;
    this.releasing = false;
  }
}
