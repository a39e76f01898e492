# 1,000,000 calls of a Python function returning an int.
# Timed in the program, as libproc.zasm and method.zasm are: prints the
# nanoseconds per call beyond the bare loop.
import time


def trivial():
    return 7


n = 1000000
start = time.perf_counter()
for i in range(n):
    t = 7
bare = time.perf_counter() - start
start = time.perf_counter()
for i in range(n):
    t = trivial()
calls = time.perf_counter() - start
print("%.1f" % ((calls - bare) * 1e9 / n))
