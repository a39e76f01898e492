-- Lua's side of the sort benchmark: table.sort of the same strings, best
-- wall time of five runs (each on a fresh copy).
local path = arg[1] .. "/sort.txt"
local text = assert(io.open(path, "rb")):read("a")
local strings = {}
for s in (text .. "\r\n"):gmatch("(.-)\r\n") do strings[#strings + 1] = s end
local best = math.huge
for _ = 1, 5 do
  local copy = table.move(strings, 1, #strings, 1, {})
  local start = os.clock()
  table.sort(copy)
  local t = os.clock() - start
  if t < best then best = t end
end
print(string.format("%-28s %9.1f ms  (%d strings)", "lua table.sort", best * 1000, #strings))
