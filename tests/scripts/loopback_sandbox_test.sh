#!/usr/bin/env bash
# The scripts that keep tests, the soak and the demonstrations on the loopback:
#   sends_beyond_loopback counts a connect to an address outside 127.0.0.0/8 (a UDP socket
#     connected to 192.0.2.1, the documentation range: a connect sends nothing) and passes
#     a run that sends to 127.0.0.1 alone;
#   loopback_only gives its command the loopback and nothing else;
#   loopback_site rewrites a settings file's ping and network modem list and keeps the rest.
#   loopback_sandbox_test.sh SCRIPTS_FOLDER
set -uo pipefail
scripts="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cat >"$work/sends.py" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(b"x", ("127.0.0.1", 9))
if len(sys.argv) > 1:
    try:
        socket.socket(socket.AF_INET, socket.SOCK_DGRAM).connect((sys.argv[1], 9))
    except OSError as e:
        print("connect:", e.strerror)
PY

# ---- sends_beyond_loopback ----
if command -v strace >/dev/null; then
  out="$("$scripts/sends_beyond_loopback" python3 "$work/sends.py")"; rc=$?
  [ "$rc" -eq 0 ] || fail "a loopback send failed the watch ($rc): $out"
  grep -qx "sends_beyond_loopback: 0" <<<"$out" || fail "a loopback send was counted: $out"
  out="$("$scripts/sends_beyond_loopback" python3 "$work/sends.py" 192.0.2.1)"; rc=$?
  [ "$rc" -ne 0 ] || fail "a connect to 192.0.2.1 passed the watch: $out"
  grep -qx "sends_beyond_loopback: 1" <<<"$out" || fail "not one connect counted: $out"
  grep -qx "  192.0.2.1: 1" <<<"$out" || fail "the address is not named: $out"
  out="$("$scripts/sends_beyond_loopback" false)"; rc=$?
  [ "$rc" -ne 0 ] || fail "a failed command passed the watch: $out"
else
  echo "strace is missing: the watch is not tested"
fi

# ---- loopback_only ----
if unshare --net true 2>/dev/null || unshare --user --map-root-user --net true 2>/dev/null; then
  out="$("$scripts/loopback_only" ip -o link show 2>&1)"
  [ "$(wc -l <<<"$out")" -eq 1 ] && grep -q ": lo:.*UP" <<<"$out" || fail "the namespace holds more than the loopback, up: $out"
  out="$("$scripts/loopback_only" python3 "$work/sends.py" 192.0.2.1 2>&1)"
  grep -q "connect: Network is unreachable" <<<"$out" || fail "another address was reachable: $out"
  "$scripts/loopback_only" python3 "$work/sends.py" || fail "the loopback was not usable"
else
  echo "this machine makes no network namespace: loopback_only is not tested"
fi

# ---- loopback_site ----
printf 'map_refresh_rate= 10\r\nping_internet= 1\r\nudp_modems_count= 2\r\nudp_modem_sel= 1\r\nudp_modem_1_name= far\r\nudp_modem_1_ip= 192.168.100.10\r\nudp_modem_2_ip= 10.0.0.7\r\nudp_modem_2_port= 49301\r\nudp_modem_ip= 10.0.0.7\r\n' \
  >"$work/global_params.ini"
"$scripts/loopback_site" "$work/global_params.ini" 40123 "$work/machine" || fail "loopback_site failed"
expected="$(printf 'map_refresh_rate= 10\r\nping_internet= 0\r\nudp_modem_ip= 127.0.0.1\r\nudp_modem_port= 40123\r\nudp_modems_count= 1\r\nudp_modem_sel= 0\r\nudp_modem_1_ip= 127.0.0.1\r\nudp_modem_1_port= 40123\r\n')"
[ "$(cat "$work/global_params.ini")" = "$expected" ] || fail "the settings file: $(cat -A "$work/global_params.ini")"
[ -d "$work/machine/sys/class/tty" ] || fail "no sysfs tree"
[ -z "$(find "$work/machine/sys/class/tty" -mindepth 1)" ] || fail "the sysfs tree is not empty"

[ "$failed" -eq 0 ] && echo "all passed"
exit "$failed"
