#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks what a newcomer pastes from the README and what scripts/run builds.

    check_scripts.py readme SOURCE_DIR BINARY_DIR
        Every command in the README's code blocks runs as written from the project's root once
        the project is built: its program exists at that path (build/ meaning the build folder),
        the files it names exist, and a sample device it starts listens on a port of its own
        (scripts/run --demo holds 9100) and does serve its file, or with --pty names a terminal
        and writes into it. No inline command names one of the
        project's programs without the path that reaches it.

    check_scripts.py run-targets SOURCE_DIR
        scripts/run, with and without --demo, asks CMake to build the wizard and the sample
        device only, and starts them; with port 9100 taken the demo's device takes a free port,
        which the script prints. CMake finds what it needs, so no package is installed
        (the package tools report none installed). When CMake does not find what it needs,
        scripts/run names the packages and, with no terminal to ask and no CI, stops without
        installing; with CI=true it installs them. CMake, the package tools and the programs
        are stand-ins that record how they were called, so nothing is built or installed here.

    check_scripts.py test-stages SOURCE_DIR
        scripts/test runs every stage when an earlier one fails (here lint and the sanitizer
        suite), prints one summary of all, ends with the main suite's count and fails; with a
        tier it builds and runs that tier's tests alone. CMake, ctest and the stages' scripts
        are stand-ins, so nothing is built here.

    check_scripts.py spdx-outside-git SOURCE_DIR
        Outside a git checkout (a source package unpacked by a distribution) the licence-line
        check reads the project's sources only: not a build tree of any name, not debian/, not
        hidden folders; a source file without the line is still named.

    check_scripts.py bench-setup SOURCE_DIR
        scripts/bench --dry-run sets up the reference tree in a folder of its own and the
        benchmark compiles against it.
