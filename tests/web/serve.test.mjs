// The page's static server, web/serve.mjs, as the command it is and through
// serve(): found as the command from any path, ended by a signal whatever its
// connections are doing, GET and HEAD only, nothing outside the site folder.
// Run by scripts/web --test beside the page's tests; it needs no browser.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { readFile, realpath, stat } from 'node:fs/promises';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

const serveScript = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));

// serve.mjs run as the command it is, from the path given; address resolves
// once it prints its address. Node's children start with every signal at its
// default action, so a SIGINT here is a Ctrl-C even where this runs in the
// background.
const commands = new Set();
after(() => { for (const child of commands) child.kill('SIGKILL'); });

function startCommand(script, args) {
  const child = spawn(process.execPath, [script, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  commands.add(child);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => {
    commands.delete(child);
    resolve({ code, signal });
  }));
  let output = '';
  const address = new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const line = output.match(/^(http:\S+)\n/);
      if (line) resolve(line[1]);
    });
    child.stderr.on('data', (chunk) => { output += chunk; });
    exited.then(({ code, signal }) => reject(new Error(`serve.mjs ended (${code ?? signal}) before it listened: ${output}`)));
  });
  // How it ended: its status or signal, and how long after the signal; one
  // still running five seconds on, well past its own 2 s fallback, is killed,
  // and says so.
  const stop = async (signal) => {
    const sent = performance.now();
    child.kill(signal);
    let timer;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => { child.kill('SIGKILL'); resolve({ code: 'still running' }); }, 5000);
    });
    const how = await Promise.race([exited, late]);
    clearTimeout(timer);
    return { ...how, ms: performance.now() - sent };
  };
  return { child, exited, address, stop };
}

// A request with the path exactly as given (no URL normalisation on the way).
function fetchRaw(address, path, method = 'GET', host = '127.0.0.1') {
  const { port } = new URL(address);
  return new Promise((resolve, reject) => {
    const req = request({ host, port, path, method, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({
        status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks).toString(),
      }));
    });
    req.on('error', reject);
    req.end();
  });
}

