// The teacher's pages: the class list (/teacher/), one class's report
// (/teacher/NAME/) and the login (/teacher/login).  Each page is built from
// the server's JSON with DOM calls only: every text that comes from the
// server (names above all, which pupils typed) is set as text, never parsed
// as markup.  The class pages poll every 2 s and redraw when the data has
// changed, keeping the reader's scroll, open question texts and focus.
import { words, stageCount, currentLang, rememberLang, applyLang, num, percent, dateTime, clockTime } from './i18n.js';

const pollIntervalMs = 2000;
// A server that takes longer than this to answer counts as unreachable.
const requestTimeoutMs = 5000;
const svgNS = 'http://www.w3.org/2000/svg';

let lang = currentLang();
let w = words[lang];

// ---- Building the page -------------------------------------------------------

function append(node, children) {
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

// An element: props are attributes (className for class), children are
// nodes or texts.
function el(tag, props, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (value === null || value === undefined || value === false) continue;
    if (key === 'className') node.className = value;
    else if (key === 'onclick') node.addEventListener('click', value);
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  return append(node, children);
}

function svgEl(tag, attrs, ...children) {
  const node = document.createElementNS(svgNS, tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value !== null && value !== undefined) node.setAttribute(key, String(value));
  }
  return append(node, children);
}

// A text of unknown direction (a name, a class, a question) inside a
// sentence of the page's direction.
function bdi(text) {
  return el('bdi', { dir: 'auto' }, text);
}

function pupilName(pupil) {
  return pupil.name ? pupil.name : w.noName;
}

function band(share) {
  if (share === null || share === undefined) return 'none';
  return share < 0.5 ? 'low' : share < 0.75 ? 'mid' : 'high';
}

function classFromPath() {
  const m = location.pathname.match(/^\/teacher\/([^/]+)\/?$/);
  if (!m) return null;
  try {
    return decodeURIComponent(m[1]);
  } catch {
    return null;
  }
}

const encoded = (name) => encodeURIComponent(name);

// ---- The server ----------------------------------------------------------------

// GETs a JSON route; answers { status, body } (body null unless JSON), and
// throws only when the server cannot be reached at all.
async function getJSON(url) {
  const response = await fetch(url, {
    cache: 'no-store', credentials: 'same-origin', headers: { Accept: 'application/json' },
    signal: AbortSignal.timeout(requestTimeoutMs),
  });
  let body = null;
  if ((response.headers.get('Content-Type') || '').includes('json')) {
    try {
      body = await response.json();
    } catch {
      body = null;
    }
  }
  return { status: response.status, body };
}

async function postJSON(url, data) {
  const response = await fetch(url, {
    method: 'POST',
    credentials: 'same-origin',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify(data),
  });
  let body = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  return { status: response.status, body };
}

function toLogin() {
  location.assign(`/teacher/login?next=${encodeURIComponent(location.pathname)}`);
}

// ---- Parts every page has --------------------------------------------------------

const root = el('div', { className: 'page' });
const header = el('header', { className: 'top' });
const status = el('div', { id: 'status', className: 'status', role: 'status', 'aria-live': 'polite' });
const notice = el('div', { id: 'notice', className: 'notice', role: 'status', 'aria-live': 'polite', hidden: true });
const main = el('main', { id: 'report' });
let session = null;

function langButton(redraw) {
  return el('button', {
    type: 'button',
    className: 'lang',
    lang: w.otherLang,
    dir: words[w.otherLang].dir,
    onclick: () => {
      lang = w.otherLang;
      w = words[lang];
      rememberLang(lang);
      applyLang(lang);
      redraw();
    },
  }, w.switchTo);
}

function logoutButton() {
  if (!session || !session.password_set || session.local || !session.authenticated) return null;
  return el('button', {
    type: 'button',
    onclick: async () => {
      await postJSON('/teacher/api/logout', {}).catch(() => null);
      location.assign('/teacher/login');
    },
  }, w.logout);
}

