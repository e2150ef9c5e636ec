#!/usr/bin/env python3
"""Start-up over oversized settings: the wallet's time to its first frame and its peak memory when
its settings file holds far more than the wallet ever writes.

Each case is a settings file made in a profile of its own ("Orvanta Wallet/settings.conf" in a
temporary XDG config home):

  small      the usual: a server, an address and two lists of 50 records
  records    200,000 records in each of the two lists of the address (about 127 MB)
  outpoints  one outgoing record with 2 million spent outpoints
  junk       200 MB of random bytes

The wallet runs headless (QT_QPA_PLATFORM=offscreen) and reports its first frame
(ORVANTA_REPORT_FIRST_FRAME); the time is from the exec to that frame, the memory the peak
resident set (VmHWM) at that frame. Each case runs --runs times; the medians
are printed.

  scripts/bench-stored-settings.py [--program PATH] [--runs N] [--cases small,records,...]
"""

import argparse
import json
import os
import pathlib
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = ROOT / "build" / "default" / "app" / "orvanta-wallet"
ADDRESS = "DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE"
TXID = "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b"


def ini_bytes(data: bytes) -> bytes:
    """A QSettings @ByteArray value of JSON text, as QSettings writes it."""
    return b'"@ByteArray(' + data.replace(b"\\", b"\\\\").replace(b'"', b'\\"') + b')"'


def outgoing(i, spent):
    return {"txid": TXID, "network": "orvanta", "kind": "send", "to": ADDRESS, "amount": 100000 + i,
            "change": 0, "spent": spent, "time": 760000000.0 - i}


def withdrawal(i):
    return {"txid": TXID, "to": ADDRESS, "amount": "500000000", "time": 760000000.0 - i,
            "status": "sending"}


def settings(lists):
    lines = [b"[General]", b"address=" + ADDRESS.encode()]
    for key, value in lists.items():
        lines.append(key.encode() + b"=" + ini_bytes(json.dumps(value, separators=(",", ":")).encode()))
    return b"\n".join(lines) + b"\n"


def make(case, path: pathlib.Path):
    path.parent.mkdir(parents=True, exist_ok=True)
    if case == "small":
        body = settings({"outgoing." + ADDRESS: [outgoing(i, [TXID + ":0"]) for i in range(50)],
                         "withdrawals." + ADDRESS: [withdrawal(i) for i in range(50)]})
    elif case == "records":
        body = settings({"outgoing." + ADDRESS: [outgoing(i, [TXID + ":0"]) for i in range(200_000)],
                         "withdrawals." + ADDRESS: [withdrawal(i) for i in range(200_000)]})
    elif case == "outpoints":
        body = settings({"outgoing." + ADDRESS:
                         [outgoing(0, [TXID + ":" + str(n) for n in range(2_000_000)])]})
    elif case == "junk":
        body = random.Random(7).randbytes(200 * 1024 * 1024)
    else:
        raise SystemExit("unknown case " + case)
    path.write_bytes(body)
    return len(body)


def run_once(program, home: pathlib.Path):
    env = dict(os.environ)
    env.update({
        "XDG_CONFIG_HOME": str(home / "config"), "XDG_DATA_HOME": str(home / "data"),
        "XDG_CACHE_HOME": str(home / "cache"), "XDG_STATE_HOME": str(home / "state"),
        "XDG_RUNTIME_DIR": str(home / "runtime"), "QT_QPA_PLATFORM": "offscreen",
        "ORVANTA_REPORT_FIRST_FRAME": "1",
    })
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    (home / "runtime").mkdir(mode=0o700, exist_ok=True)
    start = time.monotonic_ns()
    proc = subprocess.Popen([str(program)], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
    first = None
    for line in proc.stderr:
        if line.startswith(b"first-frame "):
            first = int(line.split()[1])
            break
    # The peak of the program's own memory (ru_maxrss would count this script's, forked before
    # the exec).
    peak = float("nan")
    with open(f"/proc/{proc.pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1]) / 1024.0
    proc.send_signal(signal.SIGTERM)
    proc.stderr.close()
    proc.wait()
    seconds = (first - start) / 1e9 if first else float("nan")
    return seconds, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=str(PROGRAM))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", default="small,records,outpoints,junk")
    args = parser.parse_args()
    print(f"{'case':10} {'file MB':>8} {'first frame s':>14} {'peak RSS MB':>12}")
    for case in args.cases.split(","):
        with tempfile.TemporaryDirectory(prefix="orvanta-bench-settings-") as tmp:
            home = pathlib.Path(tmp)
            size = make(case, home / "config" / "Orvanta Wallet" / "settings.conf")
            results = [run_once(args.program, home) for _ in range(args.runs)]
            t = statistics.median(r[0] for r in results)
            m = statistics.median(r[1] for r in results)
            print(f"{case:10} {size / 1e6:8.1f} {t:14.2f} {m:12.0f}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
