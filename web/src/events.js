// One event bus for changes that several parts of the page react to (a document loaded, a page
// laid out or drawn, the document's state or the tool changed, a toast shown). The part that
// changes something announces it; the parts that care subscribe at start-up, so the announcer
// never needs to know which features are built.
import { logCaught } from './log.js';

export class EventBus {
  #listeners = new Map();

  /** Calls `listener` with the event's arguments each time `name` is announced. */
  on(name, listener) {
    if (!this.#listeners.has(name)) this.#listeners.set(name, []);
    this.#listeners.get(name).push(listener);
  }

  off(name, listener) {
    const list = this.#listeners.get(name);
    const at = list ? list.indexOf(listener) : -1;
    if (at >= 0) list.splice(at, 1);
  }

  /** Announces `name` to every listener, in the order they subscribed. A listener that fails
   *  (or whose promise rejects) is logged and does not keep the others from running. The list is
   *  copied first, so a listener that subscribes or leaves does not change this round. */
  emit(name, ...args) {
    for (const listener of [...(this.#listeners.get(name) || [])]) {
      try {
        const result = listener(...args);
        if (result && typeof result.then === 'function') result.then(null, (err) => logCaught(`${name} listener`, err));
      } catch (err) {
        logCaught(`${name} listener`, err);
      }
    }
  }
}

// The page's one bus. Event names: "loaded" ({ opened }: a reload finished; opened when it
// brought a document in under its name rather than reloading the one shown), "pagecreated" (rec, i),
// "pagelayout" (i), "pagerendered" (i), "document" (the document's state, name, selection or
// undo changed), "tool" (the tool changed), "railtab" (the rail tab changed), "toast" (message,
// error).
export const bus = new EventBus();
