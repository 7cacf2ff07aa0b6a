#!/usr/bin/env bash
# Runs inside tests/support/session --wayland (headless mutter, no XWayland): the real app
# starts as a native Wayland client, the compositor configures its main window, which draws;
# the app's log names the Wayland platform and carries no QML warning. With --xwayland the
# same session offers X11 as well, and the app goes there (it places its windows there).
#   wayland-start.sh <quorvane binary> <log to write> <expected platform: wayland|xcb>
set -euo pipefail
app="$1"
log="$2"
platform="$3"
mkdir -p "$(dirname "$log")"
: >"$log"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND

fail() {
  echo "FAIL: $*" >&2
  echo "--- app log (last lines) ---" >&2
  grep -v '^\[' "$log" | tail -n 60 >&2 || true
  exit 1
}

[ -n "${WAYLAND_DISPLAY:-}" ] || fail "no Wayland display in this session"
if [ "$platform" = wayland ]; then
  [ -z "${DISPLAY:-}" ] || fail "this session was to have no X server"
fi

# The client's side of the protocol: the compositor's configure of the toplevel and the buffers
# the app commits to its surface.
# QUORVANE_APP_PRELOAD goes to the app alone (the quit test's fault injection), not to the tray.
LD_PRELOAD="${QUORVANE_APP_PRELOAD:-}" WAYLAND_DEBUG=client \
  QT_LOGGING_RULES="com.quorvane.app.*.info=true" "$app" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

drawn=0
for _ in $(seq 1 240); do
  kill -0 "$pid" 2>/dev/null || fail "the app exited"
  if grep -q "Main window drawn on $platform" "$log"; then
    drawn=1
    break
  fi
  sleep 0.5
done
[ "$drawn" = 1 ] || fail "the main window never drew"

if [ "$platform" = wayland ]; then
  # mutter configured a toplevel with a real size, and the app acknowledged and drew into it.
  # A busy compositor may size the window only after the app's first frame: wait for it.
  sized=0
  for _ in $(seq 1 60); do
    if grep -Eq 'xdg_toplevel@[0-9]+\.configure\([1-9][0-9]*, [1-9][0-9]*,' "$log"; then
      sized=1
      break
    fi
    sleep 0.5
  done
  [ "$sized" = 1 ] || fail "the compositor never gave the window a size"
  grep -Eq 'xdg_surface@[0-9]+\.ack_configure\(' "$log" || fail "no configure was acknowledged"
  grep -Eq 'wl_surface@[0-9]+\.attach\(wl_buffer@' "$log" || fail "no buffer was shown"
  grep -Eq 'xdg_toplevel@[0-9]+\.set_title\("Quorvane"\)' "$log" || fail "no main window"
fi
if [ "$platform" = wayland ]; then
  # A tray that starts after the app gets its icon, and a click on it opens the popover: a
  # window of its own here, which the compositor shows.
  watcher_out="$log.tray"
  : >"$watcher_out" # emptied here, before a previous run's lines could be read
  /usr/bin/python3 "$(dirname "$0")/tray-watcher.py" >"$watcher_out" 2>&1 &
  watcher=$!
  trap 'kill "$pid" "$watcher" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
  item=""
  for _ in $(seq 1 60); do
    item=$(grep '^org\.kde\.StatusNotifierItem-' "$watcher_out" | head -n 1 || true)
    [ -n "$item" ] && break
    sleep 0.25
  done
  [ -n "$item" ] || fail "the icon never reached the tray that started later: $(cat "$watcher_out")"
  toplevels=$(grep -Ec 'xdg_surface@[0-9]+\.get_toplevel\(' "$log")
  clicked=0
  for _ in $(seq 1 20); do
    if gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
      --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null; then
      clicked=1
      break
    fi
    sleep 0.25
  done
  [ "$clicked" = 1 ] ||
    fail "the icon took no click; the tray heard: $(tr '\n' ' ' <"$watcher_out"); the bus has: $(
      gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames)"
  opened=0
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || fail "the app exited after the tray's click"
    if [ "$(grep -Ec 'xdg_surface@[0-9]+\.get_toplevel\(' "$log")" -gt "$toplevels" ]; then
      opened=1
      break
    fi
    sleep 0.25
  done
  [ "$opened" = 1 ] || fail "the tray's click opened no popover"
  kill "$watcher" 2>/dev/null || true
fi
# Nothing in the views failed to load or bind.
if grep -E '\.qml:[0-9]+(:[0-9]+)?: ' "$log" | grep -v '^\[' >/dev/null; then
  fail "QML warnings: $(grep -E '\.qml:[0-9]+' "$log" | grep -v '^\[' | head -n 5)"
fi
kill -TERM "$pid"
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$pid" 2>/dev/null && fail "the app did not quit on TERM"
wait "$pid" || fail "the app quit with status $?"
# A window freed under the Wayland client's frame thread does not always crash the app; Qt says
# so about the window's frame wait.
if grep -Eq 'QWaitCondition::wakeAll\(\)|destroying locked mutex' "$log"; then
  fail "a window was freed under the Wayland client's frame thread"
fi
trap - EXIT
echo "started and drew on $platform"
