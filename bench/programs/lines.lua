-- String lists and string functions in a loop: the twin of lines.zasm.
local function split(text)
  local items, start = {}, 1
  while true do
    local at = string.find(text, "\r\n", start, true)
    if not at then
      items[#items + 1] = string.sub(text, start)
      return items
    end
    items[#items + 1] = string.sub(text, start, at - 1)
    start = at + 2
  end
end
local lines = {}
for i = 0, 999 do
  lines[#lines + 1] = "line " .. tostring(i) .. ": the quick brown fox jumps over the lazy dog"
end
local text = table.concat(lines, "\r\n")
local total = 0
for round = 1, 1500 do
  local work = split(text)
  for k = 1, #work do
    local s = string.upper(work[k])
    total = total + string.find(s, "FOX", 1, true)
    work[k] = s
  end
  work[#work + 1] = "round " .. tostring(round)
  local joined = table.concat(work, "\r\n")
  total = total + #joined + #work
end
os.exit(total == 124185393 and 100 or 1)