"""
import os
import re
import shlex
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

PROGRAMS = ("tarnwick", "tarnwick-device", "tarnwick-screenshots", "tarnwick-imagegen")
DEMO_PORT = 9100

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def is_placeholder(word):
    return re.fullmatch(r"[A-Z][A-Z_]*", word) is not None


def readme_commands(text):
    """The lines of indented code blocks, and the inline code spans."""
    blocks, spans = [], []
    previous_blank = True
    in_block = False
    for line in text.splitlines():
        if line.startswith("    ") and line.strip() and (previous_blank or in_block):
            blocks.append(line.strip())
            in_block = True
        else:
            in_block = False
            spans.extend(re.findall(r"`([^`]+)`", line))
        previous_blank = not line.strip()
    return blocks, spans


def resolve(word, source, binary):
    if word.startswith("build/"):
        return os.path.join(binary, word[len("build/"):])
    return os.path.join(source, word)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def device_serves(program, arguments, source):
    """Runs the sample device from the project's root with its --listen port replaced by a free
    one; True if a client then receives the start of the file it was given to send."""
    arguments = list(arguments)
    port = free_port()
    arguments[arguments.index("--listen") + 1] = "127.0.0.1:%d" % port
    expected = b""
    if "--file" in arguments:
        with open(os.path.join(source, arguments[arguments.index("--file") + 1]), "rb") as f:
            expected = f.read(32)
    process = subprocess.Popen([program] + arguments, cwd=source, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and process.poll() is None:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=5) as client:
                    received = b""
                    while len(received) < max(len(expected), 1):
                        chunk = client.recv(4096)
                        if not chunk:
                            break
                        received += chunk
                    return received.startswith(expected) and len(received) > 0
            except OSError:
                time.sleep(0.1)
        print(process.stderr.read().decode(errors="replace") if process.poll() is not None else "")
        return False
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()


def device_opens_terminal(program, arguments, source):
    """Runs the sample device with --pty; True if it prints the path of a terminal device and
    bytes of the stream can be read there."""
    process = subprocess.Popen([program] + list(arguments), cwd=source, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        path = process.stdout.readline().decode(errors="replace").strip()
        if not path or not os.path.exists(path) or not stat.S_ISCHR(os.stat(path).st_mode):
            print(process.stderr.read().decode(errors="replace") if process.poll() is not None else "")
            return False
        fd = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    if os.read(fd, 4096):
                        return True
                except BlockingIOError:
                    pass
                time.sleep(0.1)
            return False
        finally:
            os.close(fd)
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()


def check_command(line, source, binary):
    try:
        words = shlex.split(line)
    except ValueError as error:
        fail("%r does not parse as a shell command: %s" % (line, error))
        return
    program = words[0]
    if program.startswith("build/") or "/" in program:
        path = resolve(program, source, binary)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            fail("%r: %s is not a program at %s" % (line, program, path))
            return
    elif shutil.which(program) is None:
        fail("%r: %s is not found on PATH" % (line, program))
        return
    else:
        path = program

    for word in words[1:]:
        if word.startswith("-") or is_placeholder(word) or ":" in word or "/" not in word:
            continue
        if not os.path.exists(resolve(word, source, binary)):
            fail("%r: %s does not exist" % (line, word))

    if os.path.basename(program) == "tarnwick-device" and "--pty" in words:
        if not device_opens_terminal(path, words[1:], source):
            fail("%r: the device did not name a terminal it writes into" % line)
        return
    if os.path.basename(program) == "tarnwick-device":
        if "--listen" not in words[:-1]:
            fail("%r: without --listen the device takes port %d, which the demo holds"
                 % (line, DEMO_PORT))
            return
        port = words[words.index("--listen") + 1].rpartition(":")[2]
        if not is_placeholder(port) and port == str(DEMO_PORT):
            fail("%r: port %d is the demo's" % (line, DEMO_PORT))
        if not any(is_placeholder(w) for w in words) and not device_serves(path, words[1:], source):
            fail("%r: the device did not serve the file" % line)


def check_readme(source, binary):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
        blocks, spans = readme_commands(readme.read())
    if not blocks:
        fail("the README has no commands")
    for line in blocks:
        print("command: " + line)
        check_command(line, source, binary)
    for span in spans:
        first = span.split()[0] if span.split() else ""
        if first in PROGRAMS:
            fail("inline %r: pasted as it stands this is 'command not found'; "
                 "give the path, as in the code blocks" % span)
        elif first.startswith(("build/", "scripts/")) and not os.path.exists(
                resolve(first, source, binary)):
            fail("inline %r: %s does not exist" % (span, first))


STUB = """#!/bin/sh
printf '%%s\\n' "$*" >> "%s"
%s
"""


def write_stub(path, log, body=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as stub:
        stub.write(STUB % (log, body))
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


# The device stand-in says it listens, as the device does; with DEMO_PORT_TAKEN set it cannot
# have port 9100 and fails as the device does, and port 0 gets FREE_PORT.
FREE_PORT = 45678
DEVICE_BODY = """case "$*" in
  *127.0.0.1:%d*)
    if [ -n "$DEMO_PORT_TAKEN" ]; then
      echo "tarnwick-device: cannot listen on 127.0.0.1:%d: The bound address is already in use" >&2
      exit 1
    fi
    echo "tarnwick-device: listening on 127.0.0.1:%d, sending the built-in sample" ;;
  *127.0.0.1:0*)
    echo "tarnwick-device: listening on 127.0.0.1:%d, sending the built-in sample" ;;
