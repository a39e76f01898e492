import math
import sys
class Particle:
    def __init__(self, x):
        self.x = x
        self.y = 0.0
        self.vx = 0.0
        self.vy = 1.0 / math.sqrt(x) + 0.1
    def step(self, dt):
        r2 = self.x * self.x + self.y * self.y
        r = math.sqrt(r2)
        a = dt / (r2 * r)
        self.vx = self.vx - self.x * a
        self.vy = self.vy - self.y * a
        self.x = self.x + dt * self.vx
        self.y = self.y + dt * self.vy
    def energy(self):
        return self.x * self.x + self.y * self.y + self.vx * self.vx + self.vy * self.vy
particles = [Particle(1.0 + k * 0.02) for k in range(50)]
for step in range(25000):
    for p in particles:
        p.step(0.001)
total = 0.0
for p in particles:
    total += p.energy()
sys.exit(100 if int(total * 1000000.0) == 224777452 else 1)
