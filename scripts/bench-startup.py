#!/usr/bin/env python3
"""Start-up benchmark: the wallet beside a minimal Qt Quick Controls window.

Measures, side by side in one run and over several runs each, under the same X server (Xvfb) with
a private session bus and the same rendering backend (Qt Quick's software scene graph, and Mesa's
OpenGL when it works):

  - the time from exec to the first frame of the program's window, as the program reports it
    (the first frameSwapped of its window, on CLOCK_MONOTONIC; the wallet reports it when
    ORVANTA_REPORT_FIRST_FRAME is set), against the time taken just before the exec;
  - the resident memory once idle: RSS (and PSS) a few seconds after the first frame, the wallet
    with a wallet loaded against the local bridge (both networks' address views served).

The minimal window is built here from the sources below: one ApplicationWindow of the wallet
window's size with a text field and a button, its QML compiled in as the wallet's is. The wallet
runs in a profile of its own under build/default/bench-startup, made once with a wallet
(orvanta-bench-profile), against a local bridge started for the benchmark.

Prints each run, then the medians and the two ratios beside the goals: the wallet's first window
within 1.3 times the minimal window's time, its idle memory within 40 MB of the minimal window's.

  scripts/bench-startup.py [--runs N] [--settle SECONDS] [--backend software|opengl]... [--no-build]
"""

import argparse
import html
import os
import pathlib
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from wallet_settings import set_server

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "default"
WORK = BUILD / "bench-startup"
# The wallet window's size when it opens (Main.qml).
WIDTH, HEIGHT = 1040, 760

MINIMAL_CMAKE = """cmake_minimum_required(VERSION 3.25)
project(MinimalWindow LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Quick)
qt_add_executable(minimal-window main.cpp)
qt_add_qml_module(minimal-window URI Minimal VERSION 1.0 RESOURCE_PREFIX /qt/qml QML_FILES Main.qml)
target_link_libraries(minimal-window PRIVATE Qt6::Gui Qt6::Quick)
"""

MINIMAL_MAIN = r"""// The least Qt Quick Controls program with a window: what the wallet's start-up is compared with.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Minimal/Main.qml")));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            static bool reported = false;
            if (reported)
                return;
            reported = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "first-frame %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
        },
        Qt::DirectConnection);
    return app.exec();
}
"""

MINIMAL_QML = f"""import QtQuick
import QtQuick.Controls

ApplicationWindow {{
    width: {WIDTH}
    height: {HEIGHT}
    visible: true
    title: "Minimal"

    Column {{
        anchors.centerIn: parent
        spacing: 12
        TextField {{
            width: 240
            placeholderText: "Text"
        }}
        Button {{
            text: "Button"
        }}
    }}
}}
"""

BACKENDS = {
    "software": {"QT_QUICK_BACKEND": "software"},
    "opengl": {"QSG_RHI_BACKEND": "opengl"},
}


