// One tab owns the register: of the tabs of one page (the served page, or
// the offline file) only the owner runs the program and writes drive C:
// to IndexedDB.  The owner holds a Web Lock while it runs; another tab
// finds the lock taken, waits for it, and may ask the owner to stop (a
// message on a BroadcastChannel).  The owner then lets its last write
// finish, stops its program and lets the lock go, so that the two never
// write at once.
//
// Where Web Locks are missing (or refused, as on some file:// origins) the
// channel does it alone: a new tab asks who owns the register and owns it
// when nobody answers in time; two tabs that ask at once settle it by
// their ids.  Without a BroadcastChannel either there is no other tab to
// reach, and the tab owns the register.

// How long a new tab waits for an owner's answer on the channel: ample
// for a tab on a busy machine, and paid only where Web Locks are missing.
export const answerWaitMs = 1000;

export class Ownership {
  // name: the lock's and the channel's name.  onRelease(): called on the
  // owner when another tab takes over; it stops the program and resolves
  // once the last write is done.
  constructor(name, onRelease) {
    this.name = name;
    this.onRelease = onRelease;
    this.id = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
    this.owned = false;
    this.unlock = null;        // lets the held lock go
    this.granted = null;       // resolves the wait for ownership
    this.answered = null;      // channel mode: an owner (or an earlier claimer) answered
    this.releasing = null;     // channel mode: the owner has begun to stop for us
    this.mode = null;          // 'locks', 'channel' or 'alone'
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null;
    if (this.channel) this.channel.onmessage = (ev) => this.heard(ev.data);
    // A waiting tab starts by itself once the owner is gone (locks only).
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
        console.warn('Web Locks refused; tabs are kept apart by messages', e);
      }
    }
    if (!this.channel) {
      this.mode = 'alone';
      this.own();
      return true;
    }
    this.mode = 'channel';
    const someone = await this.ask({ type: 'who' }, answerWaitMs);
    if (!someone) {
      this.own();
      return true;
    }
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

  // Channel mode: posts a question and resolves true when an owner (or an
  // earlier claimer) answers within waitMs.
  ask(message, waitMs) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => { this.answered = null; resolve(false); }, waitMs);
      this.answered = () => { clearTimeout(timer); this.answered = null; resolve(true); };
      this.post(message);
    });
  }

  // Asks the owner to stop; whenOwned resolves once it has.
  takeOver() {
    if (this.owned) return;
    this.post({ type: 'release' });
    if (this.mode !== 'channel') return;
    // Channel mode: nobody answering means the owner is gone.
    setTimeout(() => { if (!this.owned && !this.releasing) this.own(); }, answerWaitMs);
  }

  async heard(m) {
    switch (m.type) {
      case 'who':
        if (this.owned) this.post({ type: 'owner' });
        else if (this.answered && m.from > this.id) this.post({ type: 'claiming' });  // the earlier id wins
        break;
      case 'owner':
        this.answered?.();
        break;
      case 'claiming':
        this.answered?.();
        break;
      case 'release':
        if (!this.owned) break;
        this.post({ type: 'releasing', to: m.from });
        await this.onRelease();
        this.owned = false;
        this.unlock?.();
        this.unlock = null;
        this.post({ type: 'released', to: m.from });
        break;
      case 'releasing':
        if (m.to === this.id) this.releasing = true;
        break;
      case 'released':
        if (m.to === this.id && this.mode === 'channel') this.own();
        break;
    }
  }
}
