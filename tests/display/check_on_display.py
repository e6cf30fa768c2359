#!/usr/bin/env python3
"""Drives the real program on a display of its own (Xvfb and openbox) through X input.

    check_on_display.py SCENARIO TARNWICK_PROGRAM [DEVICE_PROGRAM]

Scenarios:
    help-then-close  Help open, the main window closed through the window manager: the program
                     ends, as it does without help.
    port-separators  In a de_DE and an en_US locale, the port typed with a group separator
                     ("45.678", "45,678") still connects to port 45678: the separator is refused
                     while typing, so the port read is the one shown.
    confirm-empty    Nothing listens on the port: on the confirmation page Yes shows the theme's
                     disabled colours and a click on it leaves the wizard there.
    save-capture     The sample device (DEVICE_PROGRAM) serves a capture with NUL bytes and
                     invalid UTF-8; a right click on the raw data area, the menu's "Save Received
                     Data…" and the real file dialog save it byte for byte; a folder that refuses
                     the file (sysfs, refused to root too) brings a message box and no file.
    capture-file     A loopback sender streams numbered lines; "Keep a capture file" is ticked on
                     the retrieve page and the program is killed (SIGKILL) mid-stream: the file
                     in the documents folder holds exactly the start of what was sent, at least
                     everything sent up to a second before the kill.
    views-keep-place The sample receipts stream in fast: the retrieve data area and the raw data
                     panel follow the newest data while at the end; scrolled up with the wheel
                     (and, in the raw panel, with text selected by dragging) they stay on the
                     same text while the data keep arriving.

Positions are those of the fixed 800 x 600 wizard window, counted from its top-left corner.
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

TCP_CHOICE = (400, 95)       # "TCP Connection" on the welcome page
NEXT = (758, 577)            # Next, Yes and Finish share the bar's right-hand place
ADDRESS_EDIT = (362, 96)
PORT_EDIT = (362, 130)
HELP_BUTTON = (778, 13)
RAW_DATA_AREA = (300, 240)  # inside the retrieve page's raw data area
KEEP_CAPTURE = (40, 369)     # the retrieve page's "Keep a capture file" box
# A point of the right-hand bar button's face, clear of its caption and its borders.
RIGHT_BUTTON_FACE = (783, 577)
DISABLED_BLUE_FACE = "5CA9ED"
ENABLED_BLUE_FACE = "4BAEFA"


class Display:
    """An Xvfb server on a free display number with openbox running on it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.environment = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb")
        self.window_manager = subprocess.Popen(["openbox"], env=self.environment,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.environment,
                              capture_output=True, text=True, timeout=30).stdout.strip()

    def window(self, name, timeout=20, field="--name"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--onlyvisible", field, name).split()
            if found:
                return found[0]
            time.sleep(0.2)
        return None

    def click(self, window, point):
        self.xdotool("mousemove", "--window", window, point[0], point[1])
        self.xdotool("click", "1")
        time.sleep(0.4)

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)
        time.sleep(0.3)

    def pixel(self, window, point):
        with tempfile.TemporaryDirectory() as work:
            shot = os.path.join(work, "window.png")
            subprocess.run(["import", "-window", window, shot], env=self.environment,
                           check=True, timeout=30)
            return subprocess.run(
                ["convert", shot, "-format", "%%[hex:p{%d,%d}]" % point, "info:"],
                capture_output=True, text=True, check=True, timeout=30).stdout.strip()[:6]

    def close(self):
        for process in (self.window_manager, self.server):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_wizard(display, program, extra_environment=None):
    environment = dict(display.environment, **(extra_environment or {}))
    wizard = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    # The main window is the first window of the program's class.
    window = display.window("^tarnwick$", field="--class")
    if window is None:
        wizard.kill()
        raise RuntimeError("the wizard's window did not appear")
    time.sleep(0.5)
    return wizard, window


def stop(process):
    if process.poll() is None:
        process.kill()
    process.wait()