// A folder with a space and a letter a file URL percent-encodes; removed after.
function withFolder(body) {
  return async () => {
    const dir = mkdtempSync(join(tmpdir(), 'vantrel serve é '));
    try {
      await body(dir);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  };
}

// site/ beside site-old/ and a file outside both, with symlinks out of the
// site, one within it and one that only leads to itself.
function makeSites(dir) {
  mkdirSync(join(dir, 'site', 'sub'), { recursive: true });
  mkdirSync(join(dir, 'site-old'));
  writeFileSync(join(dir, 'site', 'index.html'), '<p>the site</p>\n');
  writeFileSync(join(dir, 'site', 'sub', 'a.txt'), 'inside\n');
  writeFileSync(join(dir, 'site-old', 'x'), 'SECRET old\n');
  writeFileSync(join(dir, 'outside.txt'), 'SECRET outside\n');
  symlinkSync('../site-old', join(dir, 'site', 'old'));
  symlinkSync('../outside.txt', join(dir, 'site', 'leak.txt'));
  symlinkSync('/etc', join(dir, 'site', 'etc'));
  symlinkSync('sub/a.txt', join(dir, 'site', 'alias.txt'));
  symlinkSync('loop', join(dir, 'site', 'loop'));
  return join(dir, 'site');
}

describe('the server', () => {
  // Copied into a folder whose name has a space and an accent, and reached
  // through a symlink to it: each must still find that it is the command.
  for (const how of ['from a path with a space', 'through a symlink']) {
    test(`the command serves ${how} and a signal ends it`, withFolder(async (dir) => {
      const site = makeSites(dir);
      const real = join(dir, 'in here');
      mkdirSync(real);
      copyFileSync(serveScript, join(real, 'serve.mjs'));
      let script = join(real, 'serve.mjs');
      if (how === 'through a symlink') {
        symlinkSync(real, join(dir, 'link'));
        script = join(dir, 'link', 'serve.mjs');
      }
      const run = startCommand(script, [site, '0']);
      try {
        const address = await run.address;
        assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/$/);
        const page = await fetchRaw(address, '/');
        assert.deepEqual([page.status, page.body], [200, '<p>the site</p>\n']);
      } finally {
        const { code, signal } = await run.stop('SIGINT');
        assert.deepEqual({ code, signal }, { code: null, signal: 'SIGINT' });
      }
    }));
  }

  // Connections that close() alone would wait for: one idle after its answer
  // (kept alive) and one that has sent half a request. That half comes in the
  // same write as a whole one, so once that is answered the server has read
  // it: sent on its own, the signal could come before the server has read a
  // byte of it, and close() would drop it as idle. The server drops them in a
  // few ms; its fallback ends the process only after 2 s, so a second tells
  // the two apart however busy the machine. And the signal's own status,
  // 128 + the signal where a shell reads it.
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    test(`${signal} ends the command and drops its connections within a second whatever they are doing`, withFolder(async (dir) => {
      const run = startCommand(serveScript, [makeSites(dir)]);
      const sockets = [];
      try {
        const { port } = new URL(await run.address);
        const open = async (then = '') => {
          const socket = connect(port, '127.0.0.1');
          sockets.push(socket);
          socket.on('error', () => {});
          const closed = new Promise((resolve) => socket.once('close', () => resolve(performance.now())));
          socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n${then}`);
          await new Promise((resolve) => socket.once('data', resolve));
          return { closed };  // not closed itself, which an await would wait out
        };
        const idle = await open();
        const half = await open('GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n');
        const sent = performance.now();
        const { code, signal: by, ms } = await run.stop(signal);
        assert.deepEqual({ code, signal: by }, { code: null, signal });
        assert.ok(ms < 1000, `it took ${ms} ms to end`);
        for (const [name, { closed }] of [['idle', idle], ['half', half]]) {
          const ms = (await closed) - sent;
          assert.ok(ms < 1000, `the ${name} connection closed ${ms} ms after the signal`);
        }
      } finally {
        run.child.kill('SIGKILL');
        for (const socket of sockets) socket.destroy();
      }
    }));
  }

  test('the command listens on 127.0.0.1 only, and on another address when told', withFolder(async (dir) => {
    const site = makeSites(dir);
    for (const [args, bound, refused] of [
      [[site], '127.0.0.1', '127.0.0.2'],
      [[site, '0', '127.0.0.2'], '127.0.0.2', '127.0.0.1'],
    ]) {
      const run = startCommand(serveScript, args);
      try {
        const address = await run.address;
        assert.equal(new URL(address).hostname, bound);
        assert.equal((await fetchRaw(address, '/', 'GET', bound)).status, 200);
        // Every address of the loopback reaches this machine: a server on
        // every interface would answer this one too.
        await assert.rejects(fetchRaw(address, '/', 'GET', refused), { code: 'ECONNREFUSED' });
      } finally {
        assert.equal((await run.stop('SIGTERM')).signal, 'SIGTERM');
      }
    }
  }));

  test('the command refuses bad arguments with its usage', withFolder(async (dir) => {
    for (const args of [[], [dir, 'eighty'], [dir, '65536'], [dir, '0', '127.0.0.1', 'more']]) {
      const run = startCommand(serveScript, args);
      await assert.rejects(run.address);
      assert.equal((await run.exited).code, 2, args.join(' '));
    }
  }));

  test('only files inside the site are served, by any path or symlink', withFolder(async (dir) => {
    const server = await serve(makeSites(dir));
    const address = `http://127.0.0.1:${server.address().port}/`;
    try {
      assert.equal(server.address().address, '127.0.0.1');
      for (const [path, status, body] of [
        ['/', 200, '<p>the site</p>\n'],
        ['/sub/a.txt', 200, 'inside\n'],
        ['/sub/', 404, 'not found\n'],
        ['/alias.txt', 200, 'inside\n'],
        ['/sub/../sub/a.txt', 200, 'inside\n'],
        ['/..%2fsite-old/x', 403],
        // Dot segments, plain or encoded, are taken off the address itself.
        ['/../site-old/x', 404],
        ['/%2e%2e/site-old/x', 404],
        ['/sub/..%2f..%2fsite-old%2fx', 403],
        ['/..%2F..%2F..%2F..%2Fetc%2Fpasswd', 403],
        ['/%2e%2e%2foutside.txt', 403],
        ['/old/x', 403],
        ['/leak.txt', 403],
        ['/etc/passwd', 403],
        ['/nothing', 404],
        // Names that cannot name a file: nothing is there, nothing is wrong.
        ['/loop', 404, 'not found\n'],
        [`/${'a'.repeat(300)}`, 404, 'not found\n'],
        ['/sub/a.txt%00.html', 400],
        ['/%E0%A4%A', 400],
        // A path from "//" on is still all path: its first segment is no host.
        ['//index.html', 200, '<p>the site</p>\n'],
        ['///sub/a.txt', 200, 'inside\n'],
        ['//x/index.html', 404, 'not found\n'],
        ['//sub/', 404],
        ['//etc/passwd', 403],
        ['//..%2f..%2foutside.txt', 403],
        ['/sub/a.txt?x=//y#z', 200, 'inside\n'],
        // An absolute URL is read for its path, whatever its host.
        ['http://127.0.0.1/sub/a.txt', 200, 'inside\n'],
        ['HTTP://elsewhere.example:81/sub/a.txt', 200, 'inside\n'],
        ['http://x//x/index.html', 404],
        ['http://x/..%2foutside.txt', 403],
        ['*', 400],
        ['sub/a.txt', 400],
        ['file:///sub/a.txt', 400],
      ]) {
        const answer = await fetchRaw(address, path);
        assert.equal(answer.status, status, path);
        assert.doesNotMatch(answer.body, /SECRET|root:/, path);
        if (body !== undefined) assert.equal(answer.body, body, path);
      }
    } finally {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
  }));

  // A stand-in for the file system fails in the one function a case names:
  // what is not there is not found, what may not be read is forbidden, and
  // anything else is the server's own failure, one that may pass while it
  // lacks file handles. Any of the three calls may be the one that fails.
  test('a failure to reach a file is answered by what it means', withFolder(async (dir) => {
    let fault = null;
    const fs = {};
    for (const [name, real] of Object.entries({ readFile, realpath, stat })) {
      fs[name] = async (...args) => {
        if (fault?.name !== name) return real(...args);
        if (fault.gives) return fault.gives;
        throw Object.assign(new Error(`${name} failed`), { code: fault.code });
      };
    }
    const server = await serve(makeSites(dir), 0, '127.0.0.1', { fs });
    const address = `http://127.0.0.1:${server.address().port}/`;
    try {
      for (const name of ['realpath', 'stat', 'readFile']) {
        for (const [code, status, text] of [
          ['ENOENT', 404, 'not found'], ['ENOTDIR', 404, 'not found'],
          ['EACCES', 403, 'forbidden'], ['EPERM', 403, 'forbidden'],
          ['EMFILE', 503, 'server busy'], ['ENFILE', 503, 'server busy'],
          ['EIO', 500, 'server error'], [undefined, 500, 'server error'],
        ]) {
          fault = { name, code };
          const answer = await fetchRaw(address, '/sub/a.txt');
          const what = `${name} ${code}`;
          assert.deepEqual([answer.status, answer.body], [status, `${text}\n`], what);
          assert.equal(answer.headers['retry-after'], status === 503 ? '1' : undefined, what);
        }
      }
      // Something there that is neither a file nor a folder, such as a pipe.
      fault = { name: 'stat', gives: { isFile: () => false, isDirectory: () => false } };
      const pipe = await fetchRaw(address, '/sub/a.txt');
      assert.deepEqual([pipe.status, pipe.body], [403, 'forbidden\n']);
      fault = null;
      assert.equal((await fetchRaw(address, '/sub/a.txt')).body, 'inside\n');
    } finally {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
  }));

  test('GET and HEAD are answered, every other method is not allowed', withFolder(async (dir) => {
    const server = await serve(makeSites(dir));
    const address = `http://127.0.0.1:${server.address().port}/`;
    try {
      const get = await fetchRaw(address, '/sub/a.txt');
      const head = await fetchRaw(address, '/sub/a.txt', 'HEAD');
      assert.deepEqual([head.status, head.body, head.headers['content-length']], [200, '', '7']);
      assert.equal(head.headers['content-type'], get.headers['content-type']);
      assert.equal((await fetchRaw(address, '/nothing', 'HEAD')).status, 404);
      for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
        const answer = await fetchRaw(address, '/sub/a.txt', method);
        assert.equal(answer.status, 405, method);
        assert.equal(answer.headers.allow, 'GET, HEAD', method);
        assert.doesNotMatch(answer.body, /inside/, method);
      }
    } finally {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
  }));
});
