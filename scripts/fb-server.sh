#!/bin/bash
# Starts or stops the private Firebird server of the server tests. It is an instance of
# its own: its own root folder (configuration, security database, lock folder), its own
# port on 127.0.0.1 and a fresh SYSDBA password, started and stopped by its own process
# id. Any other Firebird server on the machine, its files and its password are left as
# they are.
#   fb-server.sh start <password-file>   writes the password to the file
#   fb-server.sh stop
#   fb-server.sh env                     prints the variables a test process needs
# Settings: ZOK_TEST_FB_ROOT (default /tmp/zok-fb-private), ZOK_TEST_FB_PORT (3055),
# ZOK_TEST_FB_SERVER_DIR (folder of the test databases, default /tmp/zok-fb-server).
set -eu
ROOT=${ZOK_TEST_FB_ROOT:-/tmp/zok-fb-private}
PORT=${ZOK_TEST_FB_PORT:-3055}
DBDIR=${ZOK_TEST_FB_SERVER_DIR:-/tmp/zok-fb-server}
FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
SECDB=/var/lib/firebird/3.0/system/security3.fdb
PIDFILE=$ROOT/firebird.pid

stop_server() {
  [ -f "$PIDFILE" ] || return 0
  pid=$(cat "$PIDFILE")
  if kill "$pid" 2>/dev/null; then
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$PIDFILE"
}

print_env() {
  # The client library reads the port of "localhost:" from $FIREBIRD/firebird.conf; the
  # embedded engine of the test shares the server's lock folder, as on a real machine.
  printf 'export FIREBIRD=%q FIREBIRD_LOCK=%q FIREBIRD_TMP=%q ZOK_TEST_FB_SERVER_DIR=%q\n' \
    "$ROOT" "$ROOT/lock" "$ROOT/tmp" "$DBDIR"
}

case "${1:-}" in
  start)
    out=${2:?password file}
    stop_server
    rm -rf "$ROOT"
    mkdir -p "$ROOT/lock" "$ROOT/tmp" "$DBDIR"
    chmod 1777 "$ROOT/lock" "$ROOT/tmp" "$DBDIR"
    for f in firebird.msg intl plugins UDF plugins.conf fbtrace.conf; do ln -s "$FBLIB/$f" "$ROOT/$f"; done
    cat > "$ROOT/firebird.conf" <<EOF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $ROOT/security3.fdb
UdfAccess = None
EOF
    printf 'security.db = %s/security3.fdb\n' "$ROOT" > "$ROOT/databases.conf"
    # A copy of the packaged security database (read only here) gets a password of its own.
    cp "$SECDB" "$ROOT/security3.fdb"
    pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$pw" |
      FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock isql-fb -q -user SYSDBA "$ROOT/security3.fdb" >/dev/null
    # The server runs as user firebird, as the packaged one does: the databases it opens
    # must be readable and writable by that user.
    chown -R firebird:firebird "$ROOT/security3.fdb" "$ROOT/lock" "$ROOT/tmp"
    touch "$ROOT/server.log" && chown firebird:firebird "$ROOT/server.log"
    FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock FIREBIRD_TMP=$ROOT/tmp \
      setsid setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird \
      </dev/null >>"$ROOT/server.log" 2>&1 &
    echo $! > "$PIDFILE"
    # Until the server accepts on its port, or its process is gone; on a loaded machine
    # it may take long to start, so the last resort is generous (and named).
    inicio=$SECONDS
    until (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; do
      if ! kill -0 "$(cat "$PIDFILE")" 2>/dev/null; then
        echo "Firebird test server ended before it listened on 127.0.0.1:$PORT:" >&2
        cat "$ROOT/server.log" >&2; stop_server; exit 1
      fi
      if [ $((SECONDS - inicio)) -ge 120 ]; then
        echo "Firebird test server did not listen on 127.0.0.1:$PORT within 120 s:" >&2
        cat "$ROOT/server.log" >&2; stop_server; exit 1
      fi
      sleep 0.1
    done
    printf '%s' "$pw" > "$out"
    ;;
  stop) stop_server ;;
  env) print_env ;;
  *) echo "usage: $0 start <password-file> | stop | env" >&2; exit 2 ;;
esac
