# String lists and string functions in a loop: the twin of lines.zasm.
import sys
lines = []
for i in range(1000):
    lines.append("line " + str(i) + ": the quick brown fox jumps over the lazy dog")
text = "\r\n".join(lines)
total = 0
for round in range(1, 1501):
    work = text.split("\r\n")
    for k in range(len(work)):
        s = work[k].upper()
        total += s.find("FOX") + 1
        work[k] = s
    work.append("round " + str(round))
    joined = "\r\n".join(work)
    total += len(joined) + len(work)
sys.exit(100 if total == 124185393 else 1)
