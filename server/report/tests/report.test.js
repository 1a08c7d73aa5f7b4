// Browser tests of the teacher's report pages: the built pages in headless
// chromium (playwright-core), served by a fixture server with canned JSON
// in the class server's shapes, and by talo-class itself where it is built.
//
//   TALO_REPORT_DIR  the built pages (build/out/report)
//   TALO_CLASS_EXE   talo-class (its test is skipped where it is missing)
//   PLAYWRIGHT_CORE  playwright-core's index.mjs
//   CHROMIUM         the browser
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startFixture } from './fixture-server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const reportDir = process.env.TALO_REPORT_DIR || path.join(root, 'build/out/report');
const { chromium } = await import(pathToFileURL(process.env.PLAYWRIGHT_CORE
  || path.join(root, 'web/tests/node_modules/playwright-core/index.mjs')).href);

const class7A = JSON.parse(fs.readFileSync(path.join(here, 'fixtures/class-7A.json'), 'utf8'));

// An empty class: the server knows its name, no answer has arrived.
const class8B = {
  ...structuredClone(class7A),
  class: '8B', revision: 0, pupils: [], questions: [], difficult: [], reteach: [],
  subjects: class7A.subjects.map((s) => ({ ...s, answered: 0, first_right: null })),
};

// talo-register's words, read from the register's code (formats/) that the
// tool and the server share, so that the page cannot drift from them.
function registerWords() {
  const source = fs.readFileSync(path.join(root, 'formats/register_csv.cpp'), 'utf8');
  const body = source.match(/RegisterWords register_words\([^)]*\) \{([\s\S]*?)\n\}/);
  assert.ok(body, 'talo-register\'s words are in formats/register_csv.cpp');
  // Its two word lists, English first, and the fields of RegisterWords in their order.
  const lists = [...body[1].matchAll(/return \{([\s\S]*?)\};/g)].map((m) => [...m[1].matchAll(/"([^"]*)"/g)].map((x) => x[1]));
  assert.equal(lists.length, 2, 'an English and a Persian list of words');
  const fields = ['file', 'record', 'name', 'order', 'stages', 'score', 'pass_mark', 'finished', 'verdict', 'note',
    'yes', 'no', 'passed', 'not_passed', 'in_progress'];
  const table = (texts) => {
    assert.ok(texts.length >= fields.length, 'talo-register\'s words');
    return Object.fromEntries(fields.map((f, i) => [f, texts[i]]));
  };
  const kit = fs.readFileSync(path.join(root, 'kit/texts.txt'), 'utf8');
  const menu = (id) => kit.match(new RegExp(`^${id} \\d+ \\w+ "([^"]*)"`, 'm'))[1].trim();
  return {
    fa: { ...table(lists[1]), orders: [menu('str5'), menu('str6')] },
    en: { ...table(lists[0]), orders: ['sequential', 'by subject'] },
  };
}
const register = registerWords();

let browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(reportDir, 'class.html')), `the report is not built: ${reportDir}`);
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args });
});
after(async () => {
  await browser?.close();
});

// A fixture server and a fresh browser context on it; every request the
// page makes and every error it throws are kept.  Closed after the test.
async function open(t, pathname, { classes = { '7A': class7A, '8B': class8B }, lang, viewport, setup } = {}) {
  const fx = await startFixture(reportDir, classes);
  if (setup) setup(fx.state);
  const context = await browser.newContext({ viewport: viewport || { width: 1200, height: 900 } });
  const requests = [];
  context.on('request', (r) => requests.push(r.url()));
  if (lang) {
    // The language a teacher chose before, as the page keeps it.
    await context.addInitScript((l) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.setItem('talo-report-lang', l);
        sessionStorage.setItem('seeded', '1');
      }
    }, lang);
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && !/status of 40[134]/.test(m.text()) && errors.push(m.text()));
  t.after(async () => {
    await context.close();
    await fx.close();
  });
  await page.goto(fx.url + pathname);
  return { fx, page, requests, errors };
}

