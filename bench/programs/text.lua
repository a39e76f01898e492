local function digest(s)
  local h = 0
  for i = 1, #s do h = (h * 31 + s:byte(i)) & 0xFFFFFF end
  return h + #s
end
local s = ""
for i = 1, 2000 do s = s .. "lorem ipsum dolor sit amet " end
s = s .. "END"
local count, t = 0, ""
for i = 1, 1000 do
  t = string.gsub(s, "dolor", "pain")
  t = string.gsub(t, "pain", "dolor")
  count = count + string.find(t, "END", 1, true)
end
os.exit(count + #t + digest(t) == 70857225 and 100 or 1)
