local s = ""
for i = 1, 60000 do s = s .. "abc" end
os.exit(s == s and 1 or 0)