const cells = (page, selector) => page.$$eval(selector, (trs) =>
  trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));

const fa = (n) => String(n).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]);

test('the pupils table: talo-register\'s columns and words in Persian, in English after the switch, kept after a reload', async (t) => {
  const { page, errors } = await open(t, '/teacher/7A/');
  await page.waitForSelector('table.pupils tbody tr');
  assert.equal(await page.getAttribute('html', 'lang'), 'fa');
  assert.equal(await page.getAttribute('html', 'dir'), 'rtl');

  const expectations = {
    fa: {
      digits: fa,
      noName: '(بی‌نام)',
    },
    en: {
      digits: String,
      noName: '(no name)',
    },
  };
  for (const lang of ['fa', 'en']) {
    const words = register[lang];
    const digits = expectations[lang].digits;
    const heads = (await cells(page, 'table.pupils thead tr'))[0];
    assert.deepEqual(heads.slice(0, 8), [words.name, words.order, 'دستگاه|devices'.split('|')[lang === 'fa' ? 0 : 1],
      words.stages, words.score, words.pass_mark, words.finished, words.verdict], `${lang} heads`);
    // By name in the page's language, the quiz without a name last.
    const byName = { fa: ['p-sara', 'p-mahlagha', 'p-hostile', 'p-unnamed'], en: ['p-hostile', 'p-sara', 'p-mahlagha', 'p-unnamed'] }[lang]
      .map((id) => class7A.pupils.find((p) => p.id === id));
    const rows = await cells(page, 'table.pupils tbody tr');
    assert.equal(rows.length, class7A.pupils.length);
    byName.forEach((p, i) => {
      const row = rows[i];
      assert.equal(row[0], p.name || expectations[lang].noName, `${lang} row ${i} name`);
      assert.deepEqual(row.slice(1, 8), [
        words.orders[p.order - 1], digits(p.devices), `${digits(p.stages_done)}/${digits(7)}`,
        digits(p.score), digits(p.pass_mark), p.finished ? words.yes : words.no,
        { passed: words.passed, not_passed: words.not_passed, in_progress: words.in_progress }[p.verdict],
      ], `${lang} row ${i}`);
      for (const server of p.servers) assert.ok(row[8].includes(server), `${lang} row ${i} servers`);
    });

    // Each subject's share right at the first attempt, rounded; a dash where none was answered.
    const shares = await cells(page, 'table.pupil-subjects tbody tr');
    byName.forEach((p, i) => {
      assert.deepEqual(shares[i].slice(1), p.subjects.map((s) =>
        (s === null ? '–' : lang === 'fa' ? `${fa(Math.round(s * 100))}٪` : `${Math.round(s * 100)}%`)));
    });
    if (lang === 'fa') {
      await page.click('button.lang');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      assert.equal(await page.getAttribute('html', 'dir'), 'ltr');
    }
  }

  // The name a pupil typed is shown as text, never taken for markup.
  const hostile = class7A.pupils.find((p) => p.id === 'p-hostile');
  assert.equal(await page.textContent('tr[data-pupil="p-hostile"] th'), hostile.name);
  assert.equal(await page.$('main img'), null);
  assert.equal(await page.evaluate(() => window.__hacked), undefined);

  // The downloads, by the class server's routes; the English page's table in English.
  const links = await page.$$eval('a[download]', (as) => as.map((a) => { const u = new URL(a.href); return u.pathname + u.search; }));
  assert.deepEqual(links, ['/teacher/7A/register.csv?lang=en', '/teacher/7A/answers.csv', '/teacher/7A/register.fil']);

  await page.reload();
  await page.waitForSelector('table.pupils tbody tr');
  assert.equal(await page.getAttribute('html', 'lang'), 'en', 'the English switch is remembered');
  assert.deepEqual(errors, []);
});

