#!/usr/bin/env python3
"""Does a 115200-baud serial stream keep up on every page of the real wizard?

Makes a pseudo-terminal pair, starts the built wizard on an X display (with a window manager),
drives it with xdotool through the serial page, typing the terminal side's path, and writes the
sample receipts into the master side at 115200 baud pacing (11,520 bytes/s) for a while on each
of the retrieve data, data definition and confirmation pages. Every write is blocking and timed:
a write blocks when the wizard stops reading and the terminal's buffer fills. Prints, per page,
the longest blocked write and the bytes sent and received (received: sent minus what is still
unread in the terminal a second after the writing stopped).

Run by hand or through `scripts/bench pty`: a measurement, not a test.
"""
import argparse
import fcntl
import os
import shutil
import select
import struct
import subprocess
import sys
import termios
import time
import tty

BYTES_PER_SECOND = 11520  # 115200 baud, 10 bits a byte
STEP = 0.01  # seconds between writes

# Window-relative positions of the 800x600 main window's controls.
NEXT = (758, 577)
COM_PORT_CHOICE = (399, 129)
PORT_FIELD = (235, 97)

PAGES = ["retrieve data", "data definition", "confirmation"]


def xdo(display, *args):
    return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display},
                          check=True, capture_output=True, text=True).stdout


def click(display, window, pos):
    xdo(display, "mousemove", "--window", window, str(pos[0]), str(pos[1]), "click", "1")
    time.sleep(0.5)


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
    parser.add_argument("--program", default=os.path.join(root, "build", "tarnwick"))
    parser.add_argument("--sample", default=os.path.join(root, "samples", "receipts-utf8.txt"))
    parser.add_argument("--display", default=None,
                        help="an X display to use (default: a new Xvfb with openbox)")
    parser.add_argument("--seconds", type=float, default=60.0, help="writing time per page")
    parser.add_argument("--screenshots", default=None, help="directory for a shot per page")
    args = parser.parse_args()

    with open(args.sample, "rb") as f:
        sample = f.read()
    started = []
    display = args.display
    try:
        if display is None:
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp"], pass_fds=[write_end],
                                    stderr=subprocess.DEVNULL)
            started.append(xvfb)
            os.close(write_end)
            display = ":" + os.read(read_end, 64).decode().strip()
            os.close(read_end)
            started.append(subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": display},
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
            time.sleep(1)

        master, slave = os.openpty()
        tty.setraw(slave)
        os.set_blocking(master, True)
        path = os.ttyname(slave)

        wizard = subprocess.Popen([args.program], env={**os.environ, "DISPLAY": display},
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(wizard)
        window = None
        for _ in range(100):
            time.sleep(0.1)
            try:
                window = xdo(display, "search", "--onlyvisible", "--pid", str(wizard.pid))
                window = window.split()[-1]
                break
            except subprocess.CalledProcessError:
                pass
        if not window:
            sys.exit("the wizard's window did not appear")
        time.sleep(1)

        click(display, window, COM_PORT_CHOICE)
        click(display, window, NEXT)
        # Replace the proposed port (a port of the machine) by the terminal's path.
        click(display, window, PORT_FIELD)
        xdo(display, "key", "--window", window, "ctrl+a", "BackSpace")
        xdo(display, "type", "--window", window, "--delay", "20", path)
        time.sleep(0.5)
        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            subprocess.run(["import", "-display", display, "-window", "root",
                            os.path.join(args.screenshots, "serial.png")], check=False)
        click(display, window, NEXT)
        time.sleep(1)
        devices = opened_devices(wizard.pid)
        if path not in devices:
            sys.exit(f"the wizard did not open {path}; it holds {sorted(d for d in devices if d.startswith('/dev/'))}")

        results = []
        for index, page in enumerate(PAGES):
            if index > 0:
                click(display, window, NEXT)
            if args.screenshots:
                subprocess.run(["import", "-display", display, "-window", "root",
                                os.path.join(args.screenshots, f"page{index}.png")], check=False)
            results.append((page,) + stream(master, slave, sample, args.seconds))
            if wizard.poll() is not None:
                sys.exit(f"the wizard ended (status {wizard.returncode}) on the {page} page")

        print(f"115200-baud pseudo-terminal stream, {args.seconds:g} s a page "
              f"(target: no write blocked for more than 100 ms)")
        print(f"{'page':<18}{'longest blocked write':>24}{'bytes sent':>14}{'received':>14}")
        worst = 0.0
        for page, longest, sent, received in results:
            worst = max(worst, longest)
            print(f"{page:<18}{longest * 1000:>21.1f} ms{sent:>14,}{received:>14,}")
        print("target met" if worst <= 0.1 else "target MISSED")
    finally:
        for process in reversed(started):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    main()
