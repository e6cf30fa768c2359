#!/bin/sh
# Runs a test program so that it cannot see the machine's serial ports. Enumerating ports makes
# Qt open 8250-style ports briefly for an ioctl; with an empty tmpfs over /sys/class/tty in a
# private mount namespace the list is empty and no real port is touched. That needs root and
# unshare; elsewhere the program runs as it is.
#     isolated_tty.sh PROGRAM [ARGUMENTS...]
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 \
    && unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private sh -c '
    if mount -t tmpfs -o size=64k,mode=755 tarnwick-no-tty /sys/class/tty 2>/dev/null; then
      TARNWICK_ISOLATED_TTY=1
      export TARNWICK_ISOLATED_TTY
    fi
    exec "$@"' sh "$@"
fi
exec "$@"
