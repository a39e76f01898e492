import sys
class Shape:
    def __init__(self, width, height):
        self.width = width
        self.height = height
    def area(self):
        return 0
class Rect(Shape):
    def area(self):
        return self.width * self.height
class Square(Shape):
    def area(self):
        return self.width * self.width
class Triangle(Shape):
    def area(self):
        return (self.width * self.height) >> 1
shapes = []
for i in range(300):
    cls = Rect if i % 3 == 0 else (Square if i % 3 == 1 else Triangle)
    shapes.append(cls(i % 7 + 1, i % 5 + 2))
total = 0
for round in range(20000):
    for shape in shapes:
        total = (total + shape.area()) & 0x3FFFFFFF
sys.exit(100 if total == 87600000 else 1)
