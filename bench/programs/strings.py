import sys
def digest(s):
    h = 0
    for c in s:
        h = (h * 31 + ord(c)) & 0xFFFFFF
    return h + len(s)
s = ""
for i in range(60000):
    s = s + "abc"
sys.exit(100 if digest(s) == 7234336 else 1)
