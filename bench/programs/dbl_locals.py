import math
import sys
count = 0
for y in range(480):
    for x in range(480):
        cr = 3.0 * x / 480 - 2.0
        ci = 2.4 * y / 480 - 1.2
        zr, zi, iteration = 0.0, 0.0, 0
        while True:
            t = zr * zr - zi * zi + cr
            zi = 2.0 * zr * zi + ci
            zr = t
            iteration += 1
            if math.sqrt(zr * zr + zi * zi) > 2.0 or iteration >= 100:
                break
        count += iteration
sys.exit(100 if count == 5939300 else 1)
