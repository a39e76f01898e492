import sys
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
sys.exit(100 if fib(32) == 2178309 else 1)
