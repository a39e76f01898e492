local sum = 0
for i = 0, 49999999 do sum = (sum + i * 3 - (i & 7)) & 0xFFFFFFFF end
os.exit(sum == 3674320256 and 100 or 1)
