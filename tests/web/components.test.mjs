// The About box's component list comes from what the build copies and from the system's own
// package records, checked here against dpkg-query and pkg-config.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { debianLicense, packageOf, shippedComponents } from '../../tools/components.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const modulesDir = path.join(root, 'node_modules');
const run = (cmd, args) => {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return null;
  }
};

test('the licence of a Debian package is the one its copyright file gives for all files', () => {
  const CASES = [
    ['Format: x\n\nFiles: *\nCopyright: 2020 A\nLicense: OFL-1.1\n\nFiles: debian/*\nLicense: GPL-3+\n', 'OFL-1.1'],
    ['Files: debian/*\nLicense: GPL-3+\n\nFiles: *\nCopyright: A\n  B\nLicense: LGPL-2+ and Expat\n Some text\n', 'LGPL-2+ and Expat'],
    ['This package was debianized by someone.\nIt is GPL.\n', ''],
  ];
  for (const [text, want] of CASES) assert.equal(debianLicense(text), want);
  assert.equal(packageOf('@pdf-lib/fontkit/dist/fontkit.umd.min.js'), '@pdf-lib/fontkit');
  assert.equal(packageOf('pdfjs-dist/cmaps'), 'pdfjs-dist');
});

test('npm packages, system fonts and the desktop framework, each once, with their installed versions', (t) => {
  const font = '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';
  if (!fs.existsSync(font) || !run('dpkg-query', ['--version']) || !run('pkg-config', ['--version'])) {
    t.skip('needs dpkg, pkg-config and fonts-nanum');
    return;
  }
  const list = shippedComponents({
    modulesDir,
    files: [
      ...['pdf-lib/dist/pdf-lib.min.js', 'jszip/dist/jszip.min.js', 'pdf-lib/package.json', '@pdf-lib/fontkit/dist/x.js']
        .map((f) => path.join(modulesDir, f)),
      font, '/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf',
    ],
    framework: ['gtk+-3.0'],
  });
  assert.deepEqual(list.map((c) => c.name), ['pdf-lib', 'jszip', '@pdf-lib/fontkit', 'fonts-nanum', 'gtk+-3.0']);
  const by = Object.fromEntries(list.map((c) => [c.name, c]));
  const lock = JSON.parse(fs.readFileSync(path.join(root, 'package-lock.json'), 'utf8')).packages;
  assert.equal(by['pdf-lib'].version, lock['node_modules/pdf-lib'].version);
  assert.equal(by['pdf-lib'].license, 'MIT');
  assert.equal(by.jszip.version, lock['node_modules/jszip'].version);
  assert.equal(by['fonts-nanum'].version, run('dpkg-query', ['-W', '-f=${Version}', 'fonts-nanum']));
  assert.equal(by['fonts-nanum'].license, 'OFL-1.1');
  assert.equal(by['fonts-nanum'].kind, 'font');
  assert.equal(by['gtk+-3.0'].version, run('pkg-config', ['--modversion', 'gtk+-3.0']));
  assert.match(by['gtk+-3.0'].license, /LGPL/);
  assert.equal(by['gtk+-3.0'].kind, 'framework');
});
