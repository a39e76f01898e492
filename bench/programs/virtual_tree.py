import sys
class Expr:
    def __init__(self, value, left, right):
        self.value = value
        self.left = left
        self.right = right
    def count(self):
        n = 1
        if self.left is not None:
            n += self.left.count()
        if self.right is not None:
            n += self.right.count()
        return n
class Num(Expr):
    def eval(self):
        return self.value
class Add(Expr):
    def eval(self):
        return (self.left.eval() + self.right.eval()) % 10007
class Mul(Expr):
    def eval(self):
        return (self.left.eval() * self.right.eval()) % 10007
class Neg(Expr):
    def eval(self):
        return (10007 - self.left.eval()) % 10007
def build(depth, seed):
    if depth == 0 or seed % 4 == 3:
        return Num(seed % 100, None, None)
    if seed % 4 == 2:
        return Neg(0, build(depth - 1, (seed * 3 + 2) & 65535), None)
    left = build(depth - 1, (seed * 7 + 1) & 65535)
    right = build(depth - 1, (seed * 13 + 5) & 65535)
    return (Mul if seed % 4 == 1 else Add)(0, left, right)
tree = build(14, 1)
total = 0
for round in range(1500):
    total += tree.eval()
sys.exit(100 if total + tree.count() == 4012028 else 1)