esac
exec sleep 30""" % (DEMO_PORT, DEMO_PORT, DEMO_PORT, FREE_PORT)


def check_run_targets(source):
    for arguments, taken in (([], False), (["--demo"], False), (["--demo"], True)):
        with tempfile.TemporaryDirectory() as work:
            tools = os.path.join(work, "tools")
            build = os.path.join(work, "build")
            logs = {name: os.path.join(work, name + ".log")
                    for name in ("cmake", "apt-get", "wizard", "device")}
            write_stub(os.path.join(tools, "cmake"), logs["cmake"])
            write_stub(os.path.join(tools, "apt-get"), logs["apt-get"])
            write_stub(os.path.join(tools, "dpkg-query"), os.devnull, "exit 1")
            write_stub(os.path.join(build, "tarnwick"), logs["wizard"])
            write_stub(os.path.join(build, "tools", "tarnwick-device", "tarnwick-device"),
                       logs["device"], DEVICE_BODY)
            environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                               TARNWICK_BUILD=build)
            environment.pop("DEMO_PORT_TAKEN", None)
            if taken:
                environment["DEMO_PORT_TAKEN"] = "1"
            run = subprocess.run(["bash", os.path.join(source, "scripts", "run")]
                                 + arguments + ["--style", "fusion"],
                                 env=environment, timeout=60, capture_output=True, text=True)
            name = "scripts/run " + " ".join(arguments + ["--style", "fusion"])
            if taken:
                name += " (port %d taken)" % DEMO_PORT
            if run.returncode != 0:
                fail("%s exited with %d: %s" % (name, run.returncode, run.stderr))
                continue

            def lines(log):
                if not os.path.exists(logs[log]):
                    return []
                with open(logs[log]) as f:
                    return f.read().splitlines()

            builds = [line.split() for line in lines("cmake") if line.startswith("--build")]
            if not builds:
                fail("%s built nothing" % name)
            for words in builds:
                if "--target" not in words:
                    fail("%s builds every target (%s), tests and benchmarks too"
                         % (name, " ".join(words)))
                    continue
                targets = set(words[words.index("--target") + 1:])
                if targets != {"tarnwick", "tarnwick-device"}:
                    fail("%s builds %s, not the wizard and the sample device"
                         % (name, " ".join(sorted(targets))))
            if lines("apt-get"):
                fail("%s ran apt-get though CMake found what the build needs" % name)
            if lines("wizard") != ["--style fusion"]:
                fail("%s started the wizard as %s" % (name, lines("wizard")))
            expected_device = ["--listen 127.0.0.1:%d --loop" % DEMO_PORT] if arguments else []
            if taken:
                expected_device.append("--listen 127.0.0.1:0 --loop")
            if lines("device") != expected_device:
                fail("%s started the device as %s" % (name, lines("device")))
            # The port to type is said, the free one where 9100 was taken.
            if arguments:
                port = FREE_PORT if taken else DEMO_PORT
                said = "IP address 127.0.0.1, port %d" % port
                if said not in run.stdout:
                    fail("%s did not print the port to type (%r): %s" % (name, said, run.stdout))


def check_install_fallback(source):
    for ci in (False, True):
        with tempfile.TemporaryDirectory() as work:
            tools = os.path.join(work, "tools")
            apt_log = os.path.join(work, "apt-get.log")
            # CMake fails to configure: something the build needs is missing.
            write_stub(os.path.join(tools, "cmake"), os.devnull,
                       'case "$1" in --preset) echo "Could NOT find Qt5" >&2; exit 1;; esac')
            write_stub(os.path.join(tools, "apt-get"), apt_log)
            write_stub(os.path.join(tools, "sudo"), os.devnull, 'exec "$@"')
            write_stub(os.path.join(tools, "dpkg-query"), os.devnull, "exit 1")
            environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                               TARNWICK_BUILD=os.path.join(work, "build"))
            environment.pop("CI", None)
            environment.pop("TARNWICK_YES", None)
            if ci:
                environment["CI"] = "true"
            run = subprocess.run(["bash", os.path.join(source, "scripts", "run")],
                                 env=environment, timeout=60, capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL)
            installed = os.path.exists(apt_log) and any(
                line.startswith("install") for line in open(apt_log))
            name = "scripts/run with CMake missing something%s" % (" and CI=true" if ci else "")
            if "qtbase5-dev" not in run.stdout + run.stderr:
                fail("%s did not name the packages it needs" % name)
            if run.returncode == 0:
                fail("%s succeeded" % name)
            if ci and not installed:
                fail("%s installed nothing" % name)
            if not ci and installed:
                fail("%s installed without asking" % name)

# Every program scripts/setup looks for before it would install the test tools.
DEV_PROGRAMS = ("clang++", "clazy-standalone", "clang-tidy", "clang-format", "Xvfb", "openbox",
                "xdotool", "xprop", "import", "desktop-file-validate", "appstreamcli", "lintian",
                "dpkg-shlibdeps")
# The sanitizer suite fails, the main one passes with ctest's own closing lines.
CTEST_BODY = """case "$PWD" in
  */sanitize) echo "50% tests passed, 1 tests failed out of 2"; exit 8 ;;