function showNotice(text, kind) {
  notice.hidden = false;
  notice.className = `notice ${kind}`;
  notice.replaceChildren(text);
}

// The status line: the state of the last poll and of the server's store.
function renderStatus(state) {
  const parts = [];
  let kind = 'ok';
  if (state.kind === 'loading') {
    parts.push(w.loading);
    kind = 'wait';
  } else if (state.kind === 'unreachable') {
    parts.push(state.lastOk ? w.unreachable(clockTime(state.lastOk, lang)) : w.unreachableNever);
    kind = 'error';
  } else if (state.kind === 'missing') {
    parts.push(w.noSuchClass);
    kind = 'error';
  } else if (state.kind === 'forbidden') {
    parts.push(w.forbidden);
    kind = 'error';
  } else if (state.store && state.store.ok === false) {
    kind = 'error';
    parts.push(w.storeAway);
    if (state.store.message) parts.push(' (', bdi(state.store.message), ')');
  } else {
    parts.push(w.live(clockTime(state.lastOk, lang)));
  }
  status.className = `status ${kind}`;
  status.dataset.state = state.kind === 'ok' && state.store && state.store.ok === false ? 'store-away' : state.kind;
  status.replaceChildren(el('span', { className: 'dot', 'aria-hidden': 'true' }), ...parts);
}

// Redraws the report, keeping the reader's place: the scroll, which
// question texts are open and which control has the focus.
function keepingPlace(draw) {
  const open = new Set([...main.querySelectorAll('details[open][data-key]')].map((d) => d.dataset.key));
  const focused = document.activeElement && document.activeElement.closest('[data-focus]');
  const focusKey = focused && main.contains(focused) ? focused.dataset.focus : null;
  const x = window.scrollX, y = window.scrollY;
  draw();
  for (const d of main.querySelectorAll('details[data-key]')) if (open.has(d.dataset.key)) d.open = true;
  if (focusKey) {
    const again = [...main.querySelectorAll('[data-focus]')].find((n) => n.dataset.focus === focusKey);
    if (again) again.focus({ preventScroll: true });
  }
  window.scrollTo(x, y);
}

// The page's own confirmation, in the page's language.
function confirmDialog(message, yesText) {
  const yes = el('button', { type: 'button', className: 'danger', value: 'yes' }, yesText);
  const no = el('button', { type: 'button', value: 'no' }, w.cancel);
  const dialog = el('dialog', { className: 'confirm', 'aria-labelledby': 'confirm-title' },
    el('h2', { id: 'confirm-title' }, w.confirmTitle),
    el('p', {}, message),
    el('div', { className: 'buttons' }, yes, no));
  document.body.append(dialog);
  return new Promise((resolve) => {
    const finish = (answer) => {
      dialog.close();
      dialog.remove();
      resolve(answer);
    };
    yes.addEventListener('click', () => finish(true));
    no.addEventListener('click', () => finish(false));
    dialog.addEventListener('cancel', (e) => {
      e.preventDefault();
      finish(false);
    });
    dialog.showModal();
    no.focus();
  });
}

// ---- The class list ------------------------------------------------------------------

