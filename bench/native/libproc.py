# 1,000,000 native calls of a trivial C library function through ctypes.
import ctypes
import sys
thread_id = ctypes.CDLL(None).pthread_self
for i in range(1000000):
    t = thread_id()
sys.exit(0)
