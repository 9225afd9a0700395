"""How the Python tests report: a line per check, the failures counted."""
failures = 0


def check(what, expected, actual):
    global failures
    if expected == actual:
        print("ok:", what)
    else:
        failures += 1
        print("FAILED:", what)
        print("  expected:", repr(expected))
        print("  actual:  ", repr(actual))


def finish():
    """Prints the verdict and returns the exit status."""
    print("all passed" if failures == 0 else "%d failed" % failures)
    return 0 if failures == 0 else 1