function classListPage() {
  let data = null, lastText = null;
  const state = { kind: 'loading', lastOk: null, store: null };

  function drawHeader() {
    document.title = w.reportTitle;
    header.replaceChildren(
      el('h1', {}, w.reportTitle),
      el('nav', { className: 'tools' }, langButton(redraw), logoutButton()));
  }

  function drawList() {
    if (!data) {
      main.replaceChildren();
      return;
    }
    const classes = data.classes || [];
    if (classes.length === 0) {
      main.replaceChildren(el('section', { className: 'empty' },
        el('h2', {}, w.classesHeading),
        el('p', {}, w.noClasses),
        pupilPageAddress('CLASS')));
      return;
    }
    const head = el('tr', {}, [w.className, w.pupilsCount, w.devicesCount, w.answersCount, w.lastActivity]
      .map((text) => el('th', { scope: 'col' }, text)));
    const rows = classes.map((c) => el('tr', {},
      el('th', { scope: 'row' }, el('a', { href: `/teacher/${encoded(c.name)}/`, dir: 'auto' }, c.name)),
      el('td', { className: 'n' }, num(c.pupils, lang)),
      el('td', { className: 'n' }, num(c.devices, lang)),
      el('td', { className: 'n' }, num(c.answers, lang)),
      el('td', {}, c.last_activity ? dateTime(c.last_activity, lang) : w.never)));
    main.replaceChildren(el('section', {},
      el('h2', {}, w.classesHeading),
      el('div', { className: 'scroll' }, el('table', { className: 'classes' }, el('thead', {}, head), el('tbody', {}, rows)))));
  }

  function redraw() {
    drawHeader();
    keepingPlace(drawList);
    renderStatus(state);
  }

  async function poll() {
    try {
      const { status: code, body } = await getJSON('/teacher/api/classes');
      if (code === 401) return toLogin();
      if (code === 403) state.kind = 'forbidden';
      else if (code !== 200 || !body) state.kind = 'unreachable';
      else {
        state.kind = 'ok';
        state.lastOk = new Date();
        state.store = body.store || null;
        const text = JSON.stringify(body.classes);
        if (text !== lastText) {
          lastText = text;
          data = body;
          keepingPlace(drawList);
        }
      }
    } catch {
      state.kind = 'unreachable';
    }
    renderStatus(state);
    setTimeout(poll, pollIntervalMs);
  }

  redraw();
  poll();
}

// Where pupils open a class's page: this address where the teacher is not
// on the machine itself, else the path after one of the addresses that
// talo-class printed at its start (the machine's own name is no use to a pupil).
function pupilPageAddress(name) {
  const path = `/${encoded(name)}/`;
  const local = ['localhost', '127.0.0.1', '[::1]'].includes(location.hostname);
  return [
    el('p', {}, local ? w.pupilsOpenPath : w.pupilsOpen),
    el('p', {}, el('code', { dir: 'ltr' }, local ? path : `${location.origin}${path}`)),
  ];
}

// ---- One class ---------------------------------------------------------------------------

// The pupils table's sortable columns other than the name: a number of each pupil.
const sortKeys = {
  order: (p) => p.order,
  devices: (p) => p.devices,
  stages: (p) => p.stages_done,
  score: (p) => p.score,
  pass_mark: (p) => p.pass_mark,
  finished: (p) => (p.finished ? 1 : 0),
  verdict: (p) => ['not_passed', 'in_progress', 'passed'].indexOf(p.verdict),
};