test('the questions: the most difficult first with their texts and options, then every question answered', async (t) => {
  const data = structuredClone(class7A);
  // One difficult question that nobody answered wrongly twice over: no wrong option to name.
  const calm = data.questions.find((q) => q.question === data.difficult.at(-1));
  calm.most_wrong = null;
  const { page } = await open(t, '/teacher/7A/', { classes: { '7A': data } });
  await page.waitForSelector('ol.difficult > li');

  const cards = await page.$$eval('ol.difficult > li', (lis) => lis.map((li) => ({
    question: Number(li.dataset.question), text: li.textContent,
    right: li.querySelector('.right').textContent, wrong: li.querySelector('.wrong').textContent,
  })));
  assert.deepEqual(cards.map((c) => c.question), data.difficult);
  for (const card of cards) {
    const q = data.questions.find((x) => x.question === card.question);
    assert.ok(card.text.includes(q.text), `question ${q.question}'s text`);
    assert.ok(card.right.includes(q.options[q.correct - 1]), `question ${q.question}'s right option`);
    if (q.most_wrong) {
      assert.ok(card.wrong.includes(q.options[q.most_wrong - 1]), `question ${q.question}'s wrong option`);
      assert.ok(card.wrong.includes(`${fa(q.chosen[q.most_wrong - 1])} بار`), `how often it was chosen`);
    } else {
      assert.ok(card.wrong.includes('هیچ پاسخ نادرستی'), 'no wrong option to name');
    }
  }

  // Every question answered, in the server's order, its shares rounded.
  const rows = await cells(page, 'table.questions tbody tr');
  const numbers = await page.$$eval('table.questions tbody summary', (ss) => ss.map((x) => x.textContent));
  assert.deepEqual(numbers, data.questions.map((q) => fa(q.question)));
  const third = data.questions.find((q) => q.question === 39);   // 1 of 3 right at each attempt
  const row = rows[data.questions.indexOf(third)];
  assert.deepEqual(row.slice(3, 7), [fa(3), '۳۳٪', '۳۳٪', '۳۳٪']);
  const chosen = await page.$$eval('tr[data-question="39"] td.chosen', (tds) => tds.map((td) => td.className));
  assert.ok(chosen[third.correct - 1].includes('correct') && chosen[third.most_wrong - 1].includes('most-wrong'));

  // A question's text opens from its number.
  await page.click('tr[data-question="39"] summary');
  assert.ok((await page.textContent('tr[data-question="39"] .qtext')).includes(third.options[third.correct - 1]));
});

test('the subjects chart: one bar per answered subject, the ones to teach again first, mirrored in English', async (t) => {
  const { page } = await open(t, '/teacher/7A/');
  await page.waitForSelector('svg.chart rect.bar');
  const unanswered = class7A.subjects.filter((s) => s.answered === 0).map((s) => s.subject);
  for (const lang of ['fa', 'en']) {
    const rows = await page.$$eval('svg.chart g.row', (gs) => gs.map((g) => Number(g.dataset.subject)));
    assert.deepEqual(rows, [...class7A.reteach, ...unanswered], `${lang} rows`);
    const bars = await page.$$eval('svg.chart rect.bar', (rs) => rs.map((r) => ({
      subject: Number(r.dataset.subject), x: Number(r.getAttribute('x')), y: Number(r.getAttribute('y')),
      width: Number(r.getAttribute('width')), box: r.getBoundingClientRect().toJSON(),
    })));
    assert.deepEqual(bars.map((b) => b.subject), class7A.reteach, `${lang} bars`);
    for (let i = 1; i < bars.length; ++i) {
      assert.ok(bars[i].y > bars[i - 1].y, 'each bar below the one before');
      assert.ok(bars[i].width >= bars[i - 1].width, 'the lowest share first');
    }
    // Bars grow from the labels: leftward on the Persian page, rightward on the English one.
    const edges = bars.map((b) => Math.round(lang === 'fa' ? b.box.right : b.box.left));
    assert.equal(new Set(edges).size, 1, `${lang} bars start at one edge`);
    const labels = await page.$$eval('svg.chart text.label', (ts) => ts.map((x) => x.getBoundingClientRect().toJSON()));
    if (lang === 'fa') assert.ok(labels.every((l) => l.left >= edges[0] - 1), 'Persian labels right of the bars');
    else assert.ok(labels.every((l) => l.right <= edges[0] + 1), 'English labels left of the bars');
    if (lang === 'fa') {
      await page.click('button.lang');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
    }
  }
});

