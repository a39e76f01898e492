import sys
class Random:
    def __init__(self, seed):
        self.seed = seed
    def next(self):
        self.seed = (self.seed * 1103515245 + 12345) & 0x7FFFFFFF
        return self.seed >> 16
class Node:
    __slots__ = ("key", "left", "right")
    def __init__(self, key):
        self.key = key
        self.left = None
        self.right = None
random = Random(12345)
root = None
for i in range(5000):
    key = random.next()
    if root is None:
        root = Node(key)
        continue
    node = root
    while key != node.key:
        if key < node.key:
            if node.left is None:
                node.left = Node(key)
                break
            node = node.left
        else:
            if node.right is None:
                node.right = Node(key)
                break
            node = node.right
found, steps = 0, 0
for i in range(600000):
    key = random.next()
    node = root
    while node is not None:
        steps += 1
        if key == node.key:
            found += 1
            break
        node = node.left if key < node.key else node.right
sys.exit(100 if steps + found * 16 == 10724013 else 1)
