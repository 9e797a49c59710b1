# Sourced by the scripts that run Wine programs (test.sh, plants.sh): the one
# way to start the session they run in. WINEPREFIX must be set.
#
#   wine_session_start LOGDIR   prefix made if missing, a virtual display,
#                               a persistent server and the prefix's services;
#                               fails (after starting the rest) when no
#                               display could be had
#   wine_session_stop           the server ended, then the display
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
wine_session_xvfb=""

wine_session_start() {
  local logs=$1 status=0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
  fi
  # Wine's shell opens folders and documents only on a display
  # (tests/launch/real_shell_test.cpp). Xvfb picks a free display number and
  # writes it once it takes connections; the server's session (the desktop
  # it starts) and the programs see it.
  rm -f "$logs/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$logs/xvfb.display" </dev/null >"$logs/xvfb.log" 2>&1 &
  wine_session_xvfb=$!
  for _ in $(seq 100); do
    [ -s "$logs/xvfb.display" ] && break
    sleep 0.1
  done
  if [ -s "$logs/xvfb.display" ]; then
    export DISPLAY=":$(head -n 1 "$logs/xvfb.display")"
  else
    echo "!! no virtual display: Xvfb did not start ($logs/xvfb.log); the real-shell tests fail without one"
    status=1
  fi
  # A server session's desktop keeps the display it found at its start: a
  # server left running in this prefix (by hand, without a display) goes first.
  "$wineserver" -k >/dev/null 2>&1 || true
  # A persistent server keeps each Wine process start short. It must not hold
  # our output open, or whatever waits for the end of that output would hang.
  "$wineserver" -p </dev/null >/dev/null 2>&1
  # The first Wine process of a server session starts the prefix's services
  # (services.exe, winedevice.exe ...), which inherit its output and live as
  # long as the server. Start them here, away from ctest's pipes, or ctest
  # waits for the end of a test's output that never comes.
  "$wine" wineboot </dev/null >/dev/null 2>&1
  return $status
}

wine_session_stop() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -z "$wine_session_xvfb" ] || kill "$wine_session_xvfb" 2>/dev/null || true
  wine_session_xvfb=""
}
