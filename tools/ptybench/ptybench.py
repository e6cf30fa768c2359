#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Does a 115200-baud serial stream keep up on every page of the real wizard?

Makes a pseudo-terminal pair, starts the wizard on an X display of its own through the tests'
real-display driver (build/tests/tarnwick-xdriver: Xvfb, openbox and the probe, which shows the
program's main window and says where its widgets are), drives it with real X input through the
serial page, typing the terminal side's path, and writes the
sample receipts into the master side at 115200 baud pacing (11,520 bytes/s) for a while on each
of the retrieve data, data definition and confirmation pages. Every write is blocking and timed:
a write blocks when the wizard stops reading and the terminal's buffer fills. Prints, per page,
the longest blocked write and the bytes sent and received (received: sent minus what is still
unread in the terminal a second after the writing stopped).

Run by hand or through `scripts/bench pty`: a measurement, not a test.
"""
import argparse
import fcntl
import json
import os
import select
import struct
import subprocess
import sys
import termios
import time
import tty

BYTES_PER_SECOND = 11520  # 115200 baud, 10 bits a byte
STEP = 0.01  # seconds between writes

PAGES = ["retrieve data", "data definition", "confirmation"]
# The wizard's page numbers, as the probe reports them.
SERIAL_PAGE, RETRIEVE_PAGE = 2, 3


class Driver:
    """The real-display driver: one command a line, one JSON answer a line."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        hello = json.loads(self.process.stdout.readline() or "{}")
        if "pid" not in hello:
            sys.exit("the real-display driver did not start: %s" % hello.get("error", "no answer"))
        self.display, self.pid = hello["display"], hello["pid"]

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline() or "{}")

    def state(self):
        return self.send("query state")

    def wait_for_page(self, page, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.state().get("page") == page:
                return True
            time.sleep(0.1)
        return False

    def click(self, key):
        r = self.send("query geom " + key)
        if "w" not in r:
            sys.exit("the wizard shows no %s" % key)
        self.send("click %d %d" % (r["x"] + r["w"] // 2, r["y"] + r["h"] // 2))
        time.sleep(0.3)

    def screenshot(self, path):
        self.send("screenshot " + path)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def unread(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def opened_devices(pid):
    fds = f"/proc/{pid}/fd"
    out = set()
    for name in os.listdir(fds):
        try:
            out.add(os.readlink(os.path.join(fds, name)))
        except OSError:
            pass
    return out


def stream(master, slave, sample, seconds):
    """Writes at the baud pacing; returns (longest blocked write in s, bytes sent, received)."""
    before = unread(slave)
    sent = 0
    offset = 0
    longest = 0.0
    start = time.monotonic()
    while True:
        elapsed = time.monotonic() - start
        if elapsed >= seconds:
            break
        due = int(elapsed * BYTES_PER_SECOND) - sent
        while due > 0:
            chunk = sample[offset:offset + due]
            t0 = time.monotonic()
            written = os.write(master, chunk)
            longest = max(longest, time.monotonic() - t0)
            sent += written
            due -= written
            offset = (offset + written) % len(sample)
        # Anything the terminal sends back (it should not echo) is taken away.
        if select.select([master], [], [], 0)[0]:
            os.read(master, 65536)
        time.sleep(STEP)
    time.sleep(1.0)
    received = sent - (unread(slave) - before)
    return longest, sent, received


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build"),
                        help="the build folder (its tests/tarnwick-xdriver drives the wizard)")
    parser.add_argument("--sample", default=os.path.join(root, "samples", "receipts-utf8.txt"))
    parser.add_argument("--seconds", type=float, default=60.0, help="writing time per page")
    parser.add_argument("--screenshots", default=None, help="directory for a shot per page")
    args = parser.parse_args()

    with open(args.sample, "rb") as f:
        sample = f.read()
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    driver = Driver(os.path.join(args.build, "tests", "tarnwick-xdriver"))
    try:
        master, slave = os.openpty()
        tty.setraw(slave)
        os.set_blocking(master, True)
        path = os.ttyname(slave)

        driver.click("button=COM Port")
        driver.click("button=Next")
        if not driver.wait_for_page(SERIAL_PAGE):
            sys.exit("the serial page did not show")
        # Replace the proposed port (a port of the machine) by the terminal's path.
        driver.click("lineedit=0")
        driver.send("key ctrl+a BackSpace")
        driver.send("type " + path)
        if args.screenshots:
            driver.screenshot(os.path.join(args.screenshots, "serial.png"))
        driver.click("button=Next")
        if not driver.wait_for_page(RETRIEVE_PAGE):
            sys.exit("the retrieve data page did not show")
        devices = opened_devices(driver.pid)
        if path not in devices:
            sys.exit(f"the wizard did not open {path}; it holds {sorted(d for d in devices if d.startswith('/dev/'))}")

        results = []
        for index, page in enumerate(PAGES):
            if index > 0:
                driver.click("button=Next")
                if not driver.wait_for_page(RETRIEVE_PAGE + 1 + index):
                    sys.exit(f"the {page} page did not show")
            if args.screenshots:
                driver.screenshot(os.path.join(args.screenshots, f"page{index}.png"))
            results.append((page,) + stream(master, slave, sample, args.seconds))
            if driver.process.poll() is not None or not driver.state():
                sys.exit(f"the wizard ended on the {page} page")

        print(f"115200-baud pseudo-terminal stream, {args.seconds:g} s a page "
              f"(target: no write blocked for more than 100 ms)")
        print(f"{'page':<18}{'longest blocked write':>24}{'bytes sent':>14}{'received':>14}")
        worst = 0.0
        for page, longest, sent, received in results:
            worst = max(worst, longest)
            print(f"{page:<18}{longest * 1000:>21.1f} ms{sent:>14,}{received:>14,}")
        print("target met" if worst <= 0.1 else "target MISSED")
    finally:
        driver.close()


if __name__ == "__main__":
    main()
