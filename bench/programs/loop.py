import sys
total = 0
for i in range(50000000):
    total = (total + i * 3 - (i & 7)) & 0xFFFFFFFF
sys.exit(100 if total == 3674320256 else 1)
