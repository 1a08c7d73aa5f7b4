// A stand-in for talo-class in the report's browser tests: it serves the
// built report files and canned JSON on the routes the class server
// answers, keeps every API request it was sent, and can be changed while a
// page is open (a new revision, the store away, the server gone).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.ttf': 'font/ttf',
  '.json': 'application/json',
};

function sendJSON(res, code, body) {
  res.writeHead(code, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(body));
}

function readBody(req) {
  return new Promise((resolve) => {
    let data = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => (data += chunk));
    req.on('end', () => resolve(data));
  });
}

// reportDir: the built pages (build/out/report); classes: { NAME: report JSON }.
export async function startFixture(reportDir, classes) {
  const state = {
    classes: structuredClone(classes),
    session: { authenticated: false, password_set: false, local: true },
    password: null,
    store: { ok: true, message: '' },
    down: false,         // every request's connection is dropped
    hang: false,         // every request is left unanswered
    requests: [],        // the API requests: { method, path, headers, body }
  };

  const page = (res, file) => {
    res.writeHead(200, { 'Content-Type': types['.html'], 'Cache-Control': 'no-store' });
    fs.createReadStream(path.join(reportDir, file)).pipe(res);
  };
  // Like the server: the teacher's routes need the machine itself, or a
  // password and a session.
  const allowed = () => state.session.local || state.session.authenticated;

  const server = http.createServer(async (req, res) => {
    if (state.down) {
      req.socket.destroy();
      return;
    }
    if (state.hang) return;
    const url = new URL(req.url, 'http://x');
    const p = url.pathname;
    const body = req.method === 'POST' ? await readBody(req) : '';
    if (p.startsWith('/teacher/api/')) state.requests.push({ method: req.method, path: p, headers: req.headers, body });

    if (p.startsWith('/teacher/assets/')) {
      const full = path.resolve(reportDir, decodeURIComponent(p.slice('/teacher/assets/'.length)));
      if (!full.startsWith(path.resolve(reportDir) + path.sep) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(full)] || 'application/octet-stream' });
      fs.createReadStream(full).pipe(res);
      return;
    }
    if (p === '/teacher/login') return page(res, 'login.html');
    if (p === '/teacher/api/session') return sendJSON(res, 200, state.session);
    if (p === '/teacher/api/login' && req.method === 'POST') {
      let password = null;
      try {
        password = JSON.parse(body).password;
      } catch {
        // an unreadable body is a wrong password
      }
      if (state.password !== null && password === state.password) {
        state.session.authenticated = true;
        res.writeHead(200, { 'Content-Type': 'application/json', 'Set-Cookie': 'talo_session=fixture; HttpOnly; SameSite=Strict; Path=/teacher' });
        res.end('{"ok":true}');
      } else {
        sendJSON(res, 401, { error: 'wrong password' });
      }
      return;
    }
    if (!allowed()) {
      if (p.startsWith('/teacher/api/')) return sendJSON(res, state.session.password_set ? 401 : 403, { error: 'not allowed' });
      res.writeHead(303, { Location: '/teacher/login' }).end();
      return;
    }
    if (p === '/teacher/') return page(res, 'index.html');
    if (p === '/teacher/api/classes') {
      const list = Object.values(state.classes).map((c) => ({
        name: c.class,
        pupils: c.pupils.length,
        devices: c.pupils.reduce((n, x) => n + x.devices, 0),
        answers: c.questions.reduce((n, q) => n + q.answered, 0),
        last_activity: c.pupils.length ? c.generated_at : null,
      }));
      return sendJSON(res, 200, { classes: list, store: state.store });
    }
    let m = p.match(/^\/teacher\/api\/classes\/([^/]+)$/);
    if (m) {
      const c = state.classes[decodeURIComponent(m[1])];
      return c ? sendJSON(res, 200, { ...c, store: state.store }) : sendJSON(res, 404, { error: 'no such class' });
    }
    m = p.match(/^\/teacher\/api\/classes\/([^/]+)\/remove$/);
    if (m && req.method === 'POST') {
      const name = decodeURIComponent(m[1]);
      const c = state.classes[name];
      let asked = {};
      try {
        asked = JSON.parse(body);
      } catch {
        return sendJSON(res, 400, { error: 'body' });
      }
      if (!c) return sendJSON(res, 404, { error: 'no such class' });
      if (asked.class === true) {
        delete state.classes[name];
        return sendJSON(res, 200, { removed: { answers: 30, records: 4 } });
      }
      const before = c.pupils.length;
      c.pupils = c.pupils.filter((x) => x.id !== asked.pupil);
      if (c.pupils.length === before) return sendJSON(res, 404, { error: 'no such pupil' });
      c.revision += 1;
      return sendJSON(res, 200, { removed: { answers: 12, records: 1 } });
    }
    m = p.match(/^\/teacher\/([^/]+)\/(register\.csv|answers\.csv|register\.fil)$/);
    if (m) {
      res.writeHead(200, { 'Content-Type': 'text/csv', 'Content-Disposition': `attachment; filename="${m[1]}-${m[2]}"` });
      res.end('fixture');
      return;
    }
    if (/^\/teacher\/[^/]+\/$/.test(p)) return page(res, 'class.html');
    res.writeHead(404).end('not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    state,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
