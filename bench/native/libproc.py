# 1,000,000 native calls of a trivial C library function through ctypes.
# Timed in the program, as libproc.zasm and method.zasm are: prints the
# nanoseconds per call beyond the bare loop.
import time
import ctypes
thread_id = ctypes.CDLL(None).pthread_self
n = 1000000
start = time.perf_counter()
for i in range(n):
    t = 7
bare = time.perf_counter() - start
start = time.perf_counter()
for i in range(n):
    t = thread_id()
calls = time.perf_counter() - start
print("%.1f" % ((calls - bare) * 1e9 / n))
