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
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png',
};
const kMethods = 'GET, HEAD';
const kSignals = ['SIGINT', 'SIGTERM', 'SIGHUP'];
const kStopMs = 500;  // the longest a stop waits for the sockets to close

// Whether file lies in the folder root or is root itself. The separator
// matters: without it, root "/a/site" would hold "/a/site-old/x".
function isWithin(root, file) {
  return file === root || file.startsWith(root.endsWith(sep) ? root : root + sep);
}

// The real path of the file an address names, or null when there is none or it
// lies outside root (itself a real path): checked before the file is touched,
// and again once every symlink on the way is resolved.
async function fileFor(root, path) {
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
    return (await stat(file)).isFile() ? { file } : { status: 404 };
  } catch {
    return { status: 404 };
  }
}

function answer(response, status, headers = {}) {
  const text = `${status === 403 ? 'forbidden' : status === 404 ? 'not found' : 'bad request'}\n`;
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(response.req.method === 'HEAD' ? undefined : text);
}

export async function serve(dir, port = 0, host = '127.0.0.1') {
  const root = await realpath(resolve(dir));
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: kMethods, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('only GET and HEAD\n');
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      answer(response, 400);
      return;
    }
    if (path.includes('\0')) {
      answer(response, 400);
      return;
    }
    const { file, status } = await fileFor(root, path);
    if (!file) {
      answer(response, status);
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      answer(response, 404);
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

// Run as a command, under whatever path it was started by: one with spaces or
// other letters that a file URL percent-encodes, or a symlink, which Node
// resolves for import.meta.url but not in argv.
function isMainModule() {
  if (!process.argv[1]) return false;
  try {
    return realpathSync(fileURLToPath(import.meta.url)) === realpathSync(process.argv[1]);
  } catch {
    return false;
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
