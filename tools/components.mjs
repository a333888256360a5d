// The open-source components the program ships, for the About box: read from what the build
// really copies (npm packages from their package.json, files taken from the system from the
// Debian package that owns them) and from the desktop framework the shell is built on
// (pkg-config modules and their Debian packages). Nothing here is a hand-kept list of names,
// versions or licences.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

/** A command's trimmed output, or null when it fails or is missing. */
function output(command, args) {
  try {
    return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return null;
  }
}

/** The npm package a path under node_modules belongs to ("@pdf-lib/fontkit/dist/x" →
 *  "@pdf-lib/fontkit"). */
export function packageOf(modulePath) {
  const parts = modulePath.split('/');
  return parts[0].startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
}

/** An npm package as a component: name, version, licence and home page from its package.json. */
export function npmComponent(modulesDir, name) {
  const pkg = JSON.parse(fs.readFileSync(path.join(modulesDir, name, 'package.json'), 'utf8'));
  const repo = typeof pkg.repository === 'string' ? pkg.repository : pkg.repository && pkg.repository.url;
  const url = pkg.homepage || (repo ? repo.replace(/^git\+/, '').replace(/\.git$/, '') : '');
  return { name: pkg.name, version: pkg.version, license: pkg.license || '', url, kind: 'library' };
}

/** The licence of a Debian package: the License field of the "Files: *" paragraph of its
 *  machine-readable copyright file, or '' when the file has none. */
export function debianLicense(copyrightText) {
  const paragraphs = copyrightText.split(/\n\s*\n/);
  const all = paragraphs.find((p) => /^Files:\s*\*\s*$/m.test(p));
  const m = all && all.match(/^License:\s*(.+)$/m);
  return m ? m[1].trim() : '';
}

/** The Debian package that owns an installed file, or null. */
export function debianPackageOf(file) {
  const owner = output('dpkg-query', ['-S', fs.realpathSync(file)]);
  return owner ? owner.split(':')[0].split(',')[0].trim() : null;
}

/** A Debian package's version, one-line summary and licence. */
export function debianPackage(name) {
  const fields = output('dpkg-query', ['-W', '-f=${Version}\t${binary:Summary}', name]);
  const [version = '', summary = ''] = (fields || '').split('\t');
  const copyright = path.join('/usr/share/doc', name, 'copyright');
  const license = fs.existsSync(copyright) ? debianLicense(fs.readFileSync(copyright, 'utf8')) : '';
  return { version, summary, license };
}

/** A file the build takes from the system (a font) as a component of its Debian package. */
export function systemComponent(file) {
  const name = debianPackageOf(file);
  if (!name) return null;
  const { version, summary, license } = debianPackage(name);
  return { name, version, license, description: summary, kind: 'font' };
}

/** A pkg-config module of the desktop framework: its version, and its library's Debian package
 *  for the description and licence. */
export function frameworkComponent(module) {
  const version = output('pkg-config', ['--modversion', module]) || '';
  const libdir = output('pkg-config', ['--variable=libdir', module]);
  const lib = (output('pkg-config', ['--libs-only-l', module]) || '').split(/\s+/)[0].replace(/^-l/, '');
  const file = libdir && lib ? path.join(libdir, `lib${lib}.so`) : null;
  const owner = file && fs.existsSync(file) ? debianPackageOf(file) : null;
  const deb = owner ? debianPackage(owner) : { summary: '', license: '' };
  return { name: module, version, license: deb.license, description: deb.summary, kind: 'framework' };
}

/**
 * The component list of the files the build ships (absolute paths: those under `modulesDir`
 * belong to npm packages, the others to the Debian packages that own them) and of the desktop
 * framework's pkg-config modules. Each package is listed once, in the order first met.
 */
export function shippedComponents({ modulesDir, files = [], framework = [] }) {
  const out = [];
  const seen = new Set();
  const add = (key, make) => {
    if (seen.has(key)) return;
    seen.add(key);
    const c = make();
    if (c) out.push(c);
  };
  for (const file of files) {
    const rel = path.relative(modulesDir, file);
    if (!rel.startsWith('..') && !path.isAbsolute(rel)) {
      const name = packageOf(rel.split(path.sep).join('/'));
      add('npm:' + name, () => npmComponent(modulesDir, name));
    } else {
      add('deb:' + (debianPackageOf(file) || file), () => systemComponent(file));
    }
  }
  for (const module of framework) add('pc:' + module, () => frameworkComponent(module));
  return out;
}
