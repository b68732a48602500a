-- What the session scripts share: the engine, tracks, plug-ins found by
-- their port symbols, the transport, and the notes of regions and files.
-- The shell driver passes everything through the environment.

local M = {}

M.AUDIO = ARDOUR.DataType("audio")
M.MIDI = ARDOUR.DataType("midi")
M.rate = 48000
M.failures = 0

-- What the test's generators play (ardour_scripts/): a kick drum hit every
-- half second from 0.25 s, and this melody.
M.seconds = 4.2
M.hits = {}
for k = 0, 7 do M.hits[k + 1] = 0.25 + 0.5 * k end
M.melody = { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79 }

function M.fail(message)
	print("FAIL: " .. message)
	M.failures = M.failures + 1
end

function M.check(condition, message)
	if not condition then M.fail(message) end
	return condition
end

-- The dummy backend, without a sound card; Ardour's own parallel processing
-- with the number of DSP threads the driver asks for.
function M.start_engine()
	ARDOUR.config():set_processor_usage(tonumber(os.getenv("VARGO_DSP_THREADS")))
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	assert(backend, "Ardour has no dummy backend")
	backend:set_device_name("Silence")
	backend:set_buffer_size(tonumber(os.getenv("VARGO_PERIOD")))
end

-- The threads of this process that run Ardour's process graph: "RT-main"
-- and its helpers "RT-1", "RT-2"...
function M.graph_threads()
	local stat = io.open("/proc/self/stat"):read("l")
	local pid = stat:match("^(%d+)")
	local listing = io.popen("cat /proc/" .. pid .. "/task/*/comm")
	local count = 0
	for name in listing:lines() do
		if name:find("^RT%-") then count = count + 1 end
	end
	listing:close()
	return count
end

local function chans(audio, midi)
	local c = ARDOUR.ChanCount(M.AUDIO, audio)
	c:set(M.MIDI, midi)
	return c
end

function M.midi_track(s, name)
	return s:new_midi_track(chans(0, 1), chans(0, 1), false, ARDOUR.PluginInfo(), nil, nil, 1, name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
end

function M.audio_track(s, name)
	return s:new_audio_track(1, 1, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
end

function M.audio_bus(s, name)
	return s:new_audio_route(0, 1, nil, 1, name, ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order):front()
end

function M.midi_bus(s, name)
	return s:new_midi_route(nil, 1, name, false, ARDOUR.PluginInfo(), nil, ARDOUR.PresentationInfo.Flag.MidiBus,
		ARDOUR.PresentationInfo.max_order):front()
end

function M.connect(from_port, to_port)
	assert(from_port:connect(to_port:name()) == 0, "cannot connect " .. from_port:name() .. " to " .. to_port:name())
end

-- "symbol=number ..." from the driver: each control port's number among the
-- plug-in's control inputs, which is how Ardour counts its parameters.
local function controls(variable)
	local map = {}
	for symbol, number in (os.getenv(variable) or ""):gmatch("(%S+)=(%d+)") do map[symbol] = tonumber(number) end
	return map
end
M.player_controls = controls("VARGO_PLAYER_CONTROLS")
M.recorder_controls = controls("VARGO_RECORDER_CONTROLS")

-- Sets a control by its port symbol; a port the bundle lacks is a failure.
function M.set_control(proc, map, symbol, value)
	local number = map[symbol]
	if not M.check(number ~= nil, "the plug-in has no control port '" .. symbol .. "'") then return end
	ARDOUR.LuaAPI.set_processor_param(proc, number, value)
end

function M.get_control(proc, map, symbol)
	local number = map[symbol]
	if number == nil then return nil end
	return ARDOUR.LuaAPI.get_processor_param(proc, number, true)
end

-- Adds a plug-in at the end of a route's processors, with a side-chain input.
function M.add_plugin(s, route, uri)
	local proc = ARDOUR.LuaAPI.new_plugin(s, uri, ARDOUR.PluginType.LV2, "")
	assert(not proc:isnil(), "Ardour cannot create " .. uri)
	assert(route:add_processor_by_index(proc, -1, nil, true) == 0, "Ardour cannot add " .. uri .. " to " .. route:name())
	return proc
end

-- The side-chain input of a plug-in, as Ardour makes it for the gates that
-- the plug-in marks as side-chain inputs.
function M.sidechain(route, proc)
	local insert = proc:to_insert()
	if not insert:has_sidechain() then route:add_sidechain(proc) end
	return insert:sidechain_input()
end

function M.load_preset(proc, label)
	local plugin = proc:to_insert():plugin(0)
	local preset = plugin:preset_by_label(label)
	assert(preset and preset.valid, "Ardour finds no preset '" .. label .. "'")
	return plugin:load_preset(preset)
end

function M.wait(milliseconds) ARDOUR.LuaAPI.usleep(milliseconds * 1000) end

function M.locate_start(s)
	s:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	while s:transport_sample() ~= 0 do M.wait(10) end
	M.wait(200)
end

-- Rolls from the start for the given seconds of the transport, recording
-- into the armed tracks when record is true, then stops and lets Ardour
-- write what it captured.
function M.roll(s, seconds, record, while_rolling)
	M.locate_start(s)
	if record then s:maybe_enable_record(false) end
	s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	while s:transport_sample() < M.rate * seconds do
		if while_rolling then while_rolling() end
		M.wait(10)
	end
	s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	while s:transport_rolling() do M.wait(10) end
	if record then s:disable_record(false, false) end
	M.wait(500)
end

-- The notes of a track's regions, in time order, as {note, seconds}. The
-- regions are takes recorded from the session's start, so a note's time in
-- its source is its time in the session.
function M.track_notes(track)
	local tempo = Temporal.TempoMap.read()
	local notes = {}
	for region in track:playlist():region_list():iter() do
		local midi_region = region:to_midiregion()
		if not midi_region:isnil() then
			for note in ARDOUR.LuaAPI.note_list(midi_region:model()):iter() do
				local at = tempo:sample_at_beats(note:time())
				notes[#notes + 1] = { note = note:note(), seconds = at / M.rate }
			end
		end
	end
	table.sort(notes, function(a, b) return a.seconds < b.seconds end)
	return notes
end

function M.file_notes(path)
	local file = io.open(path, "rb")
	if not file then return nil end
	local bytes = file:read("a")
	file:close()
	local notes = {}
	for i = 1, #bytes do notes[i] = bytes:byte(i) end
	return notes
end

function M.list(numbers)
	local parts = {}
	for i, n in ipairs(numbers) do parts[i] = tostring(n) end
	return table.concat(parts, " ")
end

-- A player's notes against what it must send: note numbers in order, and
-- each note-on within a window after the hit that sent it.
function M.check_played(name, notes, expected, hits)
	local numbers = {}
	for i, n in ipairs(notes) do numbers[i] = n.note end
	if not M.check(M.list(numbers) == M.list(expected),
			name .. " sent " .. M.list(numbers) .. "; expected " .. M.list(expected)) then
		return
	end
	for i, n in ipairs(notes) do
		local late = n.seconds - hits[i]
		M.check(late > -0.002 and late < 0.05,
			string.format("%s sent note %d at %.4f s, %.4f s after hit %d", name, i, n.seconds, late, i))
	end
end

-- What a looping player sends with one note per hit: its file over and over.
function M.looped(path)
	local file = M.file_notes(path) or {}
	local notes = {}
	for i = 1, #M.hits do notes[i] = file[(i - 1) % #file + 1] end
	return notes
end

function M.finish()
	if M.failures > 0 then
		print(M.failures .. " failures")
		os.exit(1)
	end
end

return M
