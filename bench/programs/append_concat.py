import sys
def digest(s):
    h = 0
    for c in s:
        h = (h * 31 + ord(c)) & 0xFFFFFF
    return h + len(s)
total = 0
for round in range(1, 51):
    s = ""
    for k in range(3000):
        s = s + str(k * round) + ","
    total += digest(s)
sys.exit(100 if total == 391291011 else 1)
