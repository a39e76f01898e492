import sys
def digest(s):
    h = 0
    for c in s:
        h = (h * 31 + ord(c)) & 0xFFFFFF
    return h + len(s)
total = 0
for round in range(8):
    s = ""
    for i in range(20000):
        s = s + chr(97 + (i * 7 + round) % 26)
    total += digest(s)
sys.exit(100 if total == 67619674 else 1)
