# Object allocation and destruction: the twin of trees.zasm (dropped trees are freed at once).
import sys
class Node:
    __slots__ = ("left", "right")
    def __init__(self, left, right):
        self.left = left
        self.right = right
    def check(self):
        if self.left is not None:
            return 1 + self.left.check() + self.right.check()
        return 1
def bottom_up(depth):
    if depth > 0:
        return Node(bottom_up(depth - 1), bottom_up(depth - 1))
    return Node(None, None)
max_depth, min_depth = 16, 4
total = bottom_up(max_depth + 1).check()
long_lived = bottom_up(max_depth)
for depth in range(min_depth, max_depth + 1, 2):
    for i in range(1 << (max_depth - depth + 1)):
        total += bottom_up(depth).check()
total += long_lived.check()
sys.exit(100 if total == 2217300 else 1)