test('a running lesson: the page redraws when the revision changes, within 5 s, keeping the scroll, an open question and the focus', async (t) => {
  const { fx, page } = await open(t, '/teacher/7A/');
  await page.waitForSelector('table.questions tbody tr');
  await page.click('tr[data-question="25"] summary');
  await page.evaluate(() => window.scrollTo(0, 900));
  const scrolled = await page.evaluate(() => window.scrollY);
  assert.ok(scrolled > 0, 'the page is long enough to scroll');

  // The same revision: nothing is redrawn, whatever else the JSON says.
  const c = fx.state.classes['7A'];
  c.pupils[0].name = 'بی‌تغییر';
  await page.waitForTimeout(2600);
  assert.equal(await page.textContent('tr[data-pupil="p-mahlagha"] th'), 'مهلقا');

  // A new answer: a new revision, a new pupil, a question answered once more.
  c.pupils[0].name = 'مهلقا';
  c.revision += 1;
  c.pupils.push({ ...structuredClone(c.pupils[3]), id: 'p-new', name: 'نیلوفر' });
  c.questions.find((q) => q.question === 25).answered = 5;
  const changed = Date.now();
  await page.waitForSelector('tr[data-pupil="p-new"]', { timeout: 5000 });
  assert.ok(Date.now() - changed < 5000);
  assert.equal(await page.textContent('tr[data-question="25"] td:nth-of-type(3)'), fa(5));
  assert.equal(await page.$eval('tr[data-question="25"] details', (d) => d.open), true, 'the open question stays open');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.focus), 'q25', 'the focus stays');
  assert.equal(await page.evaluate(() => window.scrollY), scrolled, 'the scroll stays');
});

test('sorting the pupils by a column head, kept when the lesson goes on', async (t) => {
  const { fx, page } = await open(t, '/teacher/7A/');
  await page.waitForSelector('table.pupils tbody tr');
  const order = () => page.$$eval('table.pupils tbody tr', (trs) => trs.map((tr) => tr.dataset.pupil));
  const sortedBy = () => page.$$eval('table.pupils th[aria-sort]', (ths) => ths.map((th) => `${th.textContent} ${th.getAttribute('aria-sort')}`));
  assert.deepEqual(await sortedBy(), ['نام ascending']);

  await page.click('table.pupils thead button >> text=امتیاز');
  assert.deepEqual(await order(), ['p-hostile', 'p-unnamed', 'p-sara', 'p-mahlagha']);
  assert.deepEqual(await sortedBy(), ['امتیاز ascending']);
  await page.click('table.pupils thead button >> text=امتیاز');
  assert.deepEqual(await order(), ['p-mahlagha', 'p-sara', 'p-unnamed', 'p-hostile']);
  assert.deepEqual(await sortedBy(), ['امتیاز descending']);
  // The pupils by subject in the same order.
  assert.deepEqual(await page.$$eval('table.pupil-subjects tbody th', (ths) => ths.map((x) => x.textContent)),
    ['مهلقا', 'سارا رضایی', '(بی‌نام)', class7A.pupils[1].name]);

  // A new pupil arrives: placed by score, the order kept.
  const c = fx.state.classes['7A'];
  c.pupils.push({ ...structuredClone(c.pupils[3]), id: 'p-new', name: 'نیلوفر', score: 600 });
  c.revision += 1;
  await page.waitForSelector('tr[data-pupil="p-new"]', { timeout: 5000 });
  assert.deepEqual(await order(), ['p-mahlagha', 'p-new', 'p-sara', 'p-unnamed', 'p-hostile']);

  // By verdict: not passed, in progress, passed; a tie by name.
  await page.click('table.pupils thead button >> text=نتیجه');
  assert.deepEqual(await order(), ['p-unnamed', 'p-sara', 'p-new', 'p-hostile', 'p-mahlagha']);
});

