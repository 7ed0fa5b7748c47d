-- Headless Ardour 7 (ardour7-lua): reopens SESSION_DIR/SESSION_NAME, says whether Ardour's preset
-- list for the session's plug-in holds the presets named in LIST, and loads the presets named in
-- PRESETS (";" between names) into the plug-in one after the other, as a user picks them from
-- Ardour's preset list. After each load it lets the engine run the plug-in, prints what the host
-- shows of the plug-in's parameters, and saves the snapshot "preset-N" (N counting from 1), whose
-- plug-in state the caller reads. It also says whether Ardour offers a preset without a name.
-- (ARDOUR.LuaAPI.list_plugins, which would list every preset, crashes ardour7-lua 7.3.)
local dir  = os.getenv("SESSION_DIR")
local name = os.getenv("SESSION_NAME")
local presets = os.getenv("PRESETS") or ""
assert(dir and name, "SESSION_DIR and SESSION_NAME must be set")

AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(dir, name)
assert(s, "load_session failed")

local proc
for route in s:get_routes():iter() do
  if not route:nth_plugin(0):isnil() then proc = route:nth_plugin(0) end
end
assert(proc, "no plug-in in the session")
local plug = proc:to_insert():plugin(0)

-- whether Ardour's preset list for the plug-in holds each preset named in LIST (";" between
-- names), and if so whether from the user's own folder (the list itself is not bound to Lua)
for label in string.gmatch(os.getenv("LIST") or "", "([^;]+)") do
  local preset = plug:preset_by_label(label)
  if preset and preset.valid then
    print(string.format("listed \"%s\" as %s user %s", label, preset.uri, tostring(preset.user)))
  else
    print(string.format("not listed \"%s\"", label))
  end
end

local unnamed = plug:preset_by_label("")
print(string.format("unnamed preset offered: %s", tostring(unnamed ~= nil and unnamed.valid)))

local n = 0
for label in string.gmatch(presets, "([^;]+)") do
  local preset = plug:preset_by_label(label)
  assert(preset and preset.valid, "Ardour offers no preset named " .. label)
  assert(plug:load_preset(preset), "Ardour could not load the preset " .. label)
  -- let the engine run the plug-in, so it can announce its new values
  sleep(1)
  print(string.format("loaded \"%s\"", plug:last_preset().label))
  for p in proc:to_automatable():all_automatable_params():iter() do
    local c = proc:to_automatable():automation_control(p, false)
    if c and not c:isnil() then
      print(string.format("control %s = %.9g", c:name(), c:get_value()))
    end
  end
  n = n + 1
  assert(s:save_state("preset-" .. n, false, false, false, false, false) == 0, "save_state failed")
end

-- the host tests take this line as the sign that the work is done, whatever happens while closing
print("finished, closing")
close_session()
quit()