def to_tcp_page(display, window, port):
    display.click(window, TCP_CHOICE)
    display.click(window, NEXT)
    display.click(window, ADDRESS_EDIT)
    display.type("127.0.0.1")
    display.click(window, PORT_EDIT)
    display.type(port)


def help_then_close(display, program):
    wizard, window = start_wizard(display, program)
    try:
        display.click(window, HELP_BUTTON)
        if display.window("^Help$") is None:
            return "the help window did not open"
        display.xdotool("windowactivate", "--sync", window)
        display.xdotool("key", "alt+F4")
        try:
            wizard.wait(timeout=10)
        except subprocess.TimeoutExpired:
            return "the program still runs after its main window closed (help is open)"
        return None if wizard.returncode == 0 else "the program ended with %d" % wizard.returncode
    finally:
        stop(wizard)


def port_separators(display, program):
    for locale, separator in (("de_DE.UTF-8", "."), ("en_US.UTF-8", ",")):
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            port = server.getsockname()[1]
            digits = str(port)
            typed = digits[:-3] + separator + digits[-3:]
            wizard, window = start_wizard(display, program,
                                          {"LC_ALL": locale, "LANG": locale, "LC_NUMERIC": locale})
            try:
                to_tcp_page(display, window, typed)
                display.click(window, NEXT)
                server.settimeout(10)
                try:
                    server.accept()[0].close()
                except socket.timeout:
                    return "%s: port typed as %s did not connect to %d" % (locale, typed, port)
            finally:
                stop(wizard)
    return None


def confirm_empty(display, program):
    wizard, window = start_wizard(display, program)
    try:
        to_tcp_page(display, window, str(free_port()))
        for _ in range(3):  # to the retrieve page, the data definition, the confirmation
            display.click(window, NEXT)
        face = display.pixel(window, RIGHT_BUTTON_FACE)
        if face != DISABLED_BLUE_FACE:
            return "Yes with nothing received shows %s, not the disabled %s" % (
                face, DISABLED_BLUE_FACE)
        display.click(window, NEXT)
        display.xdotool("key", "Return")
        time.sleep(0.5)
        face = display.pixel(window, RIGHT_BUTTON_FACE)
        if face == ENABLED_BLUE_FACE:
            return "Yes with nothing received led on to the congratulation page"
        if face != DISABLED_BLUE_FACE:
            return "after a click on Yes the button shows %s" % face
        return None
    finally:
        stop(wizard)


def capture_bytes():
    data = b"\x1b@STORE 7\r\nCaf\xc3\xa9 \x00\x00 2.50\r\n"
    data += b"bad \x80 \xc0\xaf \xff\xfe \xe2\x82\r\nTOTAL 2.50\r\n\x1dVA\x03"
    return data + bytes(range(256))


def windows_named(display, title):
    return display.xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()


