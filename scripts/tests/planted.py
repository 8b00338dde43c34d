"""What the checks' own tests share: a check's report over a scratch tree of
planted faults held to the places planted, each reported and nothing else."""


def judge(test, run, expected, colons, fault, faults):
    """Prints what `run` (a finished check over the scratch tree) missed or
    reported wrongly and gives the test's exit status. A report line names its
    place as "file:line:" and holds at least `colons` colons; `fault` and
    `faults` name one planted fault and several, for the messages."""
    reported = {":".join(line.split(":")[:2]) for line in run.stdout.splitlines() if line.count(":") >= colons}
    missed = sorted(expected - reported)
    extra = sorted(reported - expected)
    for where in missed:
        print(f"{test}: {where}: a planted {fault} was not reported")
    for where in extra:
        print(f"{test}: {where}: reported, but it is no {fault}")
    if run.returncode != 1:
        print(f"{test}: the check ended with {run.returncode}, not 1, on a tree with {faults}")
    if missed or extra or run.returncode != 1:
        print(run.stdout, end="")
        return 1
    print(f"{test}: all {len(expected)} planted {faults} reported, and nothing else")
    return 0
