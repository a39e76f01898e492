import sys
text = ""
for k in range(300):
    text = text + str(k * 37 % 10000) + ","
total, number = 0, 0
for round in range(800):
    for i in range(1, len(text) + 1):
        c = text[i - 1:i]
        digit = ord(c) - 48
        if digit >= 0 and digit <= 9:
            number = number * 10 + digit
        else:
            total = (total * 7 + number) & 0xFFFFFF
            number = 0
sys.exit(100 if total == 14510528 else 1)
