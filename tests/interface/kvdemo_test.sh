#!/bin/bash
# Runs the example program against devsim: over a pseudo-terminal while the modem
# streams positions, and over UDP; checks what it prints.
#   kvdemo_test.sh DEVSIM KVDEMO
set -u
devsim=$1
kvdemo=$2
work=$(mktemp -d)
export TESSARO_HOME=$work

coproc SIM { exec "$devsim" --type 24 --fw 5.12.3 --device 3:23 --device 7:37 --stream positions_ext --udp 0; }
sim_pid=$SIM_PID
sim_in=${SIM[1]}
cleanup() {
  echo quit >&"$sim_in" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- output:"
  cat "$work/out"
  exit 1
}

read -r -t 10 tag pty <&"${SIM[0]}" && [ "$tag" = PTY ] || fail "devsim gave no pseudo-terminal"
read -r -t 10 tag host port <&"${SIM[0]}" && [ "$tag" = UDP ] || fail "devsim gave no UDP port"

expect_line() {  # a whole line of the output, as a regular expression
  grep -Eqx "$1" "$work/out" || fail "no line matching: $1"
}

# Over the pseudo-terminal: identities, the list, and streamed positions. devsim streams
# its own devices: 3 and 7 are both mobile beacons, so the extended positions are 7's.
"$kvdemo" "$pty" 1.5 >"$work/out" 2>&1 || fail "exit status $? on $pty"
expect_line "interface 67"
expect_line "modem: type 24, firmware 5\.12\.3, hardware 0, cpu 5EE04D"
expect_line "devices: 2"
expect_line "device 3: type 23, firmware 5\.12\.3, hardware 0, cpu 000003"
expect_line "device 7: type 37, firmware 5\.12\.3, hardware 0, cpu 000007"
expect_line "position 7: x -?[0-9]+ y -?[0-9]+ z -?[0-9]+ mm(, unavailable)? \(packet 0011\)"
count=$(sed -n 's/^positions: \([0-9]*\)$/\1/p' "$work/out")
[ -n "$count" ] && [ "$count" -ge 3 ] || fail "too few positions: '$count'"
[ "$(grep -c '^position 7:' "$work/out")" = "$count" ] || fail "position lines and count differ"

# Over UDP: the same network answers as a network modem, which streams nothing.
"$kvdemo" "$host:$port" 0.2 >"$work/out" 2>&1 || fail "exit status $? on $host:$port"
expect_line "modem: type 24, firmware 5\.12\.3, hardware 0, cpu 5EE04D"
expect_line "device 7: type 37, firmware 5\.12\.3, hardware 0, cpu 000007"
expect_line "positions: none - the network modem carries no stream \(its serial port does\)"

# A port that does not open: status 2 and the last error in the message.
"$kvdemo" ttyNOSUCH9 0 >"$work/out" 2>&1
status=$?
[ "$status" = 2 ] || fail "status $status for a missing port"
expect_line "kvdemo: cannot open ttyNOSUCH9 \(error 2\)"
echo "kvdemo: all checks passed"
