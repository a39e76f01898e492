local function digest(s)
  local h = 0
  for i = 1, #s do h = (h * 31 + s:byte(i)) & 0xFFFFFF end
  return h + #s
end
local s = ""
for i = 1, 60000 do s = s .. "abc" end
os.exit(digest(s) == 7234336 and 100 or 1)
