// A static server for the page: serve.mjs DIR [PORT [HOST]].
// Listens on 127.0.0.1 unless HOST says otherwise, prints the address once it
// listens (PORT 0, the default, takes a free one) and runs until it is
// signalled: SIGINT, SIGTERM or SIGHUP end it at once, whatever its
// connections are doing, by that signal (so its status is 128 + the signal).
// It answers GET and HEAD with files under DIR and nothing else: no path, no
// symlink, leads out of the folder.
import { createServer } from 'node:http';
import { realpathSync } from 'node:fs';
import { readFile, realpath, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png',
};
const kMethods = 'GET, HEAD';
const kSignals = ['SIGINT', 'SIGTERM', 'SIGHUP'];
// The longest a stop waits for the sockets to close: closing them takes a few
// ms, so this only ends a stop that has gone wrong, and is long enough that a
// test can tell the two apart on a busy machine.
const kStopMs = 2000;
// What a failure to reach a file means: nothing there (a name too long or a
// symlink loop names nothing either), not ours to serve, or the server's own
// trouble, which for want of file handles may pass. Any other is a 500.
const kFailures = {
  ENOENT: 404, ENOTDIR: 404, ENAMETOOLONG: 404, ELOOP: 404,
  EACCES: 403, EPERM: 403, EMFILE: 503, ENFILE: 503,
};
const kTexts = {
  400: 'bad request', 403: 'forbidden', 404: 'not found', 405: 'only GET and HEAD', 500: 'server error',
  503: 'server busy',
};

// Whether file lies in the folder root or is root itself. The separator
// matters: without it, root "/a/site" would hold "/a/site-old/x".
function isWithin(root, file) {
  return file === root || file.startsWith(root.endsWith(sep) ? root : root + sep);
}

function statusFor(error) {
  return kFailures[error?.code] ?? 500;
}

// The decoded path a request target names, or null. A target that starts with
// "/" is all path, even from a "//" on (a host there is no host); an absolute
// URL's host is not ours to check. Either is read under a fixed origin so that
// its dot segments, plain or encoded, are taken off.
function pathOf(target) {
  try {
    let url;
    if (target.startsWith('/')) url = new URL(`http://x${target}`);
    else if (/^https?:\/\//i.test(target)) url = new URL(target);
    else return null;
    return decodeURIComponent(url.pathname);
  } catch {
    return null;
  }
}

// The real path of the file an address names, or the status that says why
// there is none: checked before the file is touched, and again once every
// symlink on the way is resolved (root is itself a real path). Anything there
// but a file or a folder with an index is not served.
async function fileFor(root, path, { realpath, stat }) {
  const named = normalize(join(root, path));
  if (!isWithin(root, named)) return { status: 403 };
  let file;
  try {
    file = await realpath(named);
    if (!isWithin(root, file)) return { status: 403 };
    if ((await stat(file)).isDirectory()) {
      file = await realpath(join(file, 'index.html'));
      if (!isWithin(root, file)) return { status: 403 };
    }
    return (await stat(file)).isFile() ? { file } : { status: 403 };
  } catch (error) {
    return { status: statusFor(error) };
  }
}

function answer(response, status) {
  const headers = { 'Content-Type': 'text/plain; charset=utf-8' };
  if (status === 405) headers.Allow = kMethods;
  if (status === 503) headers['Retry-After'] = '1';
  response.writeHead(status, headers);
  response.end(response.req.method === 'HEAD' ? undefined : `${kTexts[status]}\n`);
}

// options.fs may stand in for any of readFile, realpath and stat (as
// node:fs/promises has them), so that a test can make the file system fail.
export async function serve(dir, port = 0, host = '127.0.0.1', options = {}) {
  const fs = { readFile, realpath, stat, ...options.fs };
  const root = await fs.realpath(resolve(dir));
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      answer(response, 405);
      return;
    }
    const path = pathOf(request.url);
    if (path === null || path.includes('\0')) {
      answer(response, 400);
      return;
    }
    const { file, status } = await fileFor(root, path, fs);
    if (!file) {
      answer(response, status);
      return;
    }
    let body;
    try {
      body = await fs.readFile(file);
    } catch (error) {
      answer(response, statusFor(error));
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolvePromise(server);
    });
  });
}

// Stops listening, drops every connection (idle, busy, or one still sending
// its request, which close() alone would wait for), then ends the process by
// the same signal, now at its default action.
function stopOn(server, signal) {
  process.removeAllListeners(signal);
  const die = () => process.kill(process.pid, signal);
  setTimeout(die, kStopMs).unref();
  server.close(die);
  server.closeAllConnections();
}

// Run as a command, under whatever path it was started by: Node names this
// module by its real path, percent-encoded as a file URL, whatever argv says.
function isMainModule() {
  try {
    return import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href;
  } catch {
    return false;  // no script named, or none there
  }
}

if (isMainModule()) {
  const [dir, port = '0', host = '127.0.0.1', ...extra] = process.argv.slice(2);
  if (!dir || extra.length > 0 || !/^\d{1,5}$/.test(port) || Number(port) > 65535 || host === '') {
    console.error('usage: serve.mjs DIR [PORT [HOST]]');
    process.exit(2);
  }
  try {
    const server = await serve(dir, Number(port), host);
    for (const signal of kSignals) process.once(signal, () => stopOn(server, signal));
    const { address, port: bound } = server.address();
    const shown = address.includes(':') ? `[${address}]` : address;
    console.log(`http://${shown}:${bound}/`);
  } catch (error) {
    const what = error.syscall === 'listen' ? `cannot listen on ${host}:${port}` : `cannot serve ${dir}`;
    console.error(`serve.mjs: ${what}: ${error.message}`);
    process.exit(1);
  }
}
