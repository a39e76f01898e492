import sys
def digest(s):
    h = 0
    for c in s:
        h = (h * 31 + ord(c)) & 0xFFFFFF
    return h + len(s)
class Builder:
    def __init__(self):
        self.text = ""
    def append(self, piece):
        self.text = self.text + piece
total = 0
for round in range(1, 31):
    builder = Builder()
    for k in range(3000):
        builder.append("<" + str(k * round) + ">")
    total += digest(builder.text)
sys.exit(100 if total == 216234702 else 1)
