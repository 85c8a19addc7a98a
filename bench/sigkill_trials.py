#!/usr/bin/env python3
"""SIGKILL trials: kill tether-derby at random moments and check that every file still opens and that
what was banked before the kill is still there.

    bench/sigkill_trials.py BINARY [--trials N] [--mode simulate|window|both] [--seed S] [--round-time T]

simulate trials run short headless matches and kill after a random delay; each match line printed
before the kill is progress that must be on disk (PlayCount, totalPoints, the leaderboard's kills of the
day). Window trials play scripted matches offscreen (play, drive, claim, again) and are killed at a
random moment; they check that the files open and that the banked coins never go down. One data folder
per mode is shared by all its trials, so damage would carry over and be seen.
"""
import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


def read_store(folder):
    """(integrity verdict, PlayCount, totalPoints, playerKills) of the data folder."""
    db = os.path.join(folder, "preferences.db")
    values = {}
    verdict = "missing"
    if os.path.exists(db):
        con = sqlite3.connect(db)
        verdict = con.execute("PRAGMA integrity_check").fetchone()[0]
        for key, value in con.execute("SELECT key, int_value FROM preferences"):
            values[key] = value
        con.close()
    kills = 0
    doc = os.path.join(folder, "td.json")
    if os.path.exists(doc):
        with open(doc) as f:
            kills = json.load(f).get("playerKills", 0)  # a damaged document raises here
    broken = [n for n in os.listdir(folder) if ".broken-" in n]
    if broken:
        verdict = "moved aside: " + ", ".join(broken)
    return verdict, values.get("PlayCount", 0) or 0, values.get("totalPoints", 0) or 0, kills


def simulate_trial(binary, folder, config, rng, state):
    out = subprocess.Popen(
        [binary, "simulate", "--matches", "100000", "--bots", "3", "--seed", str(rng.randrange(1 << 31)),
         "--remote-config", config, "--data-dir", folder],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    time.sleep(rng.uniform(0.05, state["killWithin"]))
    out.send_signal(signal.SIGKILL)
    text = out.communicate()[0]
    lines = [json.loads(l) for l in text.splitlines() if l.strip().endswith("}")]
    verdict, plays, points, kills = read_store(folder)
    problems = []
    if verdict != "ok":
        problems.append("store: " + verdict)
    if lines:
        last = lines[-1]["profile"]
        if points < last["totalPoints"]:
            problems.append(f"totalPoints {points} < banked {last['totalPoints']}")
        if plays < last["PlayCount"]:
            problems.append(f"PlayCount {plays} < printed {last['PlayCount']}")
        state["kills"] += sum(p["kills"] for l in lines for p in l["players"] if p["isPlayer"])
        if kills < state["kills"] and time.strftime("%d") == state["day"]:
            problems.append(f"leaderboard kills {kills} < played {state['kills']}")
    if points < state["points"]:
        problems.append(f"totalPoints went down {state['points']} -> {points}")
    state["points"] = max(state["points"], points)
    return problems, len(lines)


WINDOW_SCRIPT = """# the daily reward when it is due, then play, drive, claim, back to the menu, twice
0.8 click DailyRewardClaim 0.5
1.2 click PlayButton 3
1.4 press 240 75
1.45 release 240 75
1.5 keydown Right
2.3 keyup Right
2.4 click GameWonScreenContinue 8
2.5 click ClaimButton 4
2.6 click PlayButton 6
2.7 press 240 75
2.75 release 240 75
2.8 keydown Left
3.5 keyup Left
3.6 click GameWonScreenContinue 8
3.7 click ClaimButton 4
6.0 quit
"""


def window_trial(binary, folder, config, script, rng, state):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen([binary, "--data-dir", folder, "--offscreen", "--script", script,
                          "--remote-config", config, "--size", "640x360"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    time.sleep(rng.uniform(0.3, 11.0))
    p.send_signal(signal.SIGKILL)
    p.wait()
    verdict, plays, points, _ = read_store(folder)
    problems = []
    if verdict != "ok":
        problems.append("store: " + verdict)
    if points < state["points"]:
        problems.append(f"totalPoints went down {state['points']} -> {points}")
    if plays < state["plays"]:
        problems.append(f"PlayCount went down {state['plays']} -> {plays}")
    state["points"], state["plays"] = max(state["points"], points), max(state["plays"], plays)
    return problems, 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--trials", type=int, default=200)
    ap.add_argument("--mode", default="both", choices=["simulate", "window", "both"])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--round-time", type=int, default=3, help="match length in seconds")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="td-sigkill-")
    config = os.path.join(work, "remote.json")
    with open(config, "w") as f:
        f.write(json.dumps({"RoundTime": args.round_time}))
    script = os.path.join(work, "script.txt")
    with open(script, "w") as f:
        f.write(WINDOW_SCRIPT)
    modes = ["simulate", "window"] if args.mode == "both" else [args.mode]
    failures = 0
    for mode in modes:
        folder = os.path.join(work, mode)
        os.makedirs(folder)
        state = {"points": 0, "plays": 0, "kills": 0, "day": time.strftime("%d"),
                 "killWithin": max(2.5, args.round_time / 4)}
        matches = 0
        for trial in range(args.trials):
            if mode == "simulate":
                problems, n = simulate_trial(args.binary, folder, config, rng, state)
            else:
                problems, n = window_trial(args.binary, folder, config, script, rng, state)
            matches += n
            if problems:
                failures += 1
                print(f"{mode} trial {trial}: " + "; ".join(problems), flush=True)
        verdict, plays, points, kills = read_store(folder)
        print(json.dumps({"mode": mode, "trials": args.trials, "matchesPrinted": matches, "PlayCount": plays,
                          "totalPoints": points, "leaderboardKills": kills, "store": verdict}), flush=True)
    print(json.dumps({"failedTrials": failures, "folder": work}))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
