import sys
text = ""
for i in range(100):
    text = text + "the quick brown fox jumps over the lazy dog "
blanks, hash = 0, 0
for round in range(600):
    for i in range(1, len(text) + 1):
        c = text[i - 1]
        if c == " ":
            blanks += 1
        else:
            hash = (hash * 31 + ord(c)) & 0xFFFFFF
sys.exit(100 if hash + blanks == 13878112 else 1)
