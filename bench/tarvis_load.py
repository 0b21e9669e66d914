#!/usr/bin/env python3
"""Tarvis under load, beside picocom in the same round.

Both sides of Tarvis are opened on pseudo-terminals at 115200 baud (by clicks, as a user would, on an
X display: run it under xvfb-run or in a desktop session). Lines then arrive on both ports at the
line rate of 115200 baud (11 520 bytes/s each) for a while, and the CPU time of the whole program is
set beside that of two picocom instances showing the same lines (each in its own tmux window).
Then side A is flooded as fast as the pty takes bytes while a key is typed into side B's terminal,
and the time until that key arrives on B's far end is measured.

    xvfb-run -a -s '-screen 0 1280x800x24' python3 bench/tarvis_load.py [build/apps/tarvis/Tarvis]

It needs xdotool, and picocom and tmux for the baseline (the Debian packages of those names).
"""

import os
import shutil
import subprocess
import sys
import threading
import time
import tty

stalls = [0]
RATE = 11520  # bytes per second at 115200 baud, 8N1
SECONDS = 10.0
LINE = b"The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJ\r\n"

# Where the controls are, relative to the form's client area.
SETUP_TAB = {"A": (111, 43), "B": (575, 43)}
PORT_RADIO = {"A": (283, 77), "B": (747, 93)}  # COM1 on side A, COM2 on side B
RATE_115200 = {"A": (151, 109), "B": (615, 109)}
OPEN = {"A": (152, 141), "B": (616, 141)}
TERMINAL = {"A": (209, 366), "B": (673, 366)}


def pty_pair():
    master, slave = os.openpty()
    tty.setraw(master)
    name = os.ttyname(slave)
    os.close(slave)
    return master, name


def cpu_seconds(pids):
    total = 0.0
    tick = os.sysconf("SC_CLK_TCK")
    for pid in pids:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += (int(fields[11]) + int(fields[12])) / tick
    return total


def feed(masters, seconds, stop):
    """Writes lines to every master at the line rate, paced in 10-ms steps."""
    start = time.monotonic()
    sent = 0
    buf = LINE * 400
    while not stop.is_set():
        elapsed = time.monotonic() - start
        if elapsed >= seconds:
            break
        due = int(elapsed * RATE)
        if due > sent:
            chunk = buf[sent % len(LINE) :][: due - sent]
            for m in masters:
                try:
                    os.write(m, chunk)
                except BlockingIOError:
                    stalls[0] += 1  # the reader fell behind by a whole pty buffer
            sent += len(chunk)
        time.sleep(0.01)
    return sent


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click(window, xy):
    xdo("mousemove", "--window", window, xy[0], xy[1], "click", "1")
    time.sleep(0.3)


def measure(pids, masters):
    stop = threading.Event()
    stalls[0] = 0
    before = cpu_seconds(pids)
    t0 = time.monotonic()
    feed(masters, SECONDS, stop)
    time.sleep(0.5)  # what is still on its way is shown too
    return (cpu_seconds(pids) - before) / (time.monotonic() - t0), stalls[0]


def picocom_round():
    if shutil.which("picocom") is None or shutil.which("tmux") is None:
        return None
    pairs = [pty_pair() for _ in range(2)]
    session = f"tarvis-load-{os.getpid()}"
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "80", "-y", "40",
                    f"picocom -q -b 115200 {pairs[0][1]}"], check=True)
    subprocess.run(["tmux", "new-window", "-t", session, f"picocom -q -b 115200 {pairs[1][1]}"], check=True)
    time.sleep(1.0)
    pids = []
    for _, name in pairs:
        pids += subprocess.run(["pgrep", "-f", f"^picocom -q -b 115200 {name}$"], capture_output=True,
                               text=True).stdout.split()
    try:
        return measure(pids, [m for m, _ in pairs])
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session])
        for m, _ in pairs:
            os.close(m)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/apps/tarvis/Tarvis"
    if not os.environ.get("DISPLAY"):
        sys.exit("tarvis_load: needs an X display (run it under xvfb-run)")
    (ma, na), (mb, nb) = pty_pair(), pty_pair()
    for m in (ma, mb):
        os.set_blocking(m, False)
    env = dict(os.environ, COM1=na, COM2=nb)
    env.pop("QT_QPA_PLATFORM", None)
    program = subprocess.Popen([binary], env=env)
    try:
        window = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "Terminal VEXLO"], capture_output=True,
                                   text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if window is None:
            sys.exit("tarvis_load: the program's window did not show")
        time.sleep(1.0)
        for side in "AB":
            click(window, SETUP_TAB[side])
            click(window, PORT_RADIO[side])
            click(window, RATE_115200[side])
            click(window, OPEN[side])

        tarvis_cpu, tarvis_stalls = measure([program.pid], [ma, mb])
        picocom = picocom_round()
        print(f"both sides receiving {RATE} B/s each for {SECONDS:.0f} s (writes refused as the reader fell behind):")
        print(f"  Tarvis           {tarvis_cpu * 100:6.2f} % of a core   ({tarvis_stalls} refused)")
        if picocom is not None:
            picocom_cpu, picocom_stalls = picocom
            print(f"  2 x picocom      {picocom_cpu * 100:6.2f} % of a core   ({picocom_stalls} refused)")
            print(f"  ratio            {tarvis_cpu / max(picocom_cpu, 1e-9):6.2f} (at most 3.5 wanted)")

        # A flood on side A while a key is typed into side B's terminal.
        flooding = threading.Event()

        def flood():
            block = LINE * 64
            while not flooding.is_set():
                try:
                    os.write(ma, block)
                except BlockingIOError:
                    time.sleep(0.001)

        flooder = threading.Thread(target=flood, daemon=True)
        flooder.start()
        time.sleep(1.0)
        click(window, TERMINAL["B"])
        while True:  # what the click may have sent
            try:
                os.read(mb, 4096)
            except BlockingIOError:
                break
        delays = []
        for key in "xyz":
            t0 = time.monotonic()
            xdo("key", key)  # to the focused terminal
            got = b""
            while key.encode() not in got and time.monotonic() - t0 < 2.0:
                try:
                    got += os.read(mb, 4096)
                except BlockingIOError:
                    time.sleep(0.0005)
            delays.append((time.monotonic() - t0) * 1000 if key.encode() in got else float("inf"))
        flooding.set()
        flooder.join()
        print("side A flooded, keys typed on side B reach its far end after: " +
              ", ".join(f"{d:.1f} ms" for d in delays) + " (at most 50 ms wanted)")
    finally:
        program.terminate()
        program.wait(10)


if __name__ == "__main__":
    main()