function classPage() {
  const name = classFromPath();
  let data = null;
  const sort = { key: 'name', dir: 1 };
  const state = { kind: 'loading', lastOk: null, store: null };
  let timer = null;

  const subjectName = (n) => {
    const s = data && (data.subjects || []).find((x) => x.subject === n);
    return s ? (lang === 'fa' ? s.name_fa : s.name_en) || w.subjectN(n) : w.subjectN(n);
  };

  function drawHeader() {
    const title = w.classTitle(name || '');
    document.title = title.map((x) => (typeof x === 'string' ? x : x.textContent)).join('');
    const api = `/teacher/${encoded(name || '')}`;
    const sections = [
      ['pupils', w.pupilsHeading], ['pupil-subjects', w.pupilSubjectsShort],
      ['subjects', w.subjectsHeading], ['difficult', w.difficultHeading], ['questions', w.questionsHeading],
    ];
    header.replaceChildren(
      el('p', { className: 'crumb' }, el('a', { href: '/teacher/' }, w.allClasses)),
      el('h1', {}, title),
      el('nav', { className: 'tools', 'aria-label': w.downloads },
        el('span', { className: 'label' }, `${w.downloads}:`),
        el('a', { href: `${api}/register.csv${lang === 'en' ? '?lang=en' : ''}`, download: '' }, w.registerCsv),
        el('a', { href: `${api}/answers.csv`, download: '' }, w.answersCsv),
        el('a', { href: `${api}/register.fil`, download: '' }, w.registerFil)),
      el('nav', { className: 'tools' },
        el('button', { type: 'button', onclick: () => window.print() }, w.print),
        langButton(redraw),
        el('button', { type: 'button', className: 'danger', onclick: removeClass }, w.removeClass),
        logoutButton()),
      el('nav', { className: 'contents', 'aria-label': w.contents },
        sections.map(([id, text]) => el('a', { href: `#${id}` }, text))));
  }

  function drawReport() {
    if (!data) {
      main.replaceChildren();
      return;
    }
    const pupils = sortedPupils();
    // Every answer given, second attempts too.
    const answers = (data.questions || []).reduce((sum, q) => sum + (q.chosen || []).reduce((a, b) => a + b, 0), 0);
    const summary = el('p', { className: 'summary' }, w.summary(pupils.length, answers),
      el('span', { className: 'print-only' }, w.generated(dateTime(data.generated_at, lang))));
    // Nothing to go to in an empty class.
    for (const nav of header.querySelectorAll('.contents')) nav.hidden = pupils.length === 0;
    if (pupils.length === 0) {
      main.replaceChildren(el('section', { id: 'pupils', className: 'empty', 'aria-labelledby': 'pupils-title' },
        el('h2', { id: 'pupils-title' }, w.pupilsHeading),
        el('p', {}, w.emptyClass),
        pupilPageAddress(name)));
      return;
    }
    // Results records may come before any answer (a device's older quizzes).
    const answered = (data.questions || []).length > 0;
    const none = (id, heading) => el('section', { id, 'aria-labelledby': `${id}-title` },
      el('h2', { id: `${id}-title` }, heading), el('p', { className: 'note' }, w.noQuestionsYet));
    main.replaceChildren(
      summary,
      pupilsSection(pupils),
      pupilSubjectsSection(pupils),
      subjectsSection(),
      answered ? difficultSection() : none('difficult', w.difficultHeading),
      answered ? questionsSection() : none('questions', w.questionsHeading));
  }

  // The pupils in the order the teacher chose by a column head: by name
  // at first, as a class list goes, the quizzes without a name last; a tie
  // by name.
  function sortedPupils() {
    const collator = new Intl.Collator(lang);
    const unnamedLast = (a, b) => (a.name === '') - (b.name === '');
    const names = (a, b) => collator.compare(a.name, b.name);
    const key = sortKeys[sort.key];
    return [...(data.pupils || [])].sort((a, b) => (key
      ? sort.dir * (key(a) - key(b)) || unnamedLast(a, b) || names(a, b)
      : unnamedLast(a, b) || sort.dir * names(a, b)));
  }

  function sortHead(key, text) {
    const current = sort.key === key;
    return el('th', { scope: 'col', 'aria-sort': current ? (sort.dir > 0 ? 'ascending' : 'descending') : null },
      el('button', {
        type: 'button', className: 'sort', 'data-focus': `sort-${key}`,
        onclick: () => {
          sort.dir = current ? -sort.dir : 1;
          sort.key = key;
          keepingPlace(drawReport);
        },
      }, text));
  }

  function pupilsSection(pupils) {
    const head = el('tr', {},
      sortHead('name', w.name), sortHead('order', w.order), sortHead('devices', w.devices),
      sortHead('stages', w.stages), sortHead('score', w.score), sortHead('pass_mark', w.passMark),
      sortHead('finished', w.finished), sortHead('verdict', w.verdict),
      el('th', { scope: 'col' }, w.servers),
      el('th', { scope: 'col', className: 'no-print' }, el('span', { className: 'sr-only' }, w.actions)));
    const rows = pupils.map((p) => el('tr', { 'data-pupil': p.id },
      el('th', { scope: 'row', className: 'name' }, bdi(pupilName(p))),
      el('td', {}, w.orders[p.order] || ''),
      el('td', { className: 'n' }, num(p.devices, lang)),
      el('td', { className: 'n stages' }, `${num(p.stages_done, lang)}/${num(stageCount, lang)}`),
      el('td', { className: 'n' }, num(p.score, lang)),
      el('td', { className: 'n' }, num(p.pass_mark, lang)),
      el('td', {}, p.finished ? w.yes : w.no),
      el('td', { className: `verdict ${p.verdict}` }, p[`verdict_${lang}`] || w.verdicts[p.verdict] || ''),
      el('td', { className: 'servers' }, (p.servers || []).map((s, i) => [i ? (lang === 'fa' ? '، ' : ', ') : '', bdi(s)])),
      el('td', { className: 'no-print' }, el('button', {
        type: 'button', className: 'remove', 'data-focus': `remove-${p.id}`,
        onclick: () => removePupil(p),
      }, w.remove, el('span', { className: 'sr-only' }, ' ', pupilName(p))))));
    return el('section', { id: 'pupils', 'aria-labelledby': 'pupils-title' },
      el('h2', { id: 'pupils-title' }, w.pupilsHeading),
      el('div', { className: 'scroll' }, el('table', { className: 'pupils', 'aria-labelledby': 'pupils-title' }, el('thead', {}, head), el('tbody', {}, rows))));
  }

  function pupilSubjectsSection(pupils) {
    const numbers = (data.subjects || []).map((s) => s.subject);
    const head = el('tr', {}, el('th', { scope: 'col' }, w.name),
      numbers.map((n) => el('th', { scope: 'col', className: 'n' }, el('abbr', { title: subjectName(n) }, num(n, lang)))));
    const rows = pupils.map((p) => el('tr', {},
      el('th', { scope: 'row', className: 'name' }, bdi(pupilName(p))),
      numbers.map((n) => {
        const share = (p.subjects || [])[n - 1] ?? null;
        return el('td', { className: `n share ${band(share)}` }, percent(share, lang));
      })));
    const legend = el('ol', { className: 'legend-subjects' },
      numbers.map((n) => el('li', {}, el('span', { className: 'k' }, num(n, lang)), ' ', subjectName(n))));
    return el('section', { id: 'pupil-subjects', 'aria-labelledby': 'pupil-subjects-title' },
      el('h2', { id: 'pupil-subjects-title' }, w.pupilSubjectsHeading),
      el('div', { className: 'scroll' }, el('table', { className: 'pupil-subjects', 'aria-labelledby': 'pupil-subjects-title' }, el('thead', {}, head), el('tbody', {}, rows))),
      legend);
  }

  // The subjects in the order to teach them again: the server's list of
  // the answered ones, lowest share first, then the rest.
  function subjectOrder() {
    const subjects = data.subjects || [];
    const known = new Set(subjects.map((s) => s.subject));
    const first = (data.reteach || []).filter((n) => known.has(n));
    const seen = new Set(first);
    return [...first, ...subjects.map((s) => s.subject).filter((n) => !seen.has(n))]
      .map((n) => subjects.find((s) => s.subject === n));
  }

  function subjectsSection() {
    const subjects = subjectOrder();
    // Room for the label, the bar and its value.
    const width = 720, rowHeight = 30, top = 28, labelWidth = 210, valueWidth = 70;
    const barSpace = width - labelWidth - valueWidth;
    const height = top + rowHeight * subjects.length + 8;
    const rtl = w.dir === 'rtl';
    const X = (x) => (rtl ? width - x : x);
    // Anchors a text by its physical left or right edge whatever its direction.
    const text = (x, y, content, edge, className) => svgEl('text', {
      x: X(x), y, class: className, direction: w.dir,
      'text-anchor': (edge === 'left') === rtl ? 'end' : 'start',
    }, content);
    const near = rtl ? 'right' : 'left', far = rtl ? 'left' : 'right';

    const grid = [0, 0.25, 0.5, 0.75, 1].map((t) => {
      const x = labelWidth + barSpace * t;
      return svgEl('g', { class: 'grid' },
        svgEl('line', { x1: X(x), x2: X(x), y1: top - 6, y2: height - 4 }),
        svgEl('text', { x: X(x), y: top - 10, 'text-anchor': 'middle', class: 'axis' }, percent(t, lang)));
    });
    const rows = subjects.map((s, i) => {
      const y = top + i * rowHeight;
      const answered = s.answered > 0 && s.first_right !== null && s.first_right !== undefined;
      const label = `${num(s.subject, lang)}. ${lang === 'fa' ? s.name_fa : s.name_en}`;
      const parts = [text(labelWidth - 10, y + rowHeight / 2 + 5, label, far, 'label')];
      if (answered) {
        const barWidth = Math.max(1, barSpace * Math.min(1, Math.max(0, s.first_right)));
        parts.push(svgEl('rect', {
          class: `bar ${band(s.first_right)}`, 'data-subject': s.subject,
          x: rtl ? width - labelWidth - barWidth : labelWidth, y: y + 5, width: barWidth, height: rowHeight - 10, rx: 2,
        }, svgEl('title', {}, `${label}: ${percent(s.first_right, lang)} (${w.answered} ${num(s.answered, lang)})`)));
        parts.push(text(labelWidth + barWidth + 6, y + rowHeight / 2 + 5, percent(s.first_right, lang), near, 'value'));
      } else {
        parts.push(text(labelWidth + 6, y + rowHeight / 2 + 5, w.noAnswers, near, 'value none'));
      }
      return svgEl('g', { class: 'row', 'data-subject': s.subject }, parts);
    });
    const chart = svgEl('svg', {
      viewBox: `0 0 ${width} ${height}`, class: 'chart', role: 'img', 'aria-labelledby': 'chart-title',
      preserveAspectRatio: 'xMidYMin meet',
    }, svgEl('title', { id: 'chart-title' }, w.chartLabel), grid, rows);

    // The same figures as a table, for screen readers (hidden by its box:
    // a table is never narrower than its cells).
    const table = el('div', { className: 'sr-only' }, el('table', {},
      el('caption', {}, w.chartLabel),
      el('thead', {}, el('tr', {}, [w.subject, w.answered, w.firstRight].map((t) => el('th', { scope: 'col' }, t)))),
      el('tbody', {}, subjects.map((s) => el('tr', {},
        el('th', { scope: 'row' }, lang === 'fa' ? s.name_fa : s.name_en),
        el('td', {}, num(s.answered, lang)),
        el('td', {}, percent(s.answered > 0 ? s.first_right : null, lang)))))));
    const legend = el('ul', { className: 'legend', 'aria-hidden': 'true' },
      [['low', w.legendLow], ['mid', w.legendMid], ['high', w.legendHigh]].map(([k, t]) =>
        el('li', {}, el('span', { className: `swatch ${k}` }), t)));
    return el('section', { id: 'subjects', 'aria-labelledby': 'subjects-title' },
      el('h2', { id: 'subjects-title' }, w.subjectsHeading),
      el('p', { className: 'note' }, w.subjectsNote),
      chart, legend, table);
  }

  const questionByNumber = (n) => (data.questions || []).find((q) => q.question === n);

  function optionLine(q, option) {
    return [w.optionN(option), ': ', bdi(q.options[option - 1] || '')];
  }

  function difficultSection() {
    const items = (data.difficult || []).map(questionByNumber).filter(Boolean).map((q, i) => {
      const wrong = q.most_wrong
        ? [optionLine(q, q.most_wrong), ' ', el('span', { className: 'times' }, `(${w.chosenTimes(q.chosen[q.most_wrong - 1] || 0)})`)]
        : [w.noWrong];
      return el('li', { 'data-question': q.question },
        el('h3', {}, el('span', { className: 'rank' }, num(i + 1, lang)), ' ', w.questionN(q.question),
          el('span', { className: 'where' }, ' · ', subjectName(q.subject), ' · ', w.stageN(q.stage))),
        el('p', { className: 'text' }, bdi(q.text)),
        el('p', { className: 'right' }, el('span', { className: 'k' }, `${w.rightAnswer}: `), optionLine(q, q.correct)),
        el('p', { className: 'wrong' }, el('span', { className: 'k' }, `${w.mostWrong}: `), wrong),
        el('p', { className: 'stats' }, w.ofAnswered(percent(q.first_right, lang), q.answered)));
    });
    return el('section', { id: 'difficult', 'aria-labelledby': 'difficult-title' },
      el('h2', { id: 'difficult-title' }, w.difficultHeading),
      el('p', { className: 'note' }, w.difficultNote),
      el('ol', { className: 'difficult' }, items));
  }

  function questionsSection() {
    const head1 = el('tr', {},
      [w.question, w.subject, w.stage, w.answered, w.firstRight, w.secondRight, w.lost]
        .map((t) => el('th', { scope: 'col', rowspan: 2 }, t)),
      el('th', { scope: 'colgroup', colspan: 4 }, w.chosen));
    const head2 = el('tr', {}, [1, 2, 3, 4].map((n) => el('th', { scope: 'col', className: 'n' }, w.optionN(n))));
    const rows = (data.questions || []).map((q) => el('tr', { 'data-question': q.question },
      el('th', { scope: 'row' }, el('details', { 'data-key': `q${q.question}` },
        el('summary', { 'data-focus': `q${q.question}` }, num(q.question, lang)),
        el('div', { className: 'qtext' }, el('p', {}, bdi(q.text)),
          el('ol', {}, (q.options || []).map((o, i) => el('li', { className: i + 1 === q.correct ? 'correct' : null }, bdi(o))))))),
      el('td', {}, subjectName(q.subject)),
      el('td', { className: 'n' }, num(q.stage, lang)),
      el('td', { className: 'n' }, num(q.answered, lang)),
      el('td', { className: 'n' }, percent(q.first_right, lang)),
      el('td', { className: 'n' }, percent(q.second_right, lang)),
      el('td', { className: 'n' }, percent(q.lost, lang)),
      [1, 2, 3, 4].map((o) => {
        const right = o === q.correct;
        const cls = ['n', 'chosen', right ? 'correct' : null, o === q.most_wrong ? 'most-wrong' : null].filter(Boolean).join(' ');
        return el('td', { className: cls },
          right ? el('span', { className: 'tick', 'aria-hidden': 'true' }, '✓ ') : null,
          num((q.chosen || [])[o - 1] || 0, lang),
          right ? el('span', { className: 'sr-only' }, ` (${w.rightAnswer})`) : null);
      })));
    return el('section', { id: 'questions', 'aria-labelledby': 'questions-title' },
      el('h2', { id: 'questions-title' }, w.questionsHeading),
      el('p', { className: 'note no-print' }, w.questionsNote),
      el('div', { className: 'scroll' }, el('table', { className: 'questions', 'aria-labelledby': 'questions-title' }, el('thead', {}, head1, head2), el('tbody', {}, rows))));
  }

  async function remove(body, message) {
    if (!(await confirmDialog(message, w.confirmYes))) return null;
    try {
      const { status: code, body: answer } = await postJSON(`/teacher/api/classes/${encoded(name)}/remove`, body);
      if (code === 401) {
        toLogin();
        return null;
      }
      if (code !== 200 || !answer || !answer.removed) {
        showNotice(`${w.removeFailed} ${(answer && answer.error) || code}`, 'error');
        return null;
      }
      showNotice(w.removed(answer.removed.answers ?? 0, answer.removed.records ?? 0), 'ok');
      return answer;
    } catch {
      showNotice(`${w.removeFailed} ${w.unreachableNever}`, 'error');
      return null;
    }
  }

  async function removePupil(p) {
    if (await remove({ pupil: p.id }, w.confirmPupil(pupilName(p)))) pollNow();
  }

  async function removeClass() {
    if (await remove({ class: true }, w.confirmClass(name))) location.assign('/teacher/');
  }

  function redraw() {
    drawHeader();
    keepingPlace(drawReport);
    renderStatus(state);
  }

  async function poll() {
    timer = null;
    try {
      const { status: code, body } = await getJSON(`/teacher/api/classes/${encoded(name)}`);
      if (code === 401) return toLogin();
      if (code === 403) state.kind = 'forbidden';
      else if (code === 404) {
        state.kind = 'missing';
        if (data) {
          data = null;
          keepingPlace(drawReport);
        }
      } else if (code !== 200 || !body) state.kind = 'unreachable';
      else {
        state.kind = 'ok';
        state.lastOk = new Date();
        state.store = body.store || null;
        if (!data || body.revision !== data.revision) {
          data = body;
          keepingPlace(drawReport);
        }
      }
    } catch {
      state.kind = 'unreachable';
    }
    renderStatus(state);
    timer = setTimeout(poll, pollIntervalMs);
  }

  function pollNow() {
    if (timer === null) return;
    clearTimeout(timer);
    poll();
  }

  if (name === null) {
    state.kind = 'missing';
    redraw();
    return;
  }
  redraw();
  poll();
}

