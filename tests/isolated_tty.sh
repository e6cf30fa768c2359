#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs a test program so that it cannot see the machine's serial ports. Enumerating ports makes
# Qt open 8250-style ports briefly for an ioctl; with an empty tmpfs over /sys/class/tty in a
# private mount namespace the list is empty and no real port is touched. That needs root and
# unshare. The program also gets pseudo-terminals of its
# own there. Where that cannot be done the test is skipped, unless CI=true.
#     isolated_tty.sh PROGRAM [ARGUMENTS...]
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 \
    && unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private sh -c '
    if mount -t tmpfs -o size=64k,mode=755 tarnwick-no-tty /sys/class/tty 2>/dev/null; then
      TARNWICK_ISOLATED_TTY=1
      export TARNWICK_ISOLATED_TTY
    fi
    # Pseudo-terminals of its own: a terminal number freed by one test and taken by another
    # running beside it would otherwise put the second test behind links made by the first.
    # The serial port locks terminals by name, and the names now repeat between tests: the
    # lock files are private too.
    if mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 tarnwick-pts /dev/pts 2>/dev/null; then
      if mount --bind /dev/pts/ptmx /dev/ptmx 2>/dev/null; then
        lock="$(readlink -f /var/lock)"
        mount -t tmpfs -o size=64k,mode=1777 tarnwick-lock "$lock" 2>/dev/null || true
      else
        umount /dev/pts
      fi
    fi
    exec "$@"' sh "$@"
fi
# Without the namespace the machine's own ports would be listed and touched: the test is skipped
# (ctest counts exit status 77 as a skip), unless CI asks for every test to run.
if [ "${CI:-}" != true ]; then
  echo "SKIPPED: hiding the machine's serial ports needs root and unshare; run as root or with CI=true" >&2
  exit 77
fi
exec "$@"
