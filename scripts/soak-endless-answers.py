#!/usr/bin/env python3
"""Memory soak: the wallet against a bridge whose answers never end, beside one against an honest
bridge.

Starts two local bridges (tools/dev-bridge), one honest and one with --endless (every answer but
the event stream's is a body with no length that goes on without end, so that each of the
wallet's requests reads up to its 16 MiB cap and gives up), and a wallet against each, side by
side, headless (Qt's offscreen platform, the software scene graph, a session bus address where
nothing listens). Each wallet runs in a profile of its own under build/default/soak-endless, made
once with a wallet (orvanta-bench-profile), so that against the honest bridge it also asks for
its address's views and deposits. Both refresh on every block the bridges' event streams
announce. Once both wallets have asked their bridge for its status, their resident memory (RSS)
is sampled every --interval seconds for --minutes minutes and printed as it is taken; at the end
the last figures, the peak of each and the goal: the wallet against the endless bridge within
20 MB of the one against the honest bridge after 10 minutes.

Variables of the environment reach both wallets alike (for instance MALLOC_ARENA_MAX, to compare
allocator settings).

  scripts/soak-endless-answers.py [--minutes M] [--interval SECONDS] [--wallet PROGRAM] [--no-build]
"""

import argparse
import ctypes
import os
import pathlib
import re
import signal
import subprocess
import sys
import time

from wallet_settings import set_server

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "default"
WORK = BUILD / "soak-endless"
GOAL_MB = 20


def say(text):
    print(text, flush=True)


def build(args):
    if args.no_build:
        return
    subprocess.run([str(ROOT / "scripts" / "install-deps.sh")], check=True)
    if not (BUILD / "build.ninja").exists():
        subprocess.run(["cmake", "--preset", "default"], cwd=ROOT, check=True)
    subprocess.run(["cmake", "--build", str(BUILD), "-j4", "--target", "orvanta-wallet",
                    "orvanta-dev-bridge", "orvanta-bench-profile"], cwd=ROOT, check=True)


