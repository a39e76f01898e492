local count = 0
for y = 0, 479 do
  for x = 0, 479 do
    local cr = 3.0 * x / 480 - 2.0
    local ci = 2.4 * y / 480 - 1.2
    local zr, zi, iteration = 0.0, 0.0, 0
    repeat
      local t = zr * zr - zi * zi + cr
      zi = 2.0 * zr * zi + ci
      zr = t
      iteration = iteration + 1
    until math.sqrt(zr * zr + zi * zi) > 2.0 or iteration >= 100
    count = count + iteration
  end
end
os.exit(count == 5939300 and 100 or 1)