test('the status line: the store away, the server unreachable, and back', async (t) => {
  const { fx, page } = await open(t, '/teacher/7A/');
  await page.waitForSelector('#status[data-state="ok"]');
  const cases = [
    ['the store away', (s) => { s.store = { ok: false, message: 'database is locked' }; }, 'store-away',
      ['پایگاه داده در دسترس نیست', 'database is locked']],
    ['the server gone', (s) => { s.down = true; }, 'unreachable', ['سرور در دسترس نیست']],
    ['all well again', (s) => { s.down = false; s.store = { ok: true, message: '' }; }, 'ok', ['به‌روز']],
    ['the server hanging', (s) => { s.hang = true; }, 'unreachable', ['سرور در دسترس نیست']],
    ['answering again', (s) => { s.hang = false; }, 'ok', ['به‌روز']],
  ];
  for (const [what, change, state, texts] of cases) {
    change(fx.state);
    // Within a poll, or a poll and the time a hanging request is given.
    await page.waitForSelector(`#status[data-state="${state}"]`, { timeout: 8000 });
    const text = await page.textContent('#status');
    for (const x of texts) assert.ok(text.includes(x), `${what}: ${text}`);
    assert.equal((await cells(page, 'table.pupils tbody tr')).length, class7A.pupils.length, `${what}: the last data stays`);
  }
});

test('print: A4 without controls, every table whole, a section to a page, heads repeated; a narrow screen scrolls only the tables', async (t) => {
  // The width of A4 less its margins, at 96 pixels to the inch.
  const printable = Math.floor(((210 - 24) / 25.4) * 96);
  const { page } = await open(t, '/teacher/7A/', { viewport: { width: printable, height: 1000 } });
  await page.waitForSelector('table.questions tbody tr');
  // On a screen this narrow the wide tables scroll in boxes of their own; the page does not.
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= printable, 'the screen page is no wider than the window');
  await page.emulateMedia({ media: 'print' });
  const layout = await page.evaluate(() => ({
    // The column heads that sort the pupils print as their text.
    controls: [...document.querySelectorAll('button:not(.sort), nav, .status')].filter((b) => b.checkVisibility()).map((b) => b.outerHTML),
    heads: [...document.querySelectorAll('table.pupils thead th')].filter((h) => h.checkVisibility()).map((h) => h.textContent),
    tables: [...document.querySelectorAll('main table')].map((x) => Math.ceil(x.getBoundingClientRect().width)),
    page: document.documentElement.scrollWidth,
    overflow: [...document.querySelectorAll('.scroll')].map((x) => getComputedStyle(x).overflowX),
    breaks: [...document.querySelectorAll('main > section')].map((s) => getComputedStyle(s).breakBefore),
    headGroups: [...document.querySelectorAll('main thead')].map((h) => getComputedStyle(h).display),
    rows: [...new Set([...document.querySelectorAll('main tr')].map((r) => getComputedStyle(r).breakInside))],
  }));
  assert.deepEqual(layout.controls, []);
  assert.equal(layout.heads.length, 9, 'the pupils table without its buttons\' column');
  for (const width of [...layout.tables, layout.page]) assert.ok(width <= printable, `${width}px wide on a ${printable}px page`);
  assert.ok(layout.overflow.every((o) => o === 'visible'));
  assert.deepEqual(layout.breaks, ['auto', ...layout.breaks.slice(1).map(() => 'page')]);
  assert.ok(layout.headGroups.every((d) => d === 'table-header-group'));
  assert.deepEqual(layout.rows, ['avoid']);

  const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
  const pages = pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g).length;
  assert.ok(pages >= layout.breaks.length, `${pages} pages for ${layout.breaks.length} sections`);
});

