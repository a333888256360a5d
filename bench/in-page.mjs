// Measuring in the real program: starting it on a file as a user does, timing an operation of the
// page until its result is on the screen, the web process's memory, and the outside tools' time.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { sleep, startTarvo, waitFor } from '../tests/e2e/harness.mjs';
import { median } from './report.mjs';

export { sleep, startTarvo, waitFor };

// A long operation on a large file may take minutes on a loaded machine.
const SCRIPT_TIMEOUT_MS = 10 * 60 * 1000;

/** Waits until no document operation runs or waits and the current page is drawn. */
export function whenIdle(t, timeout = 300000) {
  return waitFor(() => t.exec(() => typeof state === 'object' && state.numPages > 0 && !operationRunning()
    && !!state.pages[state.current] && state.pages[state.current].rendered), { what: 'the page to settle', timeout, interval: 50 });
}

/** The program started with `file` as its launch file, once the file is shown and settled. */
export async function startOn(file, options = {}) {
  const t = await startTarvo({ ...options, args: [file, ...(options.args || [])] });
  await t.client.setTimeouts(undefined, undefined, SCRIPT_TIMEOUT_MS);
  const name = file.split('/').pop();
  await waitFor(() => t.exec((n) => typeof state === 'object' && state.name === n, name), { what: name, timeout: 300000, interval: 50 });
  await whenIdle(t);
  return t;
}

/**
 * Milliseconds from starting `operation` in the page until its result is on the screen: the
 * operation's promise settled, the current page drawn and a frame painted after that.
 * `operation` is the source of a function run in the page (it may return a promise).
 */
export async function timedInPage(t, operation) {
  const script = `const done = arguments[arguments.length - 1];
    (async () => {
      const operation = ${operation};
      const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const t0 = performance.now();
      await operation();
      while (!state.pages[state.current] || !state.pages[state.current].rendered) await new Promise((r) => setTimeout(r, 1));
      await painted();
      return performance.now() - t0;
    })().then((ms) => done({ ok: true, ms }), (e) => done({ ok: false, e: String(e && e.message || e) }));`;
  const r = await t.client.executeAsyncScript(script, []);
  if (!r.ok) throw new Error(r.e);
  return r.ms;
}

/** The web processes of the program (the ones that hold its pages). */
export function webProcesses(pid) {
  const all = fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e));
  const parentOf = (p) => {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      return -1;
    }
  };
  const out = [];
  const walk = (p) => {
    for (const c of all.filter((e) => parentOf(e) === p).map(Number)) {
      try {
        if (/^Name:\s*WebKitWebProces/m.test(fs.readFileSync(`/proc/${c}/status`, 'utf8'))) out.push(c);
      } catch {
        // gone
      }
      walk(c);
    }
  };
  walk(pid);
  return out;
}

/** Resident memory now and at its highest so far (MiB) of the processes. */
export function memoryMiB(pids) {
  let rss = 0;
  let peak = 0;
  for (const p of pids) {
    try {
      const status = fs.readFileSync(`/proc/${p}/status`, 'utf8');
      rss += Number(/^VmRSS:\s*(\d+)/m.exec(status)[1]);
      peak += Number(/^VmHWM:\s*(\d+)/m.exec(status)[1]);
    } catch {
      // gone
    }
  }
  return { rss: rss / 1024, peak: peak / 1024 };
}

/** Median wall time (ms) of a command over `runs` runs. */
export function commandMs(cmd, args, runs) {
  const times = [];
  for (let k = 0; k < runs; k++) {
    const t0 = performance.now();
    const r = spawnSync(cmd, args, { stdio: 'ignore' });
    if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')} failed`);
    times.push(performance.now() - t0);
  }
  return median(times);
}
