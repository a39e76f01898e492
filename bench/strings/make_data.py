# The benchmark inputs, the same on every run: 100,000 random strings for
# the sort and a 50 MB text in the three encodings of string-list files
# (ANSI, UTF-8 and UTF-16 LE, the last two with their byte-order marks).
import random
import sys

work = sys.argv[1]
rng = random.Random(12)
letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "


def line(low, high):
    return "".join(rng.choice(letters) for _ in range(rng.randint(low, high)))


with open(work + "/sort.txt", "w", newline="", encoding="ascii") as f:
    f.write("\r\n".join(line(5, 30) for _ in range(100000)))

lines = []
size = 0
while size < 50 * 1000 * 1000:
    text = line(20, 80)
    lines.append(text)
    size += len(text) + 2
text = "\r\n".join(lines)
with open(work + "/text0.txt", "w", newline="", encoding="ascii") as f:
    f.write(text)
with open(work + "/text2.txt", "w", newline="", encoding="utf-8-sig") as f:
    f.write(text)
with open(work + "/text3.txt", "w", newline="", encoding="utf-16") as f:
    f.write(text)  # Python writes the little-endian mark first here