test('removing a pupil and a class: the page asks first, in its language, then calls the route', async (t) => {
  const { fx, page } = await open(t, '/teacher/7A/');
  await page.waitForSelector('tr[data-pupil="p-sara"]');
  const removes = () => fx.state.requests.filter((r) => r.path.endsWith('/remove'));

  await page.click('tr[data-pupil="p-sara"] button.remove');
  const dialog = page.locator('dialog.confirm');
  await dialog.waitFor();
  assert.ok((await dialog.textContent()).includes('«سارا رضایی»'));
  await dialog.locator('button', { hasText: 'انصراف' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.click('tr[data-pupil="p-sara"] button.remove');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  assert.deepEqual(removes(), [], 'nothing removed without a yes');

  await page.click('tr[data-pupil="p-sara"] button.remove');
  await dialog.locator('button.danger').click();
  await page.waitForSelector('tr[data-pupil="p-sara"]', { state: 'detached', timeout: 5000 });
  assert.equal(removes().length, 1);
  assert.equal(removes()[0].method, 'POST');
  assert.equal(removes()[0].path, '/teacher/api/classes/7A/remove');
  assert.equal(removes()[0].headers['content-type'], 'application/json');
  assert.deepEqual(JSON.parse(removes()[0].body), { pupil: 'p-sara' });
  assert.ok((await page.textContent('#notice')).includes('پاک شد'));

  await page.click('button.lang');
  await page.click('header button.danger');
  assert.ok((await dialog.textContent()).includes('Remove all of class “7A”'));
  await dialog.locator('button.danger').click();
  await page.waitForURL(`${fx.url}/teacher/`);
  await page.waitForSelector('table.classes tbody th');
  assert.deepEqual(JSON.parse(removes()[1].body), { class: true });
  assert.deepEqual(await page.$$eval('table.classes tbody th', (ths) => ths.map((x) => x.textContent)), ['8B']);
});

test('the class list, an empty class and a class with records but no answers', async (t) => {
  const { page } = await open(t, '/teacher/');
  await page.waitForSelector('table.classes tbody tr');
  const rows = await cells(page, 'table.classes tbody tr');
  assert.deepEqual(rows.map((r) => r.slice(0, 4)), [
    ['7A', fa(4), fa(5), fa(class7A.questions.reduce((n, q) => n + q.answered, 0))],
    ['8B', fa(0), fa(0), fa(0)],
  ]);
  assert.notEqual(rows[0][4], 'هنوز هیچ', 'the last activity of 7A is shown');
  assert.equal(rows[1][4], 'هنوز هیچ');

  await page.click('table.classes a[href="/teacher/8B/"]');
  await page.waitForSelector('#pupils.empty');
  assert.ok((await page.textContent('#pupils')).includes('/8B/'), 'the pupils\' page is named');
  assert.equal(await page.$('main table'), null);

  // A pupil's results record came before any answer, in a class whose
  // name needs escaping in a path.
  const name = 'هفتم الف#۲';
  const recordsOnly = { ...structuredClone(class8B), class: name, pupils: [structuredClone(class7A.pupils[0])] };
  recordsOnly.pupils[0].subjects = Array(14).fill(null);
  const early = await open(t, '/teacher/', { classes: { [name]: recordsOnly } });
  await early.page.click(`table.classes a >> text=${name}`);
  await early.page.waitForSelector('table.pupils tbody tr');
  assert.equal(await early.page.textContent('h1 bdi'), name);
  const links = await early.page.$$eval('a[download]', (as) => as.map((a) => new URL(a.href).pathname));
  assert.equal(links[0], `/teacher/${encodeURIComponent(name)}/register.csv`);
  for (const id of ['difficult', 'questions']) {
    assert.ok((await early.page.textContent(`#${id}`)).includes('هنوز به هیچ پرسشی'), id);
  }
  assert.equal(await early.page.$$eval('svg.chart rect.bar', (rs) => rs.length), 0);
  assert.deepEqual(early.errors, []);

  const none = await open(t, '/teacher/', { classes: {} });
  await none.page.waitForSelector('main .empty');
  assert.ok((await none.page.textContent('main')).includes('هنوز هیچ کلاسی'));
});

test('the login from another machine: wrong, then right, back to the page asked for; no password set', async (t) => {
  const remote = (s) => {
    s.session = { authenticated: false, password_set: true, local: false };
    s.password = 'kelid-e ostad';
  };
  const { fx, page } = await open(t, '/teacher/7A/', { setup: remote });
  await page.waitForURL(/\/teacher\/login/);
  await page.goto(`${fx.url}/teacher/login?next=/teacher/7A/`);
  await page.fill('#password', 'wrong');
  await page.press('#password', 'Enter');
  await page.waitForSelector('form .notice.error');
  assert.equal(await page.textContent('form .notice.error'), 'گذرواژه نادرست است.');
  await page.fill('#password', 'kelid-e ostad');
  await page.press('#password', 'Enter');
  await page.waitForURL(`${fx.url}/teacher/7A/`);
  await page.waitForSelector('table.pupils tbody tr');
  assert.ok(await page.isVisible('text=خروج'), 'a remote teacher can log out');

  for (const next of ['//elsewhere.example/x', 'https://elsewhere.example/']) {
    await page.goto(`${fx.url}/teacher/login?next=${encodeURIComponent(next)}`);
    await page.click('a[href="/teacher/"]');
    await page.waitForURL(`${fx.url}/teacher/`);
  }

  const unset = await open(t, '/teacher/login', {
    setup: (s) => { s.session = { authenticated: false, password_set: false, local: false }; },
  });
  await unset.page.waitForSelector('main .notice.error');
  assert.ok((await unset.page.textContent('main')).includes('talo-class --set-password'));
});

test('every request stays on the report\'s own server, the bundled font included', async (t) => {
  for (const [pathname, lang] of [['/teacher/', 'fa'], ['/teacher/7A/', 'fa'], ['/teacher/7A/', 'en'], ['/teacher/login', 'fa']]) {
    const { fx, page, requests } = await open(t, pathname, { lang });
    await page.waitForSelector('main > *');
    await page.waitForLoadState('networkidle');
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => `${f.family} ${f.weight}`);
    });
    const outside = requests.filter((u) => !u.startsWith(`${fx.url}/`));
    assert.deepEqual(outside, [], `${pathname} in ${lang}`);
    if (lang === 'fa') {
      assert.ok(requests.includes(`${fx.url}/teacher/assets/fonts/NotoSansArabic-Regular.ttf`), `${pathname}: the font`);
      assert.ok(fonts.map((f) => f.replace(/"/g, '')).includes('Report Persian 400'), `${pathname}: the font is used: ${fonts}`);
    }
  }
  const license = fs.readFileSync(path.join(reportDir, 'fonts/COPYRIGHT'), 'utf8');
  assert.match(license, /SIL Open Font License/);
});

// ---- Against talo-class itself ------------------------------------------------

// Starts talo-class on a free loopback port with a scratch data folder and
// these pages; answers its address once it takes requests.  Stopped after the test.
async function startClassServer(t, exe) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'talo-report-'));
  const child = spawn(exe, ['--port=0', '--listen=127.0.0.1', `--data=${data}`, `--report=${reportDir}`],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => {
    child.kill('SIGTERM');
    fs.rmSync(data, { recursive: true, force: true });
  });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`talo-class did not start: ${output}`)), 10000);
    const read = (chunk) => {
      output += chunk;
      const m = output.match(/(http:\/\/[^\s/]+)\/teacher\//);
      if (m) {
        clearTimeout(timer);
        resolve(m[1].replace('localhost', '127.0.0.1'));
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`talo-class ended (${code}): ${output}`)));
  });
  const status = await (await fetch(`${url}/status`)).json();
  assert.equal(status.ok, true);
  return url;
}

