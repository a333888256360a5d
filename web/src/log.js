// The one place where errors that the page catches and gets over go: they are not shown to the
// user (the code that caught them has a fallback), but they are kept in the console with where
// they happened, so a failure that keeps recurring can be found.

/** Logs a caught error with the place it was caught, e.g. logCaught('thumbnail 3', err). */
export function logCaught(where, err) {
  console.warn(`tarvo: ${where}:`, err);
}

/** A rejection handler that logs with `where`: promise.catch(logAs('menu sync')). */
export function logAs(where) {
  return (err) => logCaught(where, err);
}
