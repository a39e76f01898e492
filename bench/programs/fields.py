import sys
class Pair:
    __slots__ = ("a", "b")
p = Pair()
p.a, p.b = 0, 1
for i in range(20000000):
    p.a = (p.a + p.b) & 0xFFFFFFFF
    p.b = p.b ^ p.a
sys.exit(100 if p.a == 2120109989 else 1)