async function sendEvents(url, cls, device, events) {
  const response = await fetch(`${url}/api/v1/${encodeURIComponent(cls)}/events`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ device, events }),
  });
  assert.equal(response.status, 200, await response.text());
}

const answer = (seq, name, question, attempt, option, right) =>
  ({ seq, kind: 'answer', name, order: 1, question, stage: 1, attempt, option, right });

// A results record as the program stores it: its written form (the score
// in four cells, the pass flag, the order's letter, the stages digit, a
// Latin name right-aligned in twenty cells) reversed, in hex.
function record(seq, index, { score, pass, sequential, stages, name }) {
  const written = `${score.padEnd(4)}${pass ? 'Z' : ' '}${sequential ? 'M' : ' '}${stages}${name.padStart(20)}`;
  return { seq, kind: 'record', index, bytes: Buffer.from([...written].reverse().join(''), 'latin1').toString('hex') };
}

test('against talo-class: a class page opened before the lesson shows the pupils\' answers as they arrive, and removes a pupil', async (t) => {
  const exe = process.env.TALO_CLASS_EXE;
  if (!exe || !fs.existsSync(exe)) {
    t.skip('talo-class is not built here');
    return;
  }
  const url = await startClassServer(t, exe);
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  t.after(() => context.close());
  const requests = [];
  context.on('request', (r) => requests.push(r.url()));
  const page = await context.newPage();
  await page.goto(`${url}/teacher/7A/`);
  await page.waitForSelector('#status[data-state="missing"]');

  // Question 17 (subject 2): wrong, then right; question 1 (subject 1): right at once.
  await sendEvents(url, '7A', 'tablet-0001', [answer(1, 'مهلقا', 17, 1, 3, false), answer(2, 'مهلقا', 17, 2, 2, true)]);
  await sendEvents(url, '7A', 'lab-pc-00002', [answer(1, 'Ali', 1, 1, 2, true),
    record(2, 4, { score: '30', pass: false, sequential: false, stages: 1, name: 'Ali' })]);
  await page.waitForSelector('table.pupils tbody tr:nth-child(2)', { timeout: 5000 });
  const report = await (await fetch(`${url}/teacher/api/classes/7A`)).json();
  const names = await page.$$eval('table.pupils tbody th', (ths) => ths.map((x) => x.textContent));
  assert.deepEqual(names.sort(), ['Ali', 'مهلقا'].sort());
  const bars = await page.$$eval('svg.chart rect.bar', (rs) => rs.map((r) => Number(r.dataset.subject)));
  assert.deepEqual(bars, report.reteach);
  assert.deepEqual(bars, [2, 1], 'the subject with the wrong first attempt first');
  const first = await page.$eval('ol.difficult > li', (li) => ({ q: Number(li.dataset.question), text: li.textContent }));
  const q17 = report.questions.find((q) => q.question === 17);
  assert.equal(first.q, 17);
  assert.ok(first.text.includes(q17.text) && first.text.includes(q17.options[2]), 'its text and the wrong option chosen');

  // One more answer: the page follows.
  await sendEvents(url, '7A', 'lab-pc-00002', [answer(3, 'Ali', 17, 1, 2, true)]);
  await page.waitForFunction(() => document.querySelector('tr[data-question="17"] td:nth-of-type(3)')?.textContent === '۲',
    null, { timeout: 5000 });

  // Removing Ali: asked, then gone from the page and from the server.
  // Ali's row as his record has it, in talo-register's words.
  const ali = report.pupils.find((p) => p.name === 'Ali');
  const row = (await cells(page, `tr[data-pupil="${ali.id}"]`))[0];
  assert.deepEqual(row.slice(0, 8), ['Ali', register.fa.orders[1], fa(1), `${fa(1)}/${fa(7)}`, fa(30), fa(ali.pass_mark),
    register.fa.no, register.fa.in_progress]);

  await page.click(`tr[data-pupil="${ali.id}"] button.remove`);
  await page.click('dialog.confirm button.danger');
  await page.waitForSelector(`tr[data-pupil="${ali.id}"]`, { state: 'detached', timeout: 5000 });
  const after = await (await fetch(`${url}/teacher/api/classes/7A`)).json();
  assert.deepEqual(after.pupils.map((p) => p.name), ['مهلقا']);
  assert.deepEqual(requests.filter((u) => !u.startsWith(`${url}/`)), []);
});