def end_with_this_script():
    """In the child before exec: SIGTERM when the script ends, however it ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def start(command, log, **kwargs):
    """A process in a process group of its own, so that it is ended with all it started."""
    return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True,
                            preexec_fn=end_with_this_script, **kwargs)


def stop(process):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(15)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError(f"no VmRSS for process {pid}")


class Run:
    """One local bridge and one wallet against it, in a folder of their own."""

    def __init__(self, name, bridge_options, wallet):
        self.name = name
        self.folder = WORK / name
        self.folder.mkdir(parents=True, exist_ok=True)
        self.bridge_options = bridge_options
        self.program = wallet
        self.bridge = self.wallet = None
        self.bridge_log = self.folder / "bridge.log"
        self.wallet_log = self.folder / "wallet.log"
        self.samples = []

    def environment(self):
        runtime = self.folder / "runtime"
        runtime.mkdir(exist_ok=True)
        runtime.chmod(0o700)
        environment = dict(os.environ,
                           XDG_CONFIG_HOME=str(self.folder / "config"),
                           XDG_DATA_HOME=str(self.folder / "data"),
                           XDG_CACHE_HOME=str(self.folder / "cache"),
                           XDG_STATE_HOME=str(self.folder / "state"),
                           XDG_RUNTIME_DIR=str(runtime),
                           QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software",
                           DBUS_SESSION_BUS_ADDRESS="unix:path=" + str(self.folder / "no-bus"))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QSG_RHI_BACKEND"):
            environment.pop(name, None)
        return environment

    def start_bridge(self):
        log = open(self.bridge_log, "w")
        self.bridge = start([str(BUILD / "tools/dev-bridge/orvanta-dev-bridge"), "--port", "0",
                             "--data-dir", str(self.folder / "bridge")] + self.bridge_options,
                            log)
        log.close()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and self.bridge.poll() is None:
            found = re.search(r"^Orvanta dev bridge on (https://\S+)$",
                              self.bridge_log.read_text(), re.M)
            if found:
                return found.group(1)
            time.sleep(0.1)
        raise SystemExit(f"soak: the {self.name} bridge did not start; see {self.bridge_log}")

    def start_wallet(self, url):
        environment = self.environment()
        set_server(self.folder / "config" / "Orvanta Wallet" / "settings.conf", url)
        if not (self.folder / "data" / "Orvanta Wallet" / "wallet-key.bin").exists():
            subprocess.run([str(BUILD / "tools/bench-profile/orvanta-bench-profile")],
                           input="soak device password\n", env=environment,
                           capture_output=True, text=True, check=True)
        log = open(self.wallet_log, "w")
        self.wallet = start([str(self.program), "--trust-ca",
                             str(self.folder / "bridge" / "ca-cert.pem")], log, env=environment)
        log.close()

    def wait_until_asked(self):
        """Until the wallet has asked its bridge for the status, its start behind it."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.wallet.poll() is not None:
                break
            if re.search(r"^GET /api/status \d+$", self.bridge_log.read_text(), re.M):
                return
            time.sleep(0.1)
        raise SystemExit(f"soak: the {self.name} wallet did not reach its bridge; see "
                         f"{self.wallet_log}")

    def sample(self, elapsed):
        if self.wallet.poll() is not None:
            raise SystemExit(f"soak: the {self.name} wallet ended; see {self.wallet_log}")
        rss = rss_mb(self.wallet.pid)
        self.samples.append((elapsed, rss))
        return rss

    def requests(self):
        """Requests the bridge answered, leaving out the event stream's."""
        return sum(1 for line in self.bridge_log.read_text().splitlines()
                   if re.match(r"^(GET|POST) /api/(?!events)\S* \d+$", line))

    def stop(self):
        stop(self.wallet)
        stop(self.bridge)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--minutes", type=float, default=10, help="how long the wallets run")
    parser.add_argument("--interval", type=float, default=30, help="seconds between samples")
    parser.add_argument("--wallet", type=pathlib.Path, default=BUILD / "app" / "orvanta-wallet",
                        help="the wallet program to run (default: the build's), to compare builds")
    parser.add_argument("--no-build", action="store_true", help="use what is built")
    args = parser.parse_args()

    # SIGTERM ends the soak as Ctrl+C does: its processes end with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    build(args)
    runs = [Run("honest", [], args.wallet), Run("endless", ["--endless"], args.wallet)]
    try:
        for run in runs:
            run.start_wallet(run.start_bridge())
        for run in runs:
            run.wait_until_asked()
        say(f"wallets {runs[0].wallet.pid} (honest) and {runs[1].wallet.pid} (endless), "
            "load average " + " ".join(f"{load:.1f}" for load in os.getloadavg()))
        say(f"{'minute':>6}  {'honest':>9}  {'endless':>9}  {'difference':>10}")
        started = time.monotonic()
        end = started + args.minutes * 60
        while True:
            elapsed = time.monotonic() - started
            honest, endless = (run.sample(elapsed) for run in runs)
            say(f"{elapsed / 60:6.1f}  {honest:6.1f} MB  {endless:6.1f} MB  "
                f"{endless - honest:+7.1f} MB")
            if time.monotonic() >= end:
                break
            time.sleep(min(args.interval, max(0.0, end - time.monotonic())))
        requests = [run.requests() for run in runs]
    finally:
        for run in runs:
            run.stop()

    say("")
    for run, count in zip(runs, requests):
        peak = max(rss for _, rss in run.samples)
        say(f"{run.name:8} first {run.samples[0][1]:6.1f} MB, last {run.samples[-1][1]:6.1f} MB, "
            f"peak {peak:6.1f} MB, {count} requests answered")
    difference = runs[1].samples[-1][1] - runs[0].samples[-1][1]
    verdict = "met" if difference <= GOAL_MB else "missed"
    say(f"after {args.minutes:g} minutes the endless bridge's wallet is {difference:+.1f} MB from "
        f"the honest one's: goal (+{GOAL_MB} MB) {verdict}")
    return 0 if difference <= GOAL_MB else 1


if __name__ == "__main__":
    sys.exit(main())
