// The automation surface: every name that the page's modules export, defined on the page's
// global object, so end-to-end tests, benchmarks and the shell's probes reach `state`, `runMenu`,
// `loadBytes` and the rest by name. The build generates the call with every module under
// web/src, so a module added later is covered without a list to keep.

// A module whose binding automation may assign exports `surfaceSetters`, an object of setters
// by name (the comment counter `uid`, which tests advance when they add comments of their own).
const SETTERS = 'surfaceSetters';

/**
 * Defines the exports of `modules` ([[file, namespace], …]) on `target`. Every name is a getter
 * of the module's live binding and cannot be assigned, except the members of `services`, which
 * an assignment replaces, and the names a module gives setters for. A name exported by two
 * modules is an error.
 */
export function defineSurface(target, modules, services) {
  const owner = new Map();
  for (const [file, namespace] of modules) {
    const setters = namespace[SETTERS] || {};
    for (const name of Object.keys(namespace)) {
      if (name === SETTERS) continue;
      if (owner.has(name)) throw new Error(`"${name}" is exported by both ${owner.get(name)} and ${file}`);
      owner.set(name, file);
      const seam = Object.hasOwn(services, name);
      Object.defineProperty(target, name, {
        get: seam ? () => services[name] : () => namespace[name],
        set: seam ? (value) => { services[name] = value; } : setters[name],
        enumerable: true,
        configurable: false,
      });
    }
  }
}
