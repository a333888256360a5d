// The figures of a benchmark for the one table that `make bench` prints (bench/run.mjs). A
// benchmark calls `report` once per figure; run alone it also prints the row as a line of its own.
//
// A row: {what, value, unit, outside?: {tool, value}, goal?}. `value` and the outside value are
// in the same unit; the table shows their ratio (Tarvo / outside). `goal` is a short text such as
// "ratio ≤ 3" or "≤ 500 ms" that the table prints beside the figure.

export const ROW_MARK = '__BENCH_ROW__';

export function report(row) {
  process.stdout.write(`${ROW_MARK}${JSON.stringify(row)}\n`);
}

export const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** A figure as the table shows it. */
export function shown(value, unit) {
  if (value === undefined || value === null || Number.isNaN(value)) return '—';
  if (unit === 'ms') return value >= 10000 ? (value / 1000).toFixed(1) + ' s' : Math.round(value) + ' ms';
  if (unit === 's') return value.toFixed(2) + ' s';
  if (unit === 'MiB' || unit === 'MB') return Math.round(value) + ' ' + unit;
  if (unit === 'MiB/s') return Math.round(value) + ' ' + unit;
  return (Math.abs(value) >= 100 ? Math.round(value) : Number(value.toPrecision(3))) + (unit ? ' ' + unit : '');
}

/** A text for a table cell: a bar would end the cell. */
const cell = (text) => String(text).replace(/\|/g, '\\|');

/** The rows as one Markdown table: what, Tarvo, the outside tool and its figure, the ratio. */
export function table(rows) {
  const lines = ['| what | Tarvo | outside | ratio | goal |', '|---|---|---|---|---|'];
  for (const r of rows) {
    const outside = r.outside ? `${cell(r.outside.tool)}: ${shown(r.outside.value, r.unit)}` : '—';
    const ratio = r.outside && r.outside.value ? (r.value / r.outside.value).toFixed(2) : '—';
    lines.push(`| ${cell(r.what)} | ${shown(r.value, r.unit)} | ${outside} | ${ratio} | ${r.goal || ''} |`);
  }
  return lines.join('\n');
}
