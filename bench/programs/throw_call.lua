local function parse(i)
  if i % 5 == 0 then return i & 255 end
  if i & 1 == 1 then error("odd", 0) end
  error("even number", 0)
end
local total = 0
for i = 0, 499999 do
  local ok, value = pcall(parse, i)
  if ok then total = total + value else total = total + #value end
end
os.exit(total == 15549424 and 100 or 1)
