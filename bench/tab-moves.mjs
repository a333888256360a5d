#!/usr/bin/env node
// Tab moves and the drag ghost in the real program (`make bench`, or alone:
// `bash tools/with-display.sh node bench/tab-moves.mjs`).
// Prints the round trip of moving a tab (with the sample document shown) into another window and
// back, how long the ghost takes to follow a pointer move, and the program's processor time while
// the ghost rests under a still pointer compared with no ghost.
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { startTarvo, waitFor, sleep, x11Windows } from '../tests/e2e/harness.mjs';
import { invoke } from '../tests/e2e/shell-calls.mjs';
import { clientGeometry, pointTo } from '../tests/e2e/x11-screen.mjs';
import { median, report } from './report.mjs';

const MOVES = Number(process.env.MOVES || 20);
const FOLLOWS = Number(process.env.FOLLOWS || 30);
const IDLE_MS = Number(process.env.IDLE_MS || 5000);

// User and system time of the program's own process, in milliseconds.
function cpuMs(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);
  return (ticks * 1000) / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
}

const t = await startTarvo();
try {
  await waitFor(() => t.exec(() => typeof state === 'object' && state.numPages === 5 && !!window.tarvo), { what: 'the sample' });
  // The page of t2 stays marked; the page of the new window's tab (t4) calls the moves.
  await t.exec(() => { window.__home = true; });
  await invoke(t, 'new_window', {});
  await waitFor(async () => {
    for (const handle of await t.client.getWindowHandles()) {
      await t.client.switchToWindow(handle);
      if (await t.exec(() => !!window.tarvo && !window.__home)) return true;
    }
    return false;
  }, { what: 'the second window\'s page' });

  // Each round: t2 comes into the caller's window (w3), then goes back out into a new window.
  const into = [];
  const out = [];
  for (let i = 0; i < MOVES; i++) {
    let start = performance.now();
    const a = await invoke(t, 'tab_move', { id: 't2', to: 0 });
    into.push(performance.now() - start);
    start = performance.now();
    const b = await invoke(t, 'tab_to_window', { id: 't2' });
    out.push(performance.now() - start);
    if (a.status !== 200 || b.status !== 200) throw new Error(`move failed: ${JSON.stringify([a, b])}`);
  }
  console.log(`tab into another window (tab_move, window emptied and closed): median ${median(into).toFixed(1)} ms over ${MOVES}`);
  console.log(`tab out into a new window (tab_to_window): median ${median(out).toFixed(1)} ms over ${MOVES}`);
  report({ what: `tab with the sample moved into another window (median of ${MOVES})`, value: median(into), unit: 'ms' });
  report({ what: `tab with the sample moved out into a new window (median of ${MOVES})`, value: median(out), unit: 'ms' });

  pointTo(300, 300);
  await invoke(t, 'drag_ghost', { on: true, html: '<div>card</div>' });
  const ghost = await waitFor(() => x11Windows(t.pid).find((w) => clientGeometry(w).width === 150), { what: 'the ghost' });
  const lags = [];
  for (let i = 0; i < FOLLOWS; i++) {
    const x = 200 + ((i * 37) % 900);
    const y = 200 + ((i * 53) % 700);
    const start = performance.now();
    pointTo(x, y);
    await waitFor(() => { const g = clientGeometry(ghost); return g.x === x + 14 && g.y === y + 18; }, { interval: 1, timeout: 2000, what: 'the ghost' });
    lags.push(performance.now() - start);
  }
  console.log(`ghost follows a pointer move within: median ${median(lags).toFixed(1)} ms, slowest ${Math.max(...lags).toFixed(1)} ms ` +
    `(${FOLLOWS} moves; includes xdotool and xwininfo, about 2-4 ms each)`);
  report({ what: `drag ghost catching up with a pointer move, xdotool and xwininfo included (median of ${FOLLOWS})`, value: median(lags), unit: 'ms' });

  await sleep(500);
  let before = cpuMs(t.pid);
  await sleep(IDLE_MS);
  const resting = cpuMs(t.pid) - before;
  await invoke(t, 'drag_ghost', { on: false });
  await sleep(500);
  before = cpuMs(t.pid);
  await sleep(IDLE_MS);
  const idle = cpuMs(t.pid) - before;
  console.log(`program processor time over ${IDLE_MS} ms: ghost on, pointer still ${resting.toFixed(0)} ms ` +
    `(${((100 * resting) / IDLE_MS).toFixed(1)} %); no ghost ${idle.toFixed(0)} ms (${((100 * idle) / IDLE_MS).toFixed(1)} %)`);
  report({ what: 'program processor time while the ghost rests under a still pointer', value: (100 * resting) / IDLE_MS, unit: '%' });
  report({ what: 'program processor time with no ghost, for comparison', value: (100 * idle) / IDLE_MS, unit: '%' });
} finally {
  await t.close();
}
