import sys
s = ""
for i in range(60000):
    s = s + "abc"
sys.exit(1 if s == s else 0)