def say(text):
    print(text, flush=True)


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def build(args):
    if not args.no_build:
        run([str(ROOT / "scripts" / "install-deps.sh")])
        if not (BUILD / "build.ninja").exists():
            run(["cmake", "--preset", "default"], cwd=ROOT)
        run(["cmake", "--build", str(BUILD), "-j4", "--target", "orvanta-wallet",
             "orvanta-dev-bridge", "orvanta-bench-profile"], cwd=ROOT)
    source = WORK / "minimal-src"
    source.mkdir(parents=True, exist_ok=True)
    for name, text in (("CMakeLists.txt", MINIMAL_CMAKE), ("main.cpp", MINIMAL_MAIN),
                       ("Main.qml", MINIMAL_QML)):
        path = source / name
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    binary = WORK / "minimal-build"
    if not (binary / "build.ninja").exists():
        run(["cmake", "-S", str(source), "-B", str(binary), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(binary), "-j4"], stdout=subprocess.DEVNULL)
    return binary / "minimal-window"


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{folder}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    """A private session bus, as a desktop has one, with no services on it.

    Its configuration is its own: `dbus-daemon --session` would also read the machine's service
    folders and start whatever is installed there (a notification daemon, the accessibility bus)
    when the programs ask for it. Its only service folder is an empty temporary one."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="bench-startup-bus-")
        folder = pathlib.Path(self.folder.name)
        (folder / "services").mkdir()
        config = folder / "bus.conf"
        config.write_text(BUS_CONFIG.format(folder=html.escape(str(folder))))
        self.process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
             "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise SystemExit("bench-startup: dbus-daemon did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.folder.cleanup()


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH + 200}x{HEIGHT + 200}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise SystemExit("bench-startup: Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def xdg(folder):
    folder.mkdir(parents=True, exist_ok=True)
    runtime = folder / "runtime"
    runtime.mkdir(exist_ok=True)
    runtime.chmod(0o700)
    return {
        "XDG_CONFIG_HOME": str(folder / "config"),
        "XDG_DATA_HOME": str(folder / "data"),
        "XDG_CACHE_HOME": str(folder / "cache"),
        "XDG_STATE_HOME": str(folder / "state"),
        "XDG_RUNTIME_DIR": str(runtime),
    }


class Bridge:
    def __init__(self):
        self.log = WORK / "bridge.log"
        self.output = open(self.log, "w")
        self.process = subprocess.Popen(
            [str(BUILD / "tools/dev-bridge/orvanta-dev-bridge"), "--port", "0", "--data-dir",
             str(WORK / "bridge")],
            stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT)
        self.url = None
        for _ in range(300):
            found = re.search(r"^Orvanta dev bridge on (https://\S+)$", self.text(), re.M)
            if found:
                self.url = found.group(1)
                break
            time.sleep(0.1)
        if not self.url:
            raise SystemExit("bench-startup: the local bridge did not start")
        self.authority = str(WORK / "bridge" / "ca-cert.pem")

    def text(self):
        return self.log.read_text()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.output.close()


def wallet_profile(bridge):
    profile = WORK / "profile"
    environment = dict(os.environ, **xdg(profile))
    set_server(profile / "config" / "Orvanta Wallet" / "settings.conf", bridge.url)
    address_file = profile / "address"
    if not (profile / "data" / "Orvanta Wallet" / "wallet-key.bin").exists():
        made = subprocess.run([str(BUILD / "tools/bench-profile/orvanta-bench-profile")],
                              input="benchmark device password\n", env=environment,
                              capture_output=True, text=True, check=True)
        address_file.write_text(made.stdout.strip())
    return environment, address_file.read_text().strip()


def rss_and_pss(pid):
    rss = pss = None
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                pss = int(line.split()[1]) / 1024
    return rss, pss


def measure(command, environment, settle, ready=lambda: True):
    """Seconds from exec to the first frame, and RSS and PSS in MB once idle."""
    with tempfile.TemporaryFile("w+") as errors:
        started = time.monotonic_ns()
        process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        try:
            frame = None
            deadline = time.monotonic() + 60
            while frame is None and time.monotonic() < deadline and process.poll() is None:
                time.sleep(0.005)
                errors.seek(0)
                found = re.search(r"^first-frame (\d+)$", errors.read(), re.M)
                if found:
                    frame = int(found.group(1))
            if frame is None:
                errors.seek(0)
                raise RuntimeError("no first frame: " + errors.read()[-2000:])
            deadline = time.monotonic() + 60
            while not ready() and time.monotonic() < deadline:
                time.sleep(0.1)
            if not ready():
                raise RuntimeError("the wallet did not load its wallet from the bridge")
            time.sleep(settle)
            rss, pss = rss_and_pss(process.pid)
        finally:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    return (frame - started) / 1e9, rss, pss


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7, help="measured runs of each program")
    parser.add_argument("--settle", type=float, default=5.0,
                        help="seconds of idling before the memory is read")
    parser.add_argument("--backend", action="append", choices=sorted(BACKENDS),
                        help="rendering backends to measure (default: both)")
    parser.add_argument("--no-build", action="store_true", help="use what is built")
    args = parser.parse_args()
    backends = args.backend or ["software", "opengl"]

    WORK.mkdir(parents=True, exist_ok=True)
    minimal = build(args)
    wallet = BUILD / "app" / "orvanta-wallet"
    xvfb = Xvfb()
    bus = SessionBus()
    bridge = Bridge()
    try:
        wallet_environment, address = wallet_profile(bridge)
        minimal_environment = dict(os.environ, **xdg(WORK / "minimal-profile"))
        for environment in (wallet_environment, minimal_environment):
            environment.update(DISPLAY=xvfb.display, QT_QPA_PLATFORM="xcb",
                               DBUS_SESSION_BUS_ADDRESS=bus.address,
                               ORVANTA_REPORT_FIRST_FRAME="1")
            for name in ("WAYLAND_DISPLAY", "QT_QUICK_BACKEND", "QSG_RHI_BACKEND"):
                environment.pop(name, None)

        say(f"Xvfb {xvfb.display}, local bridge {bridge.url}, wallet {address}, load average "
            + " ".join(f"{load:.1f}" for load in os.getloadavg()))
        programs = {
            "wallet": [str(wallet), "--trust-ca", bridge.authority],
            "minimal": [str(minimal)],
        }
        results = {}
        for backend in backends:
            environments = {
                "wallet": dict(wallet_environment, **BACKENDS[backend]),
                "minimal": dict(minimal_environment, **BACKENDS[backend]),
            }

            def loaded(since):
                log = bridge.text()[since:]
                return (f"GET /api/address/{address} 200" in log
                        and f"GET /api/doge/address/{address} 200" in log)

            def run_once(name):
                since = len(bridge.text())
                ready = (lambda: loaded(since)) if name == "wallet" else (lambda: True)
                return measure(programs[name], environments[name], args.settle, ready)

            try:
                # One start each that is not counted: caches, the faucet's first payment.
                for name in programs:
                    run_once(name)
            except RuntimeError as failure:
                say(f"{backend}: skipped, {failure}")
                continue
            samples = {name: [] for name in programs}
            for index in range(args.runs):
                # Alternating which goes first spreads any drift of the machine over both.
                order = list(programs) if index % 2 == 0 else list(reversed(programs))
                for name in order:
                    seconds, rss, pss = run_once(name)
                    samples[name].append((seconds, rss, pss))
                    say(f"{backend:8} {name:8} run {index + 1}: first frame {seconds:.3f} s, "
                        f"RSS {rss:.1f} MB, PSS {pss:.1f} MB")
            results[backend] = samples
    finally:
        bridge.stop()
        bus.stop()
        xvfb.stop()

    say("")
    say("backend   program   first frame   RSS idle   PSS idle   (medians of "
        f"{args.runs} runs)")
    for backend, samples in results.items():
        medians = {name: [statistics.median(column) for column in zip(*rows)]
                   for name, rows in samples.items()}
        for name in ("wallet", "minimal"):
            seconds, rss, pss = medians[name]
            say(f"{backend:9} {name:9} {seconds:8.3f} s {rss:8.1f} MB {pss:8.1f} MB")
        ratio = medians["wallet"][0] / medians["minimal"][0]
        extra = medians["wallet"][1] - medians["minimal"][1]
        extra_pss = medians["wallet"][2] - medians["minimal"][2]
        say(f"{backend:9} time ratio wallet/minimal {ratio:.2f} (goal at most 1.3: "
            f"{'met' if ratio <= 1.3 else 'missed'}); memory wallet - minimal {extra:+.1f} MB RSS, "
            f"{extra_pss:+.1f} MB PSS, ratio {medians['wallet'][1] / medians['minimal'][1]:.2f} "
            f"(goal at most +40 MB: {'met' if extra <= 40 else 'missed'})")


if __name__ == "__main__":
    sys.exit(main())
