# A 10 MB markup text, the same on every run: a root element holding items
# with two apostrophe-quoted attributes, text, and a nested empty element.
import random
import sys

rng = random.Random(7)
parts = ["<root>\n"]
size = 0
n = 0
while size < 10 * 1000 * 1000:
    word = "".join(rng.choice("abcdefghij") for _ in range(rng.randint(3, 12)))
    part = "<item id='%d' name='%s'>%s<mark /></item>\n" % (n, word, word)
    parts.append(part)
    size += len(part)
    n += 1
parts.append("</root>\n")
with open(sys.argv[1], "w", encoding="ascii", newline="") as f:
    f.write("".join(parts))
