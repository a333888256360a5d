#!/usr/bin/env bash
# Runs a command on a virtual display with a window manager, inside its own D-Bus session.
# Used where no display is at hand (CI); with DISPLAY already set, only the D-Bus session is new.
set -euo pipefail

cleanup() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] || [ -n "${TARVO_OWN_DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      break
    fi
    XVFB_PID=""
  done
  [ -n "${DISPLAY:-}" ] || { echo "with-display: no virtual display could be started" >&2; exit 1; }
  openbox >/dev/null 2>&1 &
  WM_PID=$!
fi

# WebKit's sandbox needs user namespaces that containers often lack; the page is our own.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS="${WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS:-1}"
export LIBGL_ALWAYS_SOFTWARE=1
dbus-run-session -- "$@"
