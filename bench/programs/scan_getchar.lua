local text = ""
for i = 1, 100 do text = text .. "the quick brown fox jumps over the lazy dog " end
local blanks, hash = 0, 0
for round = 1, 600 do
  for i = 1, #text do
    local c = text:sub(i, i)
    if c == " " then
      blanks = blanks + 1
    else
      hash = (hash * 31 + string.byte(c)) & 0xFFFFFF
    end
  end
end
os.exit(hash + blanks == 13878112 and 100 or 1)
