local function digest(s)
  local h = 0
  for i = 1, #s do h = (h * 31 + s:byte(i)) & 0xFFFFFF end
  return h + #s
end
local sum = 0
for round = 0, 7 do
  local s = ""
  for i = 0, 19999 do s = s .. string.char(97 + (i * 7 + round) % 26) end
  sum = sum + digest(s)
end
os.exit(sum == 67619674 and 100 or 1)
