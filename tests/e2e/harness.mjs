// Starts the real program through WebKitWebDriver and drives its tab web views.
//
// Each program runs in a D-Bus session of its own (so the single-instance service never hands a
// test's files to another test's program), with its own page port and its own XDG folders.
// Each test file also runs on a virtual display of its own (below).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after } from 'node:test';
import WebDriver from 'webdriver';
import { scratchDir } from '../scratch.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// TARVO_BINARY runs another build of the program (one that a parallel rebuild is not rewriting).
export const tarvoBinary = process.env.TARVO_BINARY ? path.resolve(process.env.TARVO_BINARY) : path.join(root, 'build/tarvo');

// Each test file gets a display and a window manager of its own: tests that type, click or
// close windows through the X server then never reach another file's program.
async function startOwnDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  // Neither server may keep the test process alive once its tests are done.
  xvfb.stdio[3].destroy();
  xvfb.unref();
  const display = `:${number}`;
  // openbox can die on start when the machine is short of resources; it is started again
  // rather than waited for until the ceiling.
  let wm = null;
  let starts = 0;
  const startWm = () => {
    starts += 1;
    wm = spawn('openbox', [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    wm.unref();
    wm.on('exit', () => { wm = null; });
  };
  startWm();
  process.on('exit', () => {
    wm?.kill();
    xvfb.kill();
  });
  process.env.DISPLAY = display;
  // A generous ceiling: on a loaded machine openbox can take many seconds to come up.
  const end = Date.now() + 120000;
  while (Date.now() < end) {
    try {
      execFileSync('wmctrl', ['-m'], { stdio: 'ignore' });
      return display;
    } catch {
      if (!wm && starts < 5) startWm();
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  throw new Error(`the window manager did not start (${starts} start(s) of openbox)`);
}

export const display = await startOwnDisplay();

/** A TCP port nobody listens on right now. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `probe` until it answers something truthy, or fails after `timeout` ms. */
export async function waitFor(probe, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (err) {
      last = err;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(interval);
  }
}

async function driverReady(port) {
  const res = await fetch(`http://127.0.0.1:${port}/status`);
  return res.ok;
}

/** Process ids of the program started for `pagePort` (found by its environment). */
export function programPids(pagePort) {
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) !== tarvoBinary) continue;
      const env = fs.readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (env.includes(`TARVO_PORT=${pagePort}`)) pids.push(Number(entry));
    } catch {
      // gone or not ours
    }
  }
  return pids;
}

/** X11 ids of the shown windows of a process. */
export function x11Windows(pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '.'], { encoding: 'utf8' })
      .split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// How long an async script (`execAsync`) may wait for its answer.
const SCRIPT_TIMEOUT_MS = 120000;

// Programs started and not yet closed, by page port.
const running = new Map();

// A program a failed test never closed, or a handle something left open, would keep this file's
// process, and with it the whole run, from ending: once the file's tests are done, what is left
// is stopped, and the process ends even if a handle still holds it.
if (process.env.NODE_TEST_CONTEXT) {
  after(() => {
    for (const [port, driver] of running) stopProgramAndDriver(port, driver);
    setTimeout(() => process.exit(), 10000).unref();
  });
}

/** Ends every program serving `port` and the driver's whole process group. */
function stopProgramAndDriver(port, driver) {
  running.delete(port);
  for (const p of programPids(port)) {
    try { process.kill(p, 'SIGTERM'); } catch { /* gone */ }
  }
  try { process.kill(-driver.pid, 'SIGTERM'); } catch { /* gone */ }
  driver.stderr.destroy();
}

/**
 * Starts the program with `args` (extra command-line arguments such as files) and opens an
 * automation session. `env` adds to the environment. Answers an object with the WebDriver
 * `client`, the page `port`, `pid`, `home` (its private XDG root) and helpers. A restart passes
 * the `port` and `home` of the run before (the page's stored settings belong to both) and closes
 * that run with `close({ keepHome: true })`.
 */