esac
echo "100% tests passed, 0 tests failed out of 3"
echo "Total Test time (real) =   1.00 sec"
"""


def check_test_stages(source):
    for tiers in ([], ["unit"]):
        with tempfile.TemporaryDirectory() as work:
            tree = os.path.join(work, "tree")
            tools = os.path.join(work, "tools")
            build = os.path.join(work, "build")
            os.makedirs(os.path.join(tree, "scripts"))
            for script in ("test", "setup"):
                shutil.copy(os.path.join(source, "scripts", script),
                            os.path.join(tree, "scripts", script))
            logs = {name: os.path.join(work, name + ".log")
                    for name in ("cmake", "ctest", "lint", "fuzz", "apt-get")}
            write_stub(os.path.join(tree, "scripts", "lint"), logs["lint"], "exit 1")
            write_stub(os.path.join(tree, "scripts", "fuzz"), logs["fuzz"], "echo fuzzed")
            write_stub(os.path.join(tools, "cmake"), logs["cmake"])
            write_stub(os.path.join(tools, "ctest"), logs["ctest"], CTEST_BODY)
            write_stub(os.path.join(tools, "apt-get"), logs["apt-get"])
            for program in DEV_PROGRAMS:
                write_stub(os.path.join(tools, program), os.devnull)
            environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                               TARNWICK_BUILD=build, TARNWICK_JOBS="2")
            run = subprocess.run(["bash", os.path.join(tree, "scripts", "test")] + tiers,
                                 env=environment, timeout=120, capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL)
            name = "scripts/test " + " ".join(tiers)

            def lines(log):
                if not os.path.exists(logs[log]):
                    return []
                with open(logs[log]) as f:
                    return f.read().splitlines()

            out = run.stdout.splitlines()
            if lines("apt-get"):
                fail("%s ran apt-get with every tool there" % name)
            if tiers:
                if run.returncode != 0:
                    fail("%s failed (%d) though its tier passed: %s"
                         % (name, run.returncode, run.stdout + run.stderr))
                if lines("lint") or lines("fuzz"):
                    fail("%s ran lint or the fuzzers" % name)
                if lines("ctest") != ["--output-on-failure -j 2 -L ^(unit)$"]:
                    fail("%s ran ctest as %s" % (name, lines("ctest")))
                continue
            if run.returncode == 0:
                fail("%s passed though lint and the sanitizer suite failed" % name)
            if not lines("fuzz") or len(lines("ctest")) != 2:
                fail("%s stopped early: fuzzers %s, ctest runs %s"
                     % (name, lines("fuzz"), lines("ctest")))
            for stage, result in (("lint", "FAILED"), ("sanitizer suite", "FAILED"),
                                  ("fuzzers", "passed"), ("main suite", "passed")):
                if not any(line.strip().startswith(stage) and result in line for line in out):
                    fail("%s: the summary does not say %s %s: %s" % (name, stage, result, out))
            if not out or "Total Test time" not in out[-1]:
                fail("%s does not end with the main suite's count: %s" % (name, out[-3:]))


def check_spdx_outside_git(source):
    script = os.path.join(source, "tools", "spdx", "spdx_headers.py")
    # The unpacked tree sits inside another repository, as a build inside a checkout does: that
    # repository's files are not its own.
    with tempfile.TemporaryDirectory() as outer:
        subprocess.run(["git", "init", "-q", outer], check=True)
        tree = os.path.join(outer, "tarnwick-1.0")
        os.makedirs(tree)

        def put(path, text):
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        put("src/main.cpp", "// SPDX-License-Identifier: Apache-2.0\nint main() {}\n")
        put("obj-x86_64-linux-gnu/CMakeCache.txt", "")
        put("obj-x86_64-linux-gnu/moc_main.cpp", "int moc;\n")
        put("debian/rules", "#!/usr/bin/make -f\n%:\n\tdh $@\n")
        put(".pc/applied.cpp", "int quilt;\n")
        run = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
        if run.returncode != 0:
            fail("spdx_headers.py outside git named what is not the project's: " + run.stdout)
        put("src/other.cpp", "int other;\n")
        run = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
        if run.returncode == 0 or "src/other.cpp" not in run.stdout:
            fail("spdx_headers.py outside git missed a source file without the line: " + run.stdout)


def check_bench_setup(source):
    with tempfile.TemporaryDirectory() as work:
        environment = dict(os.environ, TARNWICK_BUILD=work)
        run = subprocess.run(["bash", os.path.join(source, "scripts", "bench"), "--dry-run"],
                             env=environment, timeout=600, capture_output=True, text=True)
        print(run.stdout + run.stderr)
        if run.returncode != 0:
            fail("scripts/bench --dry-run exited with %d" % run.returncode)
        elif "not in this clone" not in run.stderr and not os.path.exists(
                os.path.join(work, "bench-reference", "build", "compile_commands.json")):
            fail("scripts/bench --dry-run set up no reference build")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "readme":
        check_readme(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "run-targets":
        check_run_targets(sys.argv[2])
        check_install_fallback(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "test-stages":
        check_test_stages(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "spdx-outside-git":
        check_spdx_outside_git(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "bench-setup":
        check_bench_setup(sys.argv[2])
    else:
        print(__doc__)
        return 2
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
