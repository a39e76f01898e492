import sys
class Counter:
    def __init__(self):
        self.count = 0
    def add(self, x):
        self.count = (self.count + x) & 0xFFFFFFFF
c = Counter()
for i in range(20000000):
    c.add(i)
sys.exit(100 if c.count == 542894464 else 1)
