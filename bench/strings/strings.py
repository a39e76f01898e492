# Python's side of the string-list benchmarks on the same files ("sort" or
# "load" and the folder): sorted() of the sort strings, or reading and
# splitting each text file. Best wall time of five runs.
import sys
import time

mode, work = sys.argv[1], sys.argv[2]


def best(f):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        result = f()
        times.append(time.perf_counter() - start)
    return min(times) * 1000, result




def sort():
    with open(work + "/sort.txt", encoding="ascii", newline="") as f:
        strings = f.read().split("\r\n")
    ms, result = best(lambda: sorted(strings))
    print("%-28s %9.1f ms  (%d strings)" % ("python sorted", ms, len(result)))


def load():
    for name, encoding in (("0", "latin-1"), ("2", "utf-8-sig"), ("3", "utf-16")):
        def read():
            with open(work + "/text%s.txt" % name, encoding=encoding, newline="") as f:
                return f.read().split("\r\n")
        ms, result = best(read)
        print("%-28s %9.1f ms  (%d lines)" % ("python read+split " + name, ms, len(result)))


sort() if mode == "sort" else load()
