local text = ""
for k = 0, 299 do text = text .. tostring(k * 37 % 10000) .. "," end
local total, number = 0, 0
for round = 1, 800 do
  for i = 1, #text do
    local c = string.sub(text, i, i)
    local digit = string.byte(c) - 48
    if digit >= 0 and digit <= 9 then
      number = number * 10 + digit
    else
      total = (total * 7 + number) & 0xFFFFFF
      number = 0
    end
  end
end
os.exit(total == 14510528 and 100 or 1)
