#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Listens, as a screen reader does, to what a running program says about its texts over AT-SPI.

Usage: atspi_listen.py PID
Prints "ready" once listening, then one JSON object a line for every text change and caret move
of the program: the event's type, the name of the object it came from, the offset and length,
and the text inserted or removed. Ends after five minutes at the latest, or when killed.
"""

import json
import sys

import pyatspi
from gi.repository import GLib

EVENTS = ["object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved"]


def main():
    pid = int(sys.argv[1])

    def told(event):
        try:
            if event.source.get_process_id() != pid:
                return
            line = {"type": event.type, "name": event.source.name or "",
                    "offset": event.detail1, "length": event.detail2,
                    "text": event.any_data if isinstance(event.any_data, str) else ""}
        except Exception:  # an object that went away while we asked
            return
        sys.stdout.write(json.dumps(line, ensure_ascii=False) + "\n")
        sys.stdout.flush()

    pyatspi.Registry.registerEventListener(told, *EVENTS)

    def announce():
        sys.stdout.write("ready\n")
        sys.stdout.flush()
        return False

    GLib.idle_add(announce)
    GLib.timeout_add_seconds(300, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
