import sys
def digest(s):
    h = 0
    for c in s:
        h = (h * 31 + ord(c)) & 0xFFFFFF
    return h + len(s)
s = ""
for i in range(2000):
    s = s + "lorem ipsum dolor sit amet "
s = s + "END"
count, t = 0, ""
for i in range(1000):
    t = s.replace("dolor", "pain")
    t = t.replace("pain", "dolor")
    count += t.find("END") + 1
sys.exit(100 if count + len(t) + digest(t) == 70857225 else 1)
