#!/usr/bin/env node
// `make bench`: runs every benchmark under bench/, one after the other, each in a process of its
// own, and prints one table of their figures with the outside tool's figure and the ratio beside
// each (see report.mjs). A benchmark is any bench/*.mjs that no other one imports; modules that
// others import (inputs, helpers) are not run. A benchmark that reports no rows still has its
// printed lines shown below the table. The machine's load is printed with the table: the figures
// of a loaded machine are noisy, and only the ratios of one run compare.
//
// `BENCH=startup,pageops make bench` runs only the benchmarks named.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ROW_MARK, table } from './report.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// A benchmark may run for a long while on a large file; one that takes longer than this is stopped.
const LIMIT_MS = 40 * 60 * 1000;

/** The bench/*.mjs files that are benchmarks: not this runner and not imported by another file. */
export function benchmarks(dir = here) {
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.mjs')).sort();
  const imported = new Set();
  for (const f of files) {
    const text = fs.readFileSync(path.join(dir, f), 'utf8');
    for (const m of text.matchAll(/from\s+['"]\.\/([\w.-]+\.mjs)['"]/g)) imported.add(m[1]);
  }
  return files.filter((f) => f !== 'run.mjs' && !imported.has(f));
}

function load() {
  return os.loadavg().map((v) => v.toFixed(1)).join(', ');
}

function main() {
  const only = (process.env.BENCH || '').split(',').map((s) => s.trim()).filter(Boolean);
  const chosen = benchmarks().filter((f) => !only.length || only.includes(f.replace(/\.mjs$/, '')));
  const loadBefore = load();
  const rows = [];
  const unreported = [];
  for (const file of chosen) {
    process.stderr.write(`bench: ${file} (load ${load()})\n`);
    const started = Date.now();
    const r = spawnSync(process.execPath, [path.join(here, file)], { encoding: 'utf8', timeout: LIMIT_MS, maxBuffer: 1 << 26 });
    const lines = (r.stdout || '').split('\n');
    const own = lines.filter((l) => l.startsWith(ROW_MARK)).map((l) => ({ ...JSON.parse(l.slice(ROW_MARK.length)), file }));
    rows.push(...own);
    const seconds = ((Date.now() - started) / 1000).toFixed(0);
    if (r.status !== 0) {
      unreported.push(`${file} failed after ${seconds} s: ${(r.stderr || String(r.error || '')).trim().split('\n').slice(-3).join(' / ')}`);
    } else if (!own.length) {
      unreported.push(`${file} (no rows):\n` + lines.filter((l) => l.trim()).map((l) => '    ' + l).join('\n'));
    }
    process.stderr.write(`bench: ${file} done in ${seconds} s, ${own.length} figures\n`);
  }
  console.log(`Tarvo benchmarks, ${new Date().toISOString().slice(0, 10)}, ${os.cpus().length} cores, load ${loadBefore} before and ${load()} after`);
  console.log('');
  console.log(table(rows));
  if (unreported.length) {
    console.log('');
    for (const u of unreported) console.log(u);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