export async function startTarvo({ args = [], env = {}, cwd = root, port: reusedPort = null, home: reusedHome = null } = {}) {
  const port = reusedPort || await freePort();
  const driverPort = await freePort();
  const home = reusedHome || scratchDir('tarvo-e2e-');
  const childEnv = {
    ...process.env,
    TARVO_PORT: String(port),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    ...env,
  };
  const driver = spawn('dbus-run-session', ['--', 'WebKitWebDriver', `--port=${driverPort}`], {
    env: childEnv, cwd, stdio: ['ignore', 'ignore', 'pipe'], detached: true,
  });
  running.set(port, driver);
  let driverLog = '';
  driver.stderr.on('data', (d) => { driverLog += d; });
  let client;
  let pid;
  try {
    await waitFor(() => driverReady(driverPort), { what: 'WebKitWebDriver' });
    client = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port: driverPort,
      logLevel: 'silent',
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary: tarvoBinary, args: ['--automation', ...args] },
      },
    });
    // The session runs, so the program does; on a starved machine the look through /proc for it
    // has taken over 13 s.
    pid = await waitFor(() => programPids(port)[0], { what: 'the program process', timeout: 60000 });
    // An async script waits for the page's own work or for an answer the test gives meanwhile (a
    // native dialog typed into, an HWP file saved and opened again); on a loaded machine those
    // take longer than WebDriver's default 30 s without anything being wrong.
    await client.setTimeouts(undefined, undefined, SCRIPT_TIMEOUT_MS);
  } catch (err) {
    // A start that fails half-way must not leave the driver (and its output pipe) behind: the
    // test file would never end.
    stopProgramAndDriver(port, driver);
    fs.rmSync(home, { recursive: true, force: true });
    throw err;
  }

  const tarvo = {
    client, port, pid, home, driver,
    get driverLog() { return driverLog; },
    /** Runs `fn` (a function, serialised) in the current tab with `args`; answers its result. */
    exec: (fn, ...fnArgs) => client.executeScript(`return (${fn}).apply(null, arguments)`, fnArgs),
    /** Like exec, but `fn` may return a promise. */
    execAsync: (fn, ...fnArgs) => client.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
         .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e && e.message || e) }));`,
      fnArgs,
    ).then((r) => {
      if (!r.ok) throw new Error(r.e);
      return r.v;
    }),
    /** Switches to the tab web view whose page satisfies `probe` (run in each page). */
    async switchToTab(probe, ...probeArgs) {
      return waitFor(async () => {
        for (const handle of await client.getWindowHandles()) {
          await client.switchToWindow(handle);
          if (await tarvo.exec(probe, ...probeArgs)) return handle;
        }
        return null;
      }, { what: 'a matching tab' });
    },
    /** Whether the program still runs. */
    alive: () => programPids(port).length > 0,
    async close({ keepHome = false } = {}) {
      try { await client.deleteSession(); } catch { /* the program may be gone already */ }
      stopProgramAndDriver(port, driver);
      if (keepHome) await waitFor(() => programPids(port).length === 0, { what: 'the program to end' });
      else fs.rmSync(home, { recursive: true, force: true });
    },
  };
  return tarvo;
}

/** Fetches `urlPath` from a program's page server: status, headers and body text. */
export async function fetchPage(port, urlPath) {
  const res = await fetch(`http://localhost:${port}${urlPath}`);
  return { status: res.status, headers: res.headers, body: Buffer.from(await res.arrayBuffer()) };
}

/**
 * Starts the program with its dialogs answered from a fresh folder instead of a person:
 * `answer(value)` queues the next answer, `asked()` lists the dialogs the program showed.
 * Answers a handle with `t` (as from startTarvo), `script` (the folder), `answer`, `asked`, `close`.
 */
export async function startWithScriptedDialogs(options = {}) {
  const script = scratchDir('tarvo-dialogs-');
  const t = await startTarvo({ ...options, env: { ...(options.env || {}), TARVO_SCRIPTED_DIALOGS: script } });
  let n = 0;
  return {
    t,
    script,
    answer(value) {
      n += 1;
      fs.writeFileSync(path.join(script, `${String(n).padStart(3, '0')}.json`), JSON.stringify(value));
    },
    asked() {
      const log = path.join(script, 'asked.log');
      return fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
    },
    async close() {
      await t.close();
      fs.rmSync(script, { recursive: true, force: true });
    },
  };
}

/** Waits until the page shows its 5-page sample with the first page drawn, its name and its menus. */
export function sampleShown(t) {
  return waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true && state.numPages === 5
    && !!state.pages[0] && state.pages[0].rendered && typeof MODEL !== 'undefined' && !!MODEL
    // The first page is painted before the title bar is brought up to date.
    && document.getElementById('docName').textContent === 'sample.pdf'),
  { what: 'the sample with its menus', timeout: 30000 });
}

// WebDriver's names of the keys that have no character.
export const KEY = { CTRL: '\uE009', SHIFT: '\uE008', ENTER: '\uE007', ESCAPE: '\uE00C' };

/** Presses `key` with the modifiers held, as a person would on the keyboard. */
export async function press(t, key, ...mods) {
  const actions = [
    ...mods.map((m) => ({ type: 'keyDown', value: m })),
    { type: 'keyDown', value: key }, { type: 'keyUp', value: key },
    ...mods.reverse().map((m) => ({ type: 'keyUp', value: m })),
  ];
  await t.client.performActions([{ type: 'key', id: 'keyboard', actions }]);
  await t.client.releaseActions();
  await sleep(150);
}

/** Saves the open document as `file` through the page's Save dialog ("Save as new") and the
 *  scripted native Save dialog of `s` (from startWithScriptedDialogs); waits until it is saved. */
export async function saveThroughDialogs(s, file) {
  s.answer({ save: file });
  await s.t.exec((name) => {
    saveDoc(false);
    document.getElementById('svName').value = name;
    document.querySelector('#scrim [data-act="new"]').click();
  }, path.basename(file, '.pdf'));
  await waitFor(() => s.t.exec(() => !isDirty()), { what: 'the save', timeout: 20000 });
}
