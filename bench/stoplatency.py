#!/usr/bin/env python3
"""Times twinsift-cli's stop: Ctrl-C (SIGINT, the Stop button) sent at several moments of a scan.

usage: stoplatency.py CLI CORPUS_DIR [moment_s ...]

For each moment, prints how long the scan took to end after the signal and how many groups it
kept, beside the groups of the scan run to its end. The scan prints nothing until it ends, so the
time to its exit is the time to the results.
"""
import json
import signal
import subprocess
import sys
import time


def groups_of(output):
    return len(json.loads(output)["groups"]) if output.strip() else 0


def main():
    cli, corpus = sys.argv[1], sys.argv[2]
    moments = [float(m) for m in sys.argv[3:]] or [0.1, 0.3, 1.0, 2.0, 4.0]
    start = time.monotonic()
    full = subprocess.run([cli, "--json", corpus], capture_output=True, check=True).stdout
    whole = time.monotonic() - start
    print("%-28s full scan %.2f s, %d groups" % (corpus, whole, groups_of(full)))
    for moment in moments:
        if moment >= whole:
            continue
        scan = subprocess.Popen([cli, "--json", corpus], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(moment)
        asked = time.monotonic()
        scan.send_signal(signal.SIGINT)
        output, _ = scan.communicate()
        took = time.monotonic() - asked
        state = "ended before" if scan.returncode != 0 else "stopped"
        print("  Ctrl-C at %5.2f s: %s, exit %.0f ms later, %d groups kept"
              % (moment, state, took * 1000, groups_of(output)))


if __name__ == "__main__":
    main()
