import sys
class Item:
    __slots__ = ("value", "next")
    def __init__(self, value, next):
        self.value = value
        self.next = next
head = None
for k in range(1000):
    head = Item(k * 13 % 97 + 1, head)
total = 0
for walk in range(20000):
    item = head
    while True:
        total += item.value
        item = item.next
        if item is None:
            break
sys.exit(100 if total == 978940000 else 1)
