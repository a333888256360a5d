// One queue for every operation that reads the working document and replaces it or writes it
// out: structural changes, undo, open and insert, save and export. Each runs on the result of
// the one before, so two quick rotations both count, a save waits for the change it was asked
// after, and an open cannot be overtaken by a change of the document it replaces.
//
// An operation asked for while nothing runs starts at once (its first steps, a dialog for
// instance, happen before the call returns); otherwise it waits its turn. An operation must not
// queue another and wait for it (that one waits for it in turn): inside an operation call the
// unqueued form (`structuralNow`, `insertFilesNow`, …).

let tail = Promise.resolve();
let queued = 0;

/** Runs `operation` once every operation queued before it has finished; answers its promise. */
export function queueOperation(operation) {
  const idle = queued === 0;
  queued += 1;
  const run = idle ? startNow(operation) : tail.then(() => operation());
  tail = run.then(settled, settled);
  return run;
}

function startNow(operation) {
  try {
    return Promise.resolve(operation());
  } catch (err) {
    return Promise.reject(err);
  }
}

function settled() {
  queued -= 1;
}

// Changes asked for but not yet made: a comment drawn while a save runs, a rotation waiting for
// a long OCR. They count as unsaved changes, so a close at that moment asks before it loses them.
let changesPending = 0;
let pendingListener = () => {};

/** `listener()` runs whenever a change starts or stops waiting to be made. */
export function onPendingChanges(listener) {
  pendingListener = listener;
}

/** True while a change asked for through `queueChange` waits or runs. */
export function changePending() {
  return changesPending > 0;
}

/** `queueOperation` for an operation that changes the document (see `changePending`). */
export function queueChange(change) {
  changesPending += 1;
  pendingListener();
  const made = () => {
    changesPending -= 1;
    pendingListener();
  };
  const run = queueOperation(change);
  run.then(made, made);
  return run;
}

/** True while an operation runs or waits. */
export function operationRunning() {
  return queued > 0;
}

/** Runs `change` now when no operation runs, else after the queued ones (input that adds to
 *  the document while it is being changed lands after the change). Answers what `change` answers
 *  (a promise of it when it had to wait). */
export function whenIdle(change) {
  return operationRunning() ? queueChange(change) : change();
}