def wait_until(condition, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return False


def save_through_menu(display, window, file_name):
    """Right click on the raw data area; the menu's last entry, "Save Received Data…", chosen
    with the keyboard; the name typed into the file dialog. False if the dialog did not open."""
    display.xdotool("mousemove", "--window", window, RAW_DATA_AREA[0], RAW_DATA_AREA[1])
    display.xdotool("click", "3")
    time.sleep(0.5)
    display.xdotool("key", "Up")
    display.xdotool("key", "Return")
    if display.window("^Save Received Data$") is None:
        return False
    time.sleep(0.5)
    display.xdotool("key", "ctrl+a")
    display.type(file_name)
    display.xdotool("key", "Return")
    return True


def save_capture(display, program, device_program):
    with tempfile.TemporaryDirectory() as work:
        capture = os.path.join(work, "at-the-counter.bin")
        with open(capture, "wb") as f:
            f.write(capture_bytes())
        port = free_port()
        device = subprocess.Popen([device_program, "--file", capture, "--listen", "127.0.0.1:%d" % port,
                                   "--hold", "--chunk", "4096", "--interval", "0"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The file dialog opens in the home folder; keep it to the test's own.
        wizard, window = start_wizard(display, program, {"HOME": work})
        try:
            to_tcp_page(display, window, str(port))
            display.click(window, NEXT)
            time.sleep(1.5)  # the capture is small and sent without pauses

            saved = os.path.join(work, "saved.bin")
            if not save_through_menu(display, window, saved):
                return "the menu did not open the file dialog"
            if not wait_until(lambda: os.path.exists(saved)):
                return "no file was saved"
            time.sleep(0.5)
            with open(saved, "rb") as f:
                if f.read() != capture_bytes():
                    return "the saved file differs from the bytes the device sent"
            if not wait_until(lambda: not windows_named(display, "Save Received Data")):
                return "the file dialog stayed open"

            if subprocess.run(["stat", "-f", "-c", "%T", "/sys"], capture_output=True,
                              text=True).stdout.strip() != "sysfs":
                return None
            refused = "/sys/tarnwick-capture.bin"
            if not save_through_menu(display, window, refused):
                return "the menu did not open the file dialog the second time"

            # The dialog closes and the message box takes its place under the same title: a
            # small window instead of the large dialog.
            def message_box():
                for found in windows_named(display, "Save Received Data"):
                    geometry = display.xdotool("getwindowgeometry", found).split()
                    width, height = geometry[-1].split("x")
                    if int(width) < 450 and int(height) < 250:
                        return True
                return False
            if not wait_until(message_box):
                return "a refused folder brought no message box"
            display.xdotool("key", "Return")
            if not wait_until(lambda: not windows_named(display, "Save Received Data")):
                return "the message box stayed open"
            if os.path.exists(refused):
                return "a file was left in the refused folder"
            if wizard.poll() is not None:
                return "the program ended"
            return None
        finally:
            stop(wizard)
            stop(device)


class NumberedSender:
    """A device on a free loopback port that sends numbered lines, 740 bytes every 200 ms (slow
    enough that a write buffer left unflushed would hold seconds of them), and notes when each
    byte went out."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]
        self.sent = bytearray()
        self.marks = []  # (monotonic time after a send, bytes sent by then)
        self.running = True
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        self.server.settimeout(30)
        try:
            client = self.server.accept()[0]
        except OSError:
            return
        line = 0
        with client:
            while self.running:
                piece = b"".join(b"LINE %08d \x1b\x00\xff payload\r\n" % (line + i) for i in range(20))
                line += 20
                try:
                    client.sendall(piece)
                except OSError:
                    return
                with self.lock:
                    self.sent += piece
                    self.marks.append((time.monotonic(), len(self.sent)))
                time.sleep(0.2)

    def sent_by(self, moment):
        with self.lock:
            return max([count for at, count in self.marks if at <= moment] or [0])

    def close(self):
        self.running = False
        self.server.close()


def capture_file(display, program):
    sender = NumberedSender()
    with tempfile.TemporaryDirectory() as work:
        wizard, window = start_wizard(display, program,
                                      {"HOME": work, "XDG_CONFIG_HOME": os.path.join(work, ".config")})
        try:
            to_tcp_page(display, window, str(sender.port))
            display.click(window, NEXT)
            time.sleep(1.0)
            display.click(window, KEEP_CAPTURE)
            time.sleep(4.0)
            wizard.kill()
            killed_at = time.monotonic()
            wizard.wait()
            sender.close()
            folder = os.path.join(work, "Documents", "Tarnwick")
            files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            if len(files) != 1 or not files[0].startswith("capture-") \
                    or not files[0].endswith(".bin"):
                return "expected one capture file in %s, found %s" % (folder, files)
            with open(os.path.join(folder, files[0]), "rb") as f:
                kept = f.read()
            with sender.lock:
                sent = bytes(sender.sent)
            if not sent.startswith(kept):
                return "the capture file is not the start of what was sent"
            wanted = sender.sent_by(killed_at - 1.0)
            if wanted < 8000:
                return "the sender sent too little to judge (%d bytes)" % wanted
            if len(kept) < wanted:
                return "the capture file holds %d bytes; %d were sent a second before the kill" \
                    % (len(kept), wanted)
            return None
        finally:
            stop(wizard)
            sender.close()


RECEIVED_AREA = (35, 150, 715, 170)  # x, y, width, height: text of the retrieve data area
RAW_PANEL_TEXT = (35, 345, 320, 170)  # text of the raw data panel on the data definition page
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples",
                       "receipts-utf8.txt")


class FastDevice:
    """A device on a free loopback port that sends the sample receipts, 1 KB every 10 ms."""

    def __init__(self):
        with open(SAMPLES, "rb") as sample:
            self.data = sample.read()
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        self.server.settimeout(30)
        try:
            client = self.server.accept()[0]
        except OSError:
            return
        at = 0
        with client:
            while self.running:
                piece = (self.data * 2)[at:at + 1024]
                at = (at + 1024) % len(self.data)
                try:
                    client.sendall(piece)
                except OSError:
                    return
                time.sleep(0.01)

    def close(self):
        self.running = False
        self.server.close()


def crop(display, window, area):
    """The raw pixels of an area of the window."""
    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "window.png")
        subprocess.run(["import", "-window", window, shot], env=display.environment, check=True,
                       timeout=30)
        return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (area[2], area[3],
                                                                         area[0], area[1]),
                               "+repage", "rgb:-"], capture_output=True, check=True,
                              timeout=30).stdout


def place_kept(display, window, area, what):
    """At the end the view shows new text as it arrives; scrolled up it stays put."""
    before = crop(display, window, area)
    time.sleep(1.5)
    if crop(display, window, area) == before:
        return "%s does not follow the newest data" % what
    middle = (area[0] + area[2] // 2, area[1] + area[3] // 2)
    display.xdotool("mousemove", "--window", window, middle[0], middle[1])
    for _ in range(8):
        display.xdotool("click", "4")  # the wheel, upwards
    time.sleep(0.5)
    return None


def views_keep_place(display, program):
    device = FastDevice()
    wizard, window = start_wizard(display, program)
    try:
        to_tcp_page(display, window, str(device.port))
        display.click(window, NEXT)
        time.sleep(2)
        problem = place_kept(display, window, RECEIVED_AREA, "the retrieve data area")
        if problem:
            return problem
        kept = crop(display, window, RECEIVED_AREA)
        time.sleep(2)
        if crop(display, window, RECEIVED_AREA) != kept:
            return "the retrieve data area scrolled up moved while data arrived"

        display.click(window, NEXT)
        time.sleep(1)
        problem = place_kept(display, window, RAW_PANEL_TEXT, "the raw data panel")
        if problem:
            return problem
        # A selection made by dragging, then the focus elsewhere (so no caret blinks).
        top = (RAW_PANEL_TEXT[0] + 10, RAW_PANEL_TEXT[1] + 30)
        bottom = (RAW_PANEL_TEXT[0] + 200, RAW_PANEL_TEXT[1] + 90)
        display.xdotool("mousemove", "--window", window, top[0], top[1])
        display.xdotool("mousedown", "1")
        display.xdotool("mousemove", "--window", window, bottom[0], bottom[1])
        display.xdotool("mouseup", "1")
        display.xdotool("key", "Tab")
        time.sleep(0.5)
        kept = crop(display, window, RAW_PANEL_TEXT)
        time.sleep(2)
        if crop(display, window, RAW_PANEL_TEXT) != kept:
            return "the raw data panel scrolled up, with a selection, changed while data arrived"
        return None
    finally:
        stop(wizard)
        device.close()


SCENARIOS = {
    "help-then-close": help_then_close,
    "port-separators": port_separators,
    "confirm-empty": confirm_empty,
    "save-capture": save_capture,
    "capture-file": capture_file,
    "views-keep-place": views_keep_place,
}


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in SCENARIOS:
        print(__doc__)
        return 2
    display = Display()
    try:
        problem = SCENARIOS[sys.argv[1]](display, *sys.argv[2:])
    finally:
        display.close()
    if problem:
        print("FAIL: " + problem)
        return 1
    print("PASS: " + sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
