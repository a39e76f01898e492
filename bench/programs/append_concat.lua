local function digest(s)
  local h = 0
  for i = 1, #s do h = (h * 31 + s:byte(i)) & 0xFFFFFF end
  return h + #s
end
local sum = 0
for round = 1, 50 do
  local s = ""
  for k = 0, 2999 do s = s .. tostring(k * round) .. "," end
  sum = sum + digest(s)
end
os.exit(sum == 391291011 and 100 or 1)