// ---- The login ------------------------------------------------------------------------------

function loginPage() {
  let info = null, error = null;
  const next = (() => {
    // Only a page of the report: never another site.
    const n = new URLSearchParams(location.search).get('next') || '';
    return n.startsWith('/teacher/') ? n : '/teacher/';
  })();

  function draw() {
    document.title = w.loginTitle;
    header.replaceChildren(el('h1', {}, w.loginTitle), el('nav', { className: 'tools' }, langButton(draw)));
    status.hidden = true;
    if (info && (info.local || info.authenticated)) {
      main.replaceChildren(el('p', {}, w.alreadyIn, ' ', el('a', { href: next }, w.toReport)));
      return;
    }
    if (info && !info.password_set) {
      main.replaceChildren(el('p', { className: 'notice error' }, w.noPassword));
      return;
    }
    const input = el('input', { type: 'password', id: 'password', name: 'password', autocomplete: 'current-password', required: true, dir: 'auto' });
    const form = el('form', { className: 'login' },
      el('label', { for: 'password' }, w.password),
      input,
      el('button', { type: 'submit', className: 'primary' }, w.login),
      error ? el('p', { className: 'notice error', role: 'alert' }, error) : null);
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      try {
        const { status: code } = await postJSON('/teacher/api/login', { password: input.value });
        if (code === 200) return location.assign(next);
        error = code === 429 ? w.tooMany : code === 401 ? w.wrongPassword : `${code}`;
      } catch {
        error = w.unreachableNever;
      }
      draw();
      main.querySelector('input').focus();
    });
    main.replaceChildren(form);
    input.focus();
  }

  draw();
  getJSON('/teacher/api/session').then(({ body }) => {
    info = body;
    draw();
  }, () => {
    error = w.unreachableNever;
    draw();
  });
}

// ---- Start -----------------------------------------------------------------------------------

async function start() {
  applyLang(lang);
  document.body.replaceChildren(root);
  append(root, [header, status, notice, main]);
  const page = document.body.dataset.page;
  if (page === 'login') return loginPage();
  session = await getJSON('/teacher/api/session').then((r) => r.body, () => null);
  if (page === 'class') classPage();
  else classListPage();
}

start();
