// Scratch folders for tests and the outside tools they call. Every folder made here is removed
// when the test process ends, also after a failed test, so runs leave nothing behind in the
// system's temporary folder (thousands of stale folders there slow down, among others, the file
// chooser's name completion that the native dialog tests type into).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const made = new Set();

function removeFolder(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  made.delete(dir);
}

function removeAll() {
  for (const dir of [...made]) removeFolder(dir);
}

process.on('exit', removeAll);
// A test file stopped from outside (a timeout, Ctrl+C) removes them too, then ends as it would.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    removeAll();
    process.kill(process.pid, signal);
  });
}

/** A fresh folder in the temporary folder, removed when the process ends. */
export function scratchDir(prefix = 'tarvo-test-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  made.add(dir);
  return dir;
}

/** Writes `bytes` as `name` in a fresh scratch folder; answers the file's path. */
export function scratchFile(bytes, name = 'file.pdf', prefix = 'tarvo-test-') {
  const file = path.join(scratchDir(prefix), name);
  fs.writeFileSync(file, bytes);
  return file;
}

/** Runs `use(file)` on `bytes` written as `name` and removes the file's folder right after,
 *  whatever `use` does; answers what `use` answers. */
export function withScratchFile(bytes, name, use, prefix = 'tarvo-test-') {
  const file = scratchFile(bytes, name, prefix);
  try {
    return use(file);
  } finally {
    removeFolder(path.dirname(file));
  }
}
