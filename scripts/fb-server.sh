#!/bin/bash
# Starts or stops the Firebird server that the server tests use: a fresh SYSDBA
# password of its own, databases in a folder the server can read and write.
#   fb-server.sh start <password-file>   prints nothing; writes the password to the file
#   fb-server.sh stop
set -eu
SECDB=/var/lib/firebird/3.0/system/security3.fdb
DBDIR=${ZOK_TEST_FB_SERVER_DIR:-/tmp/zok-fb-server}

stop_server() {
  pkill -x fbguard 2>/dev/null || true
  pkill -x firebird 2>/dev/null || true
  i=0
  while pgrep -x firebird >/dev/null 2>&1 && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done
}

case "${1:-}" in
  start)
    out=${2:?password file}
    stop_server
    pw=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    # The security database is opened by the embedded engine while no server runs.
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$pw" |
      isql-fb -q -user SYSDBA "$SECDB" >/dev/null
    chown firebird:firebird "$SECDB"
    mkdir -p /run/firebird3.0 "$DBDIR"
    chown firebird:firebird /run/firebird3.0
    chmod 1777 "$DBDIR"
    su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever'
    i=0
    until (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; do
      i=$((i+1)); [ $i -gt 100 ] && { echo "Firebird server did not start" >&2; exit 1; }
      sleep 0.1
    done
    printf '%s' "$pw" > "$out"
    ;;
  stop) stop_server ;;
  *) echo "usage: $0 start <password-file> | stop" >&2; exit 2 ;;
esac
