# Python's twin of the callback benchmark: native code (the C library's
# qsort) calling a Python function back through ctypes, in nanoseconds per
# callback.
import ctypes
import time

libc = ctypes.CDLL(None)
Compare = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
calls = 0


def compare(a, b):
    global calls
    calls += 1
    return 0


callback = Compare(compare)
items = (ctypes.c_int * 65536)()
start = time.perf_counter()
while calls < 1000000:
    libc.qsort(items, len(items), ctypes.sizeof(ctypes.c_int), callback)
elapsed = time.perf_counter() - start
print("%d callbacks from qsort: %.1f ns each" % (calls, elapsed * 1e9 / calls))
